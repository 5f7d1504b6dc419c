/*
 * Starts the game in three calls that must come in order: game_boot_prepare sets the registers and
 * run control, game_boot_phase1 runs to the NewGWorld stub, and game_boot_phase2 resumes there
 * until gameMainLoop's wait. Both phases alternate mazzle_graph_run with dispatcher services on
 * the same RunControl. Its steps keep adding up, so phase 2 spends only what phase 1 left of the
 * budget. Every exit goes through finish, which records where the run stood.
 */
#include "guest/game/game_boot.h"

#include <cstring>

#include "guest/game/address_map.h"
#include "guest/game/game_graph.h"

namespace {

// Keeps the counters already gathered and adds the status, with the pc and lr at the point the
// phase ended.
GameBootOutcome finish(GameBootOutcome outcome, int status, const GuestState* state,
                       const RunControl* control) {
    outcome.status = status;
    outcome.pc = control->pc;
    outcome.lr = state->lr;
    return outcome;
}

// Asks the dispatcher to serve the call at pc. A refused call leaves pc at
// its stub, whatever the service did to it, so the failure names the call.
int serve_call(const BootDispatcher& dispatcher, GuestState* state, RunControl* control) {
    // Saved first because a completed service may leave pc elsewhere.
    const uint32_t stub = control->pc;
    const int status = dispatcher.service(dispatcher.context, state, control);
    if (status != 0) control->pc = stub;
    return status;
}

bool arguments_valid(const GuestState* state, const RunControl* control, const BootDispatcher& dispatcher) {
    return state != nullptr && control != nullptr && dispatcher.service != nullptr;
}

}  // namespace

void game_boot_prepare(GuestState* state, RunControl* control) {
    // Only registers and control fields are set here; guest memory and the other state fields stay
    // as they are.
    std::memset(state->r, 0, sizeof state->r);
    std::memset(state->fpr, 0, sizeof state->fpr);
    state->r[1] = kBootStackTop;
    state->r[2] = kGameToc;
    state->lr = kBootReturnSentinel;
    state->ctr = 0;
    state->cr = 0;
    state->xer = 0;
    state->current_vref = kBootCurrentVref;
    *control = RunControl{game_routines::gameEntry, kBootStop, kBootBudget, 0};
}

GameBootOutcome game_boot_phase1(GuestState* state, RunControl* control, BootDispatcher dispatcher) {
    GameBootOutcome outcome;
    // Bad arguments return the default outcome: status kBootBadArguments, with every counter, pc
    // and lr zero.
    if (!arguments_valid(state, control, dispatcher)) return outcome;
    for (;;) {
        outcome.run_result = mazzle_graph_run(state, control);
        if (outcome.run_result == kRunBudgetUsed)
            return finish(outcome, kBootPhase1BudgetUsed, state, control);
        if (outcome.run_result != kRunImportStub)
            return finish(outcome, kBootPhase1RunStopped, state, control);
        // Tested before counting and serving, so the NewGWorld call stays pending for phase 2's
        // first pass.
        if (control->pc == game_stubs::NewGWorld) return finish(outcome, kBootPhaseDone, state, control);
        // With 999 calls served, 999 + 1 reaches 1000 and the phase fails before serving another.
        if (outcome.calls + 1 >= kBootPhase1CallLimit)
            return finish(outcome, kBootPhase1TooManyCalls, state, control);
        ++outcome.calls;
        outcome.service_status = serve_call(dispatcher, state, control);
        if (outcome.service_status != 0) return finish(outcome, kBootPhase1ServiceRefused, state, control);
    }
}

GameBootOutcome game_boot_phase2(GuestState* state, RunControl* control, BootDispatcher dispatcher) {
    GameBootOutcome outcome;
    if (!arguments_valid(state, control, dispatcher)) return outcome;
    for (;;) {
        // The pass limit is tested before the wait, so the wait must be reached
        // within 5,999 passes.
        if (outcome.passes >= kBootPhase2PassLimit)
            return finish(outcome, kBootPhase2TooManyPasses, state, control);
        // Checked before serving so this wait stays unserviced; lr must match too, because the
        // loading wait uses the same stub.
        if (control->pc == game_stubs::WaitNextEvent && state->lr == game_call_sites::kMainLoopWait)
            return finish(outcome, kBootPhaseDone, state, control);
        outcome.service_status = serve_call(dispatcher, state, control);
        if (outcome.service_status != 0) return finish(outcome, kBootPhase2ServiceRefused, state, control);
        outcome.run_result = mazzle_graph_run(state, control);
        // Counted after the run, so a pass that ends in a budget or stop failure is still
        // included.
        ++outcome.passes;
        if (outcome.run_result == kRunBudgetUsed)
            return finish(outcome, kBootPhase2BudgetUsed, state, control);
        if (outcome.run_result != kRunImportStub)
            return finish(outcome, kBootPhase2RunStopped, state, control);
    }
}

const char* game_boot_status_text(int status) {
    switch (status) {
        case kBootPhaseDone:
            return "boot phase done";
        case kBootBadArguments:
            return "boot called without state, run control or dispatcher";
        case kBootPhase1RunStopped:
            return "start-up phase 1: the game stopped outside an import call";
        case kBootPhase1BudgetUsed:
            return "start-up phase 1: the step budget ran out";
        case kBootPhase1TooManyCalls:
            return "start-up phase 1: too many import calls";
        case kBootPhase1ServiceRefused:
            return "start-up phase 1: an import call was refused";
        case kBootPhase2TooManyPasses:
            return "start-up phase 2: the main loop was not reached";
        case kBootPhase2ServiceRefused:
            return "start-up phase 2: an import call was refused";
        case kBootPhase2RunStopped:
            return "start-up phase 2: the game stopped outside an import call";
        case kBootPhase2BudgetUsed:
            return "start-up phase 2: the step budget ran out";
        // Any value outside the ten statuses gets this default text.
        default:
            return "unknown boot status";
    }
}
