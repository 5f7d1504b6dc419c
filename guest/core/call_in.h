// Calling a guest routine from outside: the routine runs on a copy of the
// register file, on its own stack, with its own TOC and arguments, and
// returns into a sentinel address that is also the run's stop address. Guest
// memory keeps what the routine wrote; the caller's registers never change.
//
// Each caller fixes its stack, sentinel, budget, whether a used-up budget
// continues or fails, and which import calls it services (the timer task only
// PrimeTime, the sound refill only BlockMove, routine call-ins everything
// through the dispatcher).
#pragma once

#include <cstdint>

#include "guest/core/guest_program.h"
#include "guest/core/guest_state.h"

// Serves the import call standing at *pc (a stub address). Answers 0 after
// completing it (TOC stored, result in r3, *pc set to the return address), or
// the service status that stops the call-in.
using CallInService = int (*)(void* context, GuestState* state, uint32_t* pc);

enum class BudgetPolicy : uint8_t {
    kFail,                    // a used-up budget fails the call-in
    kContinueWithFreshSteps,  // steps start again from 0 and the routine runs on
};

struct CallInPlan {
    uint32_t entry = 0;      // the routine's code address
    uint32_t stack_top = 0;  // r1; must lie inside guest memory (its last byte below it)
    uint32_t toc = 0;        // r2
    uint32_t sentinel = 0;   // lr and stop; a multiple of 4 outside the code
    uint32_t args[8] = {};   // r3.. in order
    uint32_t arg_count = 0;
    uint32_t budget = 0;  // steps per run; 0 is a bad argument
    BudgetPolicy on_budget = BudgetPolicy::kFail;
    uint32_t max_runs = 0;            // runs of the routine, 0 for no limit
    uint32_t max_services = 0;        // serviced import calls, 0 for no limit
    CallInService service = nullptr;  // null: any import call fails the call-in
    void* service_context = nullptr;
};

enum CallInStatus : int {
    kCallInReturned = 0,       // the routine returned into the sentinel
    kCallInRunFailed = 1,      // a run ended with 1 or 2
    kCallInBudgetUsed = 2,     // the budget ran out and the plan fails on it
    kCallInServiceFailed = 3,  // the service refused an import call
    kCallInTooManyRuns = 4,
    kCallInTooManyServices = 5,
    kCallInNoStack = 6,  // the stack top is not inside guest memory
    kCallInBadArguments = 7,
};

struct CallInOutcome {
    int status = kCallInBadArguments;
    int run_result = 0;      // the last run's result
    int service_status = 0;  // the refused service's status
    uint32_t r3 = 0;         // the routine's result when it returned
    uint32_t pc = 0;         // where the last run stopped
    uint32_t steps = 0;      // steps of the last run
    uint32_t services = 0;   // import calls serviced
    uint32_t runs = 0;
    GuestState registers{};  // the routine's register file at the end, for failure reports
};

// Runs the routine described by `plan` over `program`. `state` is only read:
// the routine works on a copy that shares guest memory.
CallInOutcome guest_call_in(const GuestProgram& program, const GuestState& state, const CallInPlan& plan);
