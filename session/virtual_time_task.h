// The game's timer task as a call-in: its routine runs on a copy of the
// register file, on its own stack, and only its PrimeTime call is served.
#pragma once

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

// Runs the routine of the expired task `session->timer.task` once. 0 when it
// returned; 2 when no game program is installed, the routine faulted, ran
// into code that does not exist, called any import but PrimeTime, had its
// PrimeTime refused, or used up its 10,000 steps. `state` is only copied;
// guest memory keeps what the routine wrote.
int virtual_time_run_timer_task(Exploration* session, const GuestState& state);
