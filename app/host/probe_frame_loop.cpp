// The frame loop: each tick moves virtual time on by the real time that
// passed, hands the game at most one queued input record per event call,
// runs it in bounded slices until it is back at its main-loop wait (or
// polls for events in vain), acts on the live-play hooks and, every second
// tick, presents a frame when its picture can have changed. While a native
// panel is open the game is frozen.
#include <algorithm>

#include "app/host/probe_empty_poll.h"
#include "app/host/probe_host.h"
#include "app/host/probe_renderer.h"
#include "app/view/probe_view.h"
#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/event_calls.h"
#include "guest/game/game_globals.h"
#include "guest/game/live_play.h"
#include "session/exploration.h"

using namespace probe_loop;

// The timer repeats. Its first interval comes from the pulse schedule at the current clock, and
// tick() sets each interval after that.
void ProbeHost::startPulse() {
    _pulse.setSingleShot(false);
    _pulse.start(_pulseSchedule.start(_clock()));
}

void ProbeHost::tick() {
    // Once the run has failed, no guest code runs again, even if a timeout is still delivered.
    if (_failed) return;
    // The next interval is asked of the schedule before the steps run, so a step that fails does
    // not skip it.
    if (_pulse.isActive()) _pulse.setInterval(_pulseSchedule.tick(_clock()));
    runGuarded([this] { tickSteps(); });
}

bool ProbeHost::nativePanelHeld() const {
    // A verification run can keep a panel open: the variable names the panel, and it counts as
    // held only while that panel exists.
    const QByteArray held = qgetenv("MAZZLE_VERIFY_HOLD_NATIVE_PANEL");
    return (held == "preferences" && _preferencesPanel) || (held == "editor" && _levelEditor);
}

// Hands the session the first queued record that the current event call accepts, judged by its
// byte [1], the pc and r3. Records it skips keep their order. For EventAvail the record also stays
// queued, because the game only looked; any other call removes it. A refused record fails the run.
void ProbeHost::deliverInput() {
    const uint32_t pc = _control.pc;
    std::deque<ClassicRecord>& queue = _view->events;
    for (auto record = queue.begin(); record != queue.end(); ++record) {
        if (!game_event_eligible((*record)[1], pc, _state.r[3])) continue;
        require(_runtime.queueEvent(_exploration, record->data(), record->size()) == 0,
                QStringLiteral("Entrada recusada"));
        if (pc != kEventAvail) queue.erase(record);
        return;
    }
}

void ProbeHost::tickSteps() {
    const uint64_t now = _clock();
    const uint64_t delta = now - _lastUS;
    _lastUS = now;
    _presentedThisTick = false;
    if (_nativePanelPaused) {
        // The game stays frozen behind the panel; the native-panels check still gets the elapsed
        // time unless the panel is held.
        if (_nativePanelsCheck != 0 && !nativePanelHeld()) _harness->verifyNativePanels(now - _startUS);
        return;
    }
    // A mixer fault surfaces through its failure code here, on the frame loop, as a failure of the
    // run.
    require(!_audioHost || _audioHost->failureCode() == 0,
            QStringLiteral("O mixer de áudio encontrou um trecho ainda sem suporte"));
    // Virtual time moves by the real delta, capped at kLargestTimeStepUS: a 2 s stall advances the
    // game by only 0.1 s.
    require(_runtime.advanceTime(_exploration, &_state,
                                 static_cast<uint32_t>(std::min<uint64_t>(delta, kLargestTimeStepUS))) == 0,
            QStringLiteral("Callback de tempo ainda sem suporte"));
    keepScoresOutsideNameEntry();
    // The deadline is checked only after each slice, so the last slice can run past the 5 ms.
    const uint64_t deadline = now + kSliceDeadlineUS;
    bool presentNow = false;
    ProbeEmptyPoll poll;
    for (;;) {
        // A requested panel opens only once the game is back at WaitNextEvent. Queued input is
        // dropped first, so it never reaches the game after the panel closes.
        if (_pendingNativePanel != 0 && _control.pc == kWaitNextEvent) {
            const uint32_t panel = _pendingNativePanel;
            _pendingNativePanel = 0;
            _view->events.clear();
            panel == 1 ? openNativePreferences() : openNativeEditor();
            return;
        }
        if (_playAfterEditor && _control.pc == kWaitNextEvent) {
            _playAfterEditor = false;
            _view->events.clear();
            postTestClick(QPointF(320, 215));
        }
        // Input is handed over only at an event call with an empty mailbox, so the session never
        // holds more than one record at a time.
        if (game_is_event_call(_control.pc) && _runtime.eventPending(_exploration) == 0 &&
            !_view->events.empty())
            deliverInput();
        poll.arrive(_control.pc, _state, _runtime.eventPending(_exploration) != 0);
        // The game is at the same empty poll as the slice before, with the same registers, so the
        // tick ends here without servicing the call.
        if (poll.repeated()) break;
        if (game_is_import_stub(_control.pc)) {
            const bool peek = _control.pc == kEventAvail;
            // The session services the stub and moves pc on; the answer in r3 tells the poll
            // tracker whether a record was found.
            require(_runtime.dispatch(_exploration, &_state, &_control.pc) == 0,
                    QStringLiteral("Serviço da partida ainda sem suporte"));
            poll.answered(_state);
            // The game only looked: its record stays in the host queue for the next event call.
            if (peek) _runtime.cancelQueuedEvent(_exploration);
        }
        _control.steps = 0;
        _control.budget = kSliceBudget;
        // Standing at the check point, stop is set to 0 so the slice can leave it; anywhere else,
        // the slice stops when it reaches that point.
        if (_keyboardCheck)
            _control.stop =
                _control.pc == game_routines::keyboardCheckPoint ? 0 : game_routines::keyboardCheckPoint;
        const int result = _runtime.run(&_state, &_control);

        // Every hook first returns from the game routine. Preferences and editor then leave the
        // tick with the game frozen behind the panel, and quit stops the timer and goes through
        // terminate().
        if (result == kRunStopped && game_stopped_at_live_hook(&_control)) {
            switch (game_live_hook_at(_control.pc)) {
                case LiveHook::kPreferences:
                    require(game_check_preferences_hook(&_state) == kHookAccepted,
                            QStringLiteral("Comando de preferências ainda não suportado"));
                    game_return_from_routine(&_state, &_control);
                    openNativePreferences();
                    return;
                case LiveHook::kEditor:
                    game_return_from_routine(&_state, &_control);
                    openNativeEditor();
                    return;
                case LiveHook::kQuit:
                    require(game_check_quit_hook(&_state) == kHookAccepted,
                            QStringLiteral("Retorno inesperado do loop principal"));
                    _nativeQuitRequested = true;
                    _pulse.stop();
                    terminate();
                    return;
                case LiveHook::kNone:
                    break;
            }
        }
        // At the check point, the key is kept only when keyAvailable is nonzero. lastKeyChar is
        // read as a signed 16-bit value, and the loop goes on to the next slice.
        if (result == kRunStopped && _keyboardCheck && _control.pc == game_routines::keyboardCheckPoint) {
            uint32_t available = 0;
            require(ppc_load8(&_state, game_globals::keyAvailable.address, &available) == 0,
                    QStringLiteral("Estado da entrada indisponível"));
            if (available != 0) {
                uint32_t character = 0;
                require(ppc_load16_signed(&_state, game_globals::lastKeyChar.address, &character) == 0,
                        QStringLiteral("Caractere original indisponível"));
                _decodedKey = character;
            }
        } else {
            // In a storage check, any stop forces a presentation, followed by the storage
            // verification.
            if (result == kRunStopped && _storageCheck != 0) {
                presentNow = true;
                break;
            }
            // Any other result must be a used budget or an import stub; reaching WaitNextEvent
            // ends the tick.
            require(result == kRunBudgetUsed || result == kRunImportStub,
                    QStringLiteral("Trecho da partida ainda sem suporte"));
            if (_control.pc == kWaitNextEvent) break;
        }
        if (_clock() >= deadline) break;
    }
    ++_ticksSincePresentation;
    if (presentNow || presentationDue()) present(now, presentNow);
    if (presentNow) {
        _harness->verifyStorage();
        return;
    }
    if (_verify) _harness->verifyInput(now - _startUS);
}

