#include "verify/verify_harness.h"

#include "app/host/probe_host.h"
#include "verify/verify_hd_transitions.h"
#include "verify/verify_hd_variant.h"
#include "verify/verify_help.h"
#include "verify/verify_keyboard.h"
#include "verify/verify_long_play.h"
#include "verify/verify_native_panels.h"
#include "verify/verify_parameters.h"
#include "verify/verify_plain_input.h"
#include "verify/verify_quit.h"
#include "verify/verify_report_files.h"
#include "verify/verify_session_report.h"
#include "verify/verify_storage.h"

VerifyChecks verify_checks() {
    VerifyChecks checks;
    checks.gameParameters = verify_game_parameters;
    checks.help = verify_help;
    checks.nativePanels = verify_native_panels;
    checks.keyboard = verify_keyboard;
    checks.quit = verify_quit;
    checks.hdTransitions = verify_hd_transitions;
    checks.longPlay = [](VerifyHost& host, uint64_t elapsedUS) {
        verify_long_play(host, elapsedUS, verify_hd_end);
    };
    checks.storage = verify_storage_script;
    checks.plainInput = verify_plain_input;
    checks.storageVerdict = verify_storage;
    return checks;
}

void VerifyHarness::run(const VerifyCheck& check, const char* name, uint64_t elapsedUS) {
    require(bool(check),
            QStringLiteral("Verificação indisponível nesta versão: %1").arg(QLatin1String(name)));
    check(host_, elapsedUS);
}

void VerifyHarness::verifyInput(uint64_t elapsedUS) {
    // A tick already under way when a check asked to quit must not run it
    // again: a writing storage run would otherwise verify twice.
    if (host_.terminating()) return;
    const VerifyFlags flags = host_.flags();
    if (flags.parameterCheck) return run(checks_.gameParameters, "parameters", elapsedUS);
    if (flags.nativePanelsCheck != 0) return run(checks_.nativePanels, "native-panels", elapsedUS);
    if (flags.quitCheck) return run(checks_.quit, "quit", elapsedUS);
    if (flags.longCheck) {
        // Read on every call, and only the exact value "1" counts.
        if (host_.environment("MAZZLE_VERIFY_HD_TRANSITIONS") == "1")
            return run(checks_.hdTransitions, "hd-transitions", elapsedUS);
        return run(checks_.longPlay, "long-play", elapsedUS);
    }
    if (flags.helpCheck) return run(checks_.help, "help", elapsedUS);
    if (flags.keyboardCheck) return run(checks_.keyboard, "keyboard", elapsedUS);
    if (flags.storageCheck != 0) return run(checks_.storage, "storage", elapsedUS);
    run(checks_.plainInput, "input", elapsedUS);
}

void VerifyHarness::verifyStorage() {
    if (host_.terminating()) return;
    require(bool(checks_.storageVerdict), QStringLiteral("Verificação indisponível nesta versão: storage"));
    checks_.storageVerdict(host_);
}

void VerifyHarness::verifyNativePanels(uint64_t elapsedUS) {
    if (host_.terminating()) return;
    run(checks_.nativePanels, "native-panels", elapsedUS);
}

// Called from inside the failure report, which must not raise: the report
// is written as far as it can be, and a failure to write it is dropped.
void VerifyHarness::writeSessionReport(const QString& name, uint64_t elapsedUS) {
    try {
        write_session_report(host_, name, elapsedUS);
    } catch (const std::exception&) {
    }
}

QString VerifyHarness::verdictReport() const {
    return verify_verdict_report(host_);
}

bool VerifyHarness::writesReport(const QString& name) const {
    return verify_writes_report(host_, name);
}
