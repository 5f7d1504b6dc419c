// The timer task's call-in and the one import call it may make.
#include "session/virtual_time_task.h"

#include "guest/core/call_in.h"
#include "guest/game/game_graph.h"
#include "session/dispatch/dispatch.h"
#include "session/virtual_time_plan.h"

namespace {

// The routine's PrimeTime goes through the ordinary service table, exactly
// as when the game primes the task itself; any other import fails the task.
int serve_prime_time(void* context, GuestState* state, uint32_t* pc) {
    if (!virtual_time_is_prime_time_stub(*pc)) return 2;
    return static_cast<int>(exploration_dispatch(static_cast<Exploration*>(context), state, pc));
}

}  // namespace

int virtual_time_run_timer_task(Exploration* session, const GuestState& state) {
    const GuestProgram* program = mazzle_graph_program();
    if (program == nullptr) return 2;
    const CallInPlan plan = virtual_time_timer_plan(session->timer.task, serve_prime_time, session);
    const CallInOutcome outcome = guest_call_in(*program, state, plan);
    return outcome.status == kCallInReturned ? 0 : 2;
}
