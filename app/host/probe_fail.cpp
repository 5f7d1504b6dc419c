// The failure report: made once, it stops the game for good, writes what
// happened with the guest's pc and registers, then shows an alert (normal
// play) or ends the run (verification).
#include <QImage>
#include <QJsonDocument>
#include <QPixmap>
#include <cstdio>

#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "app/host/probe_window.h"
#include "app/view/probe_view.h"
#include "session/exploration.h"

namespace {

QString hex8(uint32_t value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

}  // namespace

QString ProbeHost::failureText(const QString& message) const {
    return QStringLiteral("%1\nPC %2, LR %3\nr3 %4, r4 %5, r5 %6, r6 %7")
        .arg(message, hex8(_control.pc), hex8(_state.lr), hex8(_state.r[3]), hex8(_state.r[4]),
             hex8(_state.r[5]), hex8(_state.r[6]));
}

void ProbeHost::writeFailureReports(const QString& text) {
    // Until the reports folder is held nothing is written: another session
    // may own it, and a relative name would land in whatever folder the
    // process was started from.
    if (_reports.isEmpty() || !make_folder_path(_reports, 0777, false)) return;
    if (_keyboardCheck)
        write_report_file(_reports, QStringLiteral("keyboard-failed.json"),
                          QJsonDocument(_keyboardSamples).toJson(QJsonDocument::Indented));
    write_report_file(_reports, QStringLiteral("interactive-error.txt"), text.toUtf8());
    if (_longCheck)
        _harness->writeSessionReport(QStringLiteral("long-play-failed.json"), _clock() - _startUS);
    if (_verify) captureNamed(QStringLiteral("interactive-failed.png"));
}

bool ProbeHost::runGuarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const MazzleProbe& failure) {
        fail(failure.reason());
    } catch (const std::exception& failure) {
        fail(QString::fromUtf8(failure.what()));
    }
    return false;
}

void ProbeHost::fail(const QString& message) {
    if (_failed) return;
    _failed = true;
    exploration_disconnect_audio(_exploration);
    _pulse.stop();
    const QString text = failureText(message);
    try {
        writeFailureReports(text);
        withdrawVerdict();
    } catch (const std::exception&) {
        // The failure report is the end of every failure path; it never raises.
    }
    const QString details =
        _missingDataNote.isEmpty() ? text : text + QStringLiteral("\n\n") + _missingDataNote;
    if (_verify) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
        terminate();
        return;
    }
    // A user who started the program from a terminal sees it there too.
    std::fprintf(stderr, "%s\n",
                 QString(text).replace(QLatin1Char('\n'), QStringLiteral("; ")).toUtf8().constData());
    std::fflush(stderr);
    // A launch that failed before the window was shown leaves nothing to
    // quit from: closing the alert quits.
    const bool windowShown = _window && _window->isVisible();
    std::function<void()> dismissed;
    if (!windowShown)
        dismissed = [host = QPointer<ProbeHost>(this)] {
            if (host) host->terminate();
        };
    if (_prompter)
        _prompter->showFailure(windowShown ? _window.get() : nullptr,
                               QStringLiteral("A execução do jogo parou"), details, std::move(dismissed));
}

bool ProbeHost::captureNamed(const QString& name) {
    if (!_view || _reports.isEmpty()) return false;
    const QByteArray png = png_bytes(_view->grab().toImage());
    return !png.isEmpty() && writeReport(name, png);
}
