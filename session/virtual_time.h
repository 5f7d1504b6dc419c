// Virtual time: the host feeds the session the wall-clock time that passed
// since its previous frame tick, and the session turns it into the game's
// tick count and runs the game's single Time Manager task when it expires.
// The game sees no real time at all.
//
// The clock is the timer slot's microsecond count `nowUS`. It starts from the
// tick count the game counted during start-up, and the tick count is
// recomputed from it on every advance. The game's own waits (Delay, the
// loading wait) move the tick count without moving the clock, so before each
// advance the clock is first raised to the tick count's time (rounded up):
// the tick count never goes backwards.
//
// Main thread only, between runs of the game.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

// Advances virtual time by `microseconds` and runs the expired timer task.
// 0, or 2 when:
// - the session or state is null, or the live stage is not on yet
//   (nothing changes);
// - the new time would pass 2^64 - 1, or the tick count it gives would pass
//   2^32 - 1 (so from 266,667 us into second 71,582,788 on), or guest memory
//   does not reach the timer task's stack top 0x101EC000 (at most the clock's
//   first start from the tick count remains);
// - the timer slot refuses the advance (its installed record left guest
//   memory; nothing new remains);
// - the task expired but its routine descriptor is not the session's
//   `timerRoutine`, or its routine faulted, called anything but PrimeTime,
//   or did not return within 10,000 steps. The new clock, the tick count and
//   the counted expiry stay, and so does whatever the routine wrote to guest
//   memory; the task stays disarmed until the game primes it again.
// The routine runs on a copy of the register file: `state` never changes.
int exploration_advance_time(Exploration* session, GuestState* state, uint32_t microseconds);

// Expirations of the timer task so far; 0 for a null session.
uint32_t exploration_timer_fired(const Exploration* session);
