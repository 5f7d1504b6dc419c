/*
 * Holds an optional program; run delegates to it, and otherwise checks the budget, the stop and,
 * for live play, the hooks before counting one step and reporting no code.
 */
#include "guest/core/program_slot.h"

#include <algorithm>

int ProgramSlot::run(GuestState* state, RunControl* control) const {
    if (state == nullptr || control == nullptr) return kRunNoCode;
    if (program_) return guest_program_run(*program_, state, control);
    if (control->steps >= control->budget) return kRunBudgetUsed;
    if (control->pc == control->stop) return kRunStopped;
    if (control->stop == kLivePlayStop &&
        std::find(live_hooks_.begin(), live_hooks_.end(), control->pc) != live_hooks_.end())
        return kRunStopped;
    ++control->steps;
    return kRunNoCode;
}
