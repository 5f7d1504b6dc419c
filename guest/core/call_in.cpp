/*
 * Runs a guest routine as a series of runs on a copy of the register file, all sharing one
 * RunControl. A run can end at the sentinel, on a used-up budget, at an import stub or in failure.
 * Each import stub goes to the plan's service, which moves the pc on, and the loop resumes until
 * the routine returns or a limit or failure stops it.
 */
#include "guest/core/call_in.h"

CallInOutcome guest_call_in(const GuestProgram& program, const GuestState& state, const CallInPlan& plan) {
    CallInOutcome outcome;
    // A budget of 0 runs nothing: it would fail at once, or start afresh forever.
    if (plan.arg_count > 8 || plan.budget == 0) return outcome;
    // The stack top may equal base + size, one past the last byte, because pushes go below it:
    // with base 0x1000 and size 0x100, 0x1100 passes and 0x1000 does not.
    if (plan.stack_top <= state.base || plan.stack_top - state.base > state.size) {
        outcome.status = kCallInNoStack;
        return outcome;
    }

    GuestState work = state;
    work.r[1] = plan.stack_top;
    work.r[2] = plan.toc;
    for (uint32_t i = 0; i < plan.arg_count; ++i) work.r[3 + i] = plan.args[i];
    work.lr = plan.sentinel;
    // The same control lasts across runs, so a pc set by the service is where the next run
    // resumes.
    RunControl control{plan.entry, plan.sentinel, plan.budget, 0};

    for (;;) {
        // The check comes before the count, so max_runs 3 allows exactly three runs.
        if (plan.max_runs != 0 && outcome.runs == plan.max_runs) {
            outcome.status = kCallInTooManyRuns;
            break;
        }
        ++outcome.runs;
        outcome.run_result = guest_program_run(program, &work, &control);
        if (outcome.run_result == kRunStopped) {
            outcome.status = kCallInReturned;
            outcome.r3 = work.r[3];
            break;
        }
        if (outcome.run_result == kRunBudgetUsed) {
            if (plan.on_budget == BudgetPolicy::kFail) {
                outcome.status = kCallInBudgetUsed;
                break;
            }
            // Only the step count restarts; the pc stays where the budget ran out.
            control.steps = 0;
            continue;
        }
        if (outcome.run_result != kRunImportStub) {
            outcome.status = kCallInRunFailed;
            break;
        }
        if (plan.max_services != 0 && outcome.services == plan.max_services) {
            outcome.status = kCallInTooManyServices;
            break;
        }
        // Without a service, every import call fails the call-in with status 2.
        outcome.service_status =
            plan.service == nullptr ? 2 : plan.service(plan.service_context, &work, &control.pc);
        if (outcome.service_status != 0) {
            outcome.status = kCallInServiceFailed;
            break;
        }
        ++outcome.services;
    }
    outcome.pc = control.pc;
    outcome.steps = control.steps;
    outcome.registers = work;
    return outcome;
}
