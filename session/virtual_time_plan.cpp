/*
 * Fills in the call-in plan for the game's frame-timer routine from the game's address map, and
 * recognises its PrimeTime import stub by address.
 */
#include "session/virtual_time_plan.h"

#include "guest/game/address_map.h"

// The stack top declared beside the plan must equal the address map's, so the build fails if the
// two drift apart.
static_assert(kTimerTaskStackTop == kTimerStackTop, "the timer stack is the address map's");

CallInPlan virtual_time_timer_plan(uint32_t task, CallInService service, void* context) {
    CallInPlan plan;
    plan.entry = game_routines::frameTimerRoutine;
    plan.stack_top = kTimerStackTop;
    plan.toc = kGameToc;
    plan.sentinel = kNestedRunSentinel;
    plan.args[0] = task;
    plan.arg_count = 1;
    // One budget for every pass: steps are never reset between them.
    plan.budget = kTimerTaskBudget;
    plan.on_budget = BudgetPolicy::kFail;
    plan.service = service;
    plan.service_context = context;
    return plan;
}

bool virtual_time_is_prime_time_stub(uint32_t pc) {
    return pc == game_stubs::PrimeTime;
}
