// The Time Manager's single task slot and the session's virtual microsecond
// clock. The game installs one TMTask, primes it, and re-primes it from the
// task's routine; the host moves the clock forward and the slot reports when
// the task's deadline was reached. Nothing here reads real time.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

struct ClassicTimerSlot {
    uint32_t task;        // guest address of the installed TMTask
    uint32_t routine;     // routine descriptor the task's tmAddr must hold
    uint64_t nowUS;       // virtual clock, microseconds; the session starts it from the tick count
    uint64_t deadlineUS;  // when the primed task expires
    uint32_t installed;   // 1 while a task is installed
    uint32_t armed;       // 1 from PrimeTime until expiry or removal
    uint32_t firedCount;  // expirations since the session began
};

// The 22-byte TMTask record: qLink, qType, tmAddr, tmCount, tmWakeUp, tmReserved.
inline constexpr uint32_t kTmTaskSize = 22u;
inline constexpr uint16_t kTmTaskPrimed = 0x8000u;  // qType while the task is primed

// Install: 2 when a task is installed, the routine is 0, the record is not in
// guest memory, or its tmAddr is not the routine or tmWakeUp / tmReserved are
// not 0. Clears qLink, qType and tmCount (1 on the first faulting write; the
// slot is then unchanged, though qLink may already be 0).
int classic_timer_install(ClassicTimerSlot* slot, GuestState* state, uint32_t task, uint32_t routine);

// PrimeTime: a negative count is microseconds, otherwise milliseconds.
// 2 unless `task` is the installed record; a deadline past 2^64 - 1 is 2.
int classic_timer_prime(ClassicTimerSlot* slot, GuestState* state, uint32_t task, int32_t count);

// RmvTime: writes qType 0 and the unexpired time into tmCount (negative
// microseconds up to 0x7FFFFFFF of them, else milliseconds rounded up), and
// empties the slot.
int classic_timer_remove(ClassicTimerSlot* slot, GuestState* state, uint32_t task);

// Moves the clock to `nowUS` = newTimeUS. Answers 1 with *routine set when the
// armed task's deadline was reached (at most one expiry per call), 0 when
// nothing expired, 2 when time would go back, the installed record has left
// guest memory, or its qType cannot be cleared.
int classic_timer_advance(ClassicTimerSlot* slot, GuestState* state, uint64_t newTimeUS, uint32_t* routine);
