// Creation: the flags of the verification mode, the two folder paths, and
// the frame timer wired to the tick.
#include "app/host/probe_host.h"

#include "app/host/probe_renderer.h"
#include "app/host/probe_window.h"

ProbeHost::ProbeHost(VerifyMode mode, std::optional<QString> data, std::optional<QString> reports,
                     std::unique_ptr<ProbeServices> services, std::unique_ptr<ProbePrompter> prompter)
    : _services(std::move(services)),
      _prompter(std::move(prompter)),
      _harness(std::make_unique<ProbeIdleHarness>()),
      _runtime(probe_real_runtime()) {
    const VerifyFlags flags = verify_flags(mode);
    _verify = flags.verify;
    _storageCheck = flags.storageCheck;
    _keyboardCheck = flags.keyboardCheck;
    _helpCheck = flags.helpCheck;
    _longCheck = flags.longCheck;
    _quitCheck = flags.quitCheck;
    _quitAfterPlay = flags.quitAfterPlay;
    _nativePanelsCheck = flags.nativePanelsCheck;
    _parameterCheck = flags.parameterCheck;
    if (data) _prefsPath = *data;
    if (reports) _reports = *reports;
    // An empty folder named on the command line is an unset shell variable.
    if (data && data->isEmpty()) _dataRefusal = QStringLiteral("--data com um caminho vazio");
    if (reports && reports->isEmpty()) _reportsRefusal = QStringLiteral("--reports com um caminho vazio");
    _pulse.setTimerType(Qt::PreciseTimer);
    connect(&_pulse, &QTimer::timeout, this, &ProbeHost::tick);
}
