// Starting the game: the boot register file, then two phases of runs on one
// run control whose steps are never reset, so one budget covers both. The host
// does its own steps between the phases (the plug-in's blocks, the identity
// image, the session's stage switches). Each way a phase can fail has its own
// status, so the host can give each failure its own message.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// Serves the import call standing at control->pc. Answers 0 after completing
// it (the run may then continue from control->pc), anything else to refuse.
using BootServiceCall = int (*)(void* context, GuestState* state, RunControl* control);

struct BootDispatcher {
    BootServiceCall service = nullptr;
    void* context = nullptr;
};

// Phase 1 services at most 999 calls; the 1,000th fails.
inline constexpr uint32_t kBootPhase1CallLimit = 1000;
// Phase 2 must stand at the main loop's wait after at most 5,999 passes.
inline constexpr uint32_t kBootPhase2PassLimit = 6000;

enum GameBootStatus : int {
    kBootPhaseDone = 0,
    kBootBadArguments = 1,          // no state, no control or no dispatcher
    kBootPhase1RunStopped = 2,      // a run ended with a result other than 4 (and 3)
    kBootPhase1BudgetUsed = 3,      // the shared budget ran out in phase 1
    kBootPhase1TooManyCalls = 4,    // a 1,000th call would have been serviced
    kBootPhase1ServiceRefused = 5,  // the dispatcher refused a call; pc is at its stub
    kBootPhase2TooManyPasses = 6,   // 6,000 passes made without reaching the main loop's wait
    kBootPhase2ServiceRefused = 7,  // the dispatcher refused a call; pc is at its stub
    kBootPhase2RunStopped = 8,      // a run ended with a result other than 4 (and 3)
    kBootPhase2BudgetUsed = 9,      // the shared budget ran out in phase 2
};

struct GameBootOutcome {
    int status = kBootBadArguments;
    int run_result = 0;      // the last run's result
    int service_status = 0;  // the refused service's answer
    uint32_t pc = 0;         // where the phase ended
    uint32_t lr = 0;
    uint32_t calls = 0;   // phase 1: calls serviced
    uint32_t passes = 0;  // phase 2: passes made (one serviced call and one run each)
};

// Sets the boot register file and run control: every register zero but
// r1 = the boot stack top and r2 = the game's TOC, lr = the boot sentinel,
// current_vref -42; {pc gameEntry, stop 0, budget 5,000,000, steps 0}.
// base, size and bytes are kept.
void game_boot_prepare(GuestState* state, RunControl* control);

// Phase 1: runs the game, servicing every import call, until the first stop
// at the NewGWorld stub, which is left neither serviced nor counted.
GameBootOutcome game_boot_phase1(GuestState* state, RunControl* control, BootDispatcher dispatcher);

// Phase 2: passes of one serviced call and one run, from the call phase 1
// stopped at, until the game stands at gameMainLoop's WaitNextEvent (the stub
// with lr 0x100033FC), which is left unserviced for live play.
GameBootOutcome game_boot_phase2(GuestState* state, RunControl* control, BootDispatcher dispatcher);

// A short fixed text for a GameBootStatus.
const char* game_boot_status_text(int status);
