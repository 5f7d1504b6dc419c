// The harness as the frame loop sees it: verifyInput ends every tick of a
// verification run and hands the call to the check the mode chose. Each
// check is a row of VerifyChecks; the checks of this folder fill their rows,
// and a row left empty fails the run with its mode's name instead of letting
// it run forever.
#pragma once

#include <functional>
#include <memory>

#include "app/host/probe_services.h"
#include "verify/verify_host.h"

using VerifyCheck = std::function<void(VerifyHost&, uint64_t)>;

struct VerifyChecks {
    VerifyCheck gameParameters;
    VerifyCheck nativePanels;
    VerifyCheck quit;
    VerifyCheck hdTransitions;
    VerifyCheck longPlay;
    VerifyCheck help;
    VerifyCheck keyboard;
    VerifyCheck storage;  // the two storage scripts
    VerifyCheck plainInput;
    std::function<void(VerifyHost&)> storageVerdict;
};

// The rows of every check that exists.
VerifyChecks verify_checks();

class VerifyHarness : public ProbeHarness {
  public:
    VerifyHarness(VerifyHost& host, VerifyChecks checks) : host_(host), checks_(std::move(checks)) {}

    void verifyInput(uint64_t elapsedUS) override;
    void verifyStorage() override;
    void verifyNativePanels(uint64_t elapsedUS) override;
    void writeSessionReport(const QString& name, uint64_t elapsedUS) override;
    QString verdictReport() const override;
    bool writesReport(const QString& name) const override;

  private:
    void run(const VerifyCheck& check, const char* name, uint64_t elapsedUS);

    VerifyHost& host_;
    VerifyChecks checks_;
};
