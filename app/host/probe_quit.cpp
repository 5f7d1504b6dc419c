// The quit gate and the teardown. Every way out (the menu's quit, the
// window's close button, the game's own quit, a termination signal, the
// harness, a failed verification run) asks applicationShouldTerminate; the
// teardown runs once, after the event loop has returned.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <cstdio>

#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "app/host/probe_renderer.h"
#include "app/host/probe_window.h"
#include "app/runtime_root/folder_tree.h"
#include "guest/game/game_graph.h"
#include "session/exploration.h"

void ProbeHost::terminate() {
    if (_terminating) return;
    // A verification run ends at its mode's own end: the check's, or the
    // game's own quit for the quit checks. Any other quit (the menu, Ctrl+Q,
    // the close button, the game quitting in another mode) cut it short.
    if (_verify && !_failed && !_verifyFinished && !(_quitCheck && _nativeQuitRequested)) {
        fail(QStringLiteral("Verificação interrompida antes do fim"));
        return;
    }
    if (!applicationShouldTerminate() || _terminating) return;
    _terminating = true;
    _pulse.stop();
    QCoreApplication::exit(exitStatus());
}

void ProbeHost::finishVerification() {
    _verifyFinished = true;
    terminate();
}

void ProbeHost::failWithoutVerdict() {
    if (!_verify || _failed) return;
    const QString verdict = _harness->verdictReport();
    if (!verdict.isEmpty() && !_reportsWritten.contains(verdict)) fail(report_not_written(verdict));
}

void ProbeHost::terminateOnSignal() {
    if (_verify && !_failed && !_terminating) {
        fail(QStringLiteral("Verificação interrompida por um sinal"));
        return;
    }
    // The question already up answers for this quit: one question at most.
    if (_quitQuestionOpen) return;
    // Nobody may be there to answer (a logout kills the program soon after):
    // the quit asks nothing.
    _quitBySignal = true;
    terminate();
    _quitBySignal = false;
}

bool ProbeHost::keepEditorChangesAsked() {
    // Up until the answer has been carried out (the editor's save may ask more).
    _quitQuestionOpen = true;
    const auto closed = qScopeGuard([this] { _quitQuestionOpen = false; });
    switch (_prompter->askSaveEditorChanges(_window.get())) {
        case ProbePrompter::kSave:
            _levelEditor->save();
            // A refused or failed save keeps the editor's changes and the application.
            return !_levelEditor->hasUnsavedChanges();
        case ProbePrompter::kDiscard:
            return true;
        case ProbePrompter::kCancel:
        default:
            return false;
    }
}

bool ProbeHost::applicationShouldTerminate() {
    if (_failed) return true;
    bool terminate = false;
    const bool ran = runGuarded([this, &terminate] {
        if (_levelEditor && _levelEditor->hasUnsavedChanges()) {
            if (_quitBySignal) {
                std::fputs("Encerrado por um sinal: as alterações do editor foram descartadas\n", stderr);
                std::fflush(stderr);
            } else if (!keepEditorChangesAsked()) {
                return;
            }
        }
        dropUnfinishedNameEntry();
        savePreferences();
        terminate = true;
    });
    // After a failed save the user sees the failure in normal play and the
    // application stays, stopped; a verification run ends.
    return ran ? terminate : _verify;
}

void ProbeHost::applicationWillTerminate() {
    if (_tornDown) return;
    _tornDown = true;
    _pulse.stop();
    // A run whose success report is missing did not pass, whatever ended it.
    // The quit checks' report is written below, after the session is gone.
    if (!_quitCheck) failWithoutVerdict();
    if (_exploration) {
        exploration_destroy(_exploration, &_state);
        _exploration = nullptr;
    }
    _audioHost.reset();
    if (_quitCheck && !_failed && _saved && _nativeQuitRequested && !_reports.isEmpty()) {
        const QJsonObject report{{"original_quit_request", true},
                                 {"preferences_saved", true},
                                 {"played_before_quit", _quitAfterPlay},
                                 {"elapsed_seconds", static_cast<double>(_clock() - _startUS) / 1000000.0}};
        writeReport(QStringLiteral("quit-verified.json"),
                    QJsonDocument(report).toJson(QJsonDocument::Compact));
    }
    if (_quitCheck) failWithoutVerdict();
    for (int* fd : {&_gameFD, &_prefsFD}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    if (_memory) mazzle_graph_install(nullptr);
    _memory.reset();
    _state.bytes = nullptr;
    _state.size = 0;
    _borrowed.clear();
    for (int* fd : {&_lockFD, &_reportsLockFD}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    if (_temporaryPrefs) remove_tree_at(AT_FDCWD, _prefsPath.toStdString().c_str());
}

bool ProbeHost::writeReport(const QString& name, const QByteArray& bytes) {
    if (_reports.isEmpty()) return false;
    _reportsTried.insert(name);
    if (!write_report_file(_reports, name, bytes)) return false;
    _reportsWritten.insert(name);
    return true;
}

ProbeHost::~ProbeHost() {
    applicationWillTerminate();
    // The view points at the renderer: it goes first.
    _view = nullptr;
    _window.reset();
}
