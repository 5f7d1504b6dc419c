// Where and how the game's timer task runs: its routine, stack, TOC,
// sentinel and budget, and the one import stub it may call. Kept apart from
// the session record because the game's address map and the Toolbox headers
// share a few constant names.
#pragma once

#include <cstdint>

#include "guest/core/call_in.h"

// The timer task's stack top; guest memory must reach it.
inline constexpr uint32_t kTimerTaskStackTop = 0x101EC000u;

// A call-in plan for the game's frame-timer routine with r3 = `task`: its
// own stack, the game's TOC, the nested-run sentinel, 10,000 steps for all
// passes together (a used-up budget fails), and `service` for its imports.
CallInPlan virtual_time_timer_plan(uint32_t task, CallInService service, void* context);

// True at the game's PrimeTime stub, the only import the timer routine makes.
bool virtual_time_is_prime_time_stub(uint32_t pc);