bool ProbeHost::presentationDue() const {
    // _lastPresentationUS is 0 only before the first frame, so the first tick always presents;
    // after that, every second tick.
    return _lastPresentationUS == 0 || _ticksSincePresentation >= kTicksPerFrame;
}

void ProbeHost::present(uint64_t now, bool force) {
    _lastPresentationUS = now;
    _ticksSincePresentation = 0;
    _presentedThisTick = true;
    // The buffers are sized at the first presentation: 640 x 480 x 4 bytes of RGBA, plus the 8-bit
    // source.
    if (_frame.size() != kFrameBytes) {
        _frame.assign(kFrameBytes, 0);
        _frameSource.assign(kFrameSourceLength, 0);
    }
    // The 8-bit source is a quarter of the copy and needs no palette lookups:
    // an unchanged one spares the copy and its comparison.
    const int source =
        _runtime.frameSourceChanged(_exploration, &_state, _frameSource.data(), kFrameSourceLength);
    require(source == 0 || source == 1, QStringLiteral("Falha ao apresentar o quadro"));
    bool frameChanged = false;
    // The RGBA copy is made only for a changed source, a forced frame or the first frame;
    // takeFrame then tells whether the view's picture really differs.
    if (source == 1 || force || _presentedFrames == 0) {
        require(_runtime.frameRgba(_exploration, &_state, _frame.data(), kFrameBytes) == 0,
                QStringLiteral("Falha ao apresentar o quadro"));
        frameChanged = _view->takeFrame(_frame.data());
    }
    std::optional<uint64_t> scene;
    bool sceneMoves = false;
    if (_renderer) {
        _renderer->updateWithState(&_state);
        scene = _renderer->sceneDigest();
        // The pointer counts only where the scene is drawn (menus follow it).
        sceneMoves = _renderer->animating() || (_renderer->enabled() && _renderer->supportedFrame() &&
                                                _view->pointer != _presentedPointer);
    }
    // Without a renderer, scene is empty and counts as changed, so every due frame is handed on.
    const bool sceneChanged = !scene || scene != _presentedScene || sceneMoves;
    // Nothing is updated when the frame is neither forced nor the first, and neither the picture
    // nor the scene can differ.
    if (!force && _presentedFrames != 0 && !frameChanged && !sceneChanged) return;
    _presentedScene = scene;
    _presentedPointer = _view->pointer;
    if (_renderer) {
        const uint64_t started = _clock();
        _renderer->preserveTransientArtFromBitmap(&_view->bitmap);
        // The preservation time counts toward the view's HD statistics only when the HD scene is
        // what gets drawn.
        if (_renderer->enabled() && _renderer->supportedFrame()) {
            _view->hdPreparationUS += _clock() - started;
            ++_view->hdPreparationCount;
        }
    }
    _view->update();
    ++_presentedFrames;
}
