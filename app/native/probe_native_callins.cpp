// The host's call-ins: a routine of the game run from outside, on the live
// register file itself (saved first, restored on every path), with the
// call-in stack, the game's TOC and a sentinel return address. Running on
// `_state` rather than a copy matters: a service the routine calls may keep
// the register file's address (the music playback does), and a copy would
// be gone when the call-in returns. What the routine writes to guest memory
// stays.
#include <QString>

#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"

namespace {

// How one kind of call-in runs and fails.
struct CallInRule {
    uint32_t budget;
    bool stepsResetEachPass;  // a used-up budget starts a new pass instead of failing
    uint32_t passLimit;
    const char* message;  // formatted with the pc
};

constexpr CallInRule kRoutineRule{50000, true, 10000, "Rotina original indisponível em %1"};
constexpr CallInRule kSaveRule{1000000, false, 100, "Falha ao salvar pontuações em %1"};

// Puts the register file back however the call-in ends.
class StateRestore {
  public:
    explicit StateRestore(GuestState& live) : live_(live), saved_(live) {}
    ~StateRestore() { live_ = saved_; }
    StateRestore(const StateRestore&) = delete;
    StateRestore& operator=(const StateRestore&) = delete;

  private:
    GuestState& live_;
    const GuestState saved_;
};

// Runs until the routine returns to the sentinel; the answer is its r3.
uint32_t run_call_in(ProbeHost& host, uint32_t routine, const CallInRule& rule) {
    RunControl control{routine, kHostCallInSentinel, rule.budget, 0};
    for (uint32_t passes = 0;; ++passes) {
        const int result = host._runtime.run(&host._state, &control);
        // A stop anywhere but the sentinel (a live-play hook) is no return.
        if (result == kRunStopped && control.pc == kHostCallInSentinel) return host._state.r[3];
        const bool accepted = passes < rule.passLimit &&
                              ((result == kRunBudgetUsed && rule.stepsResetEachPass) ||
                               (result == kRunImportStub &&
                                host._runtime.dispatch(host._exploration, &host._state, &control.pc) == 0));
        if (!accepted)
            throw MazzleProbe(QString::fromUtf8(rule.message).arg(control.pc, 8, 16, QLatin1Char('0')));
        if (rule.stepsResetEachPass) control.steps = 0;
    }
}

}  // namespace

uint32_t ProbeHost::runNativeRoutine(uint32_t routine, uint32_t first, uint32_t second) {
    const StateRestore restore(_state);
    _state.r[1] = kCallInStackTop;
    _state.r[2] = kGameToc;
    _state.r[3] = first;
    _state.r[4] = second;
    _state.lr = kHostCallInSentinel;
    return run_call_in(*this, routine, kRoutineRule);
}

void ProbeHost::savePreferences() {
    if (!_prepared || _saved) return;
    const StateRestore restore(_state);
    _state.r[1] = kCallInStackTop;
    _state.r[2] = kGameToc;
    _state.lr = kHostCallInSentinel;
    run_call_in(*this, game_routines::gameSaveRoutine, kSaveRule);
    _saved = true;
}

void ProbeHost::saveAgain() {
    _saved = false;
    savePreferences();
    _saved = false;
}

uint32_t ProbeHost::nativePreferencesAddress() {
    uint32_t handle = 0;
    uint32_t record = 0;
    const bool found = ppc_load32(&_state, game_globals::preferencesHandle.address, &handle) == 0 &&
                       ppc_load32(&_state, handle, &record) == 0 && record >= _state.base &&
                       _state.size >= kPreferencesRecordSize &&
                       record - _state.base <= _state.size - kPreferencesRecordSize;
    require(found, QStringLiteral("Preferências indisponíveis"));
    return record;
}
