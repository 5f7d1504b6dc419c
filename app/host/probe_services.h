// What the host takes from outside itself: the bundle's resources and the
// other host parts (runtime root, data folder, renderer, audio), the alerts,
// and the verification harness. Each is an interface so tests can stand in
// for any of them; probe_bundle_services() binds the application's own.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/runtime_root/whole_line.h"
#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

class ProbeRenderer;
class QWidget;

// The audio output as the host drives it.
class ProbeAudio {
  public:
    virtual ~ProbeAudio() = default;
    // exploration_connect_audio with the output's launch and stop hooks.
    virtual int connect(Exploration* session, GuestState* state) = 0;
    virtual void setVolume(float volume) = 0;
    // Non-zero once the output met something it cannot play.
    virtual int32_t failureCode() const = 0;
};

class ProbeServices {
  public:
    virtual ~ProbeServices() = default;
    // The application icon's file, or empty.
    virtual QString iconPath() const = 0;
    // The renderer over the bundle's "HDGeometry.json", or none.
    virtual std::unique_ptr<ProbeRenderer> makeRenderer() = 0;
    // The unpacked runtime root, or empty with *error set (or left empty
    // when the archive is missing).
    virtual QString runtimeRoot(QString* error) = 0;
    // The default data folder, or empty.
    virtual QString userDataDirectory(QString* error) = 0;
    // The digest of a data file from the bundle's "MazzleDataSHA256", or empty.
    virtual QString dataDigest(const char* relativePath) const = 0;
    // A new audio output, or none.
    virtual std::unique_ptr<ProbeAudio> makeAudio() = 0;
};

// The alerts. Failure alerts open window-modal and return at once.
class ProbePrompter {
  public:
    enum EditorAnswer { kSave = 0, kDiscard = 1, kCancel = 2 };
    virtual ~ProbePrompter() = default;
    // `window` is null when no window is on screen. `dismissed`, when set,
    // runs once the user has closed the alert. `details` is plain text; its
    // lines that start with kWholeLineIndent are kept whole.
    virtual void showFailure(QWidget* window, const QString& message, const QString& details,
                             std::function<void()> dismissed) = 0;
    // "Salvar as alterações do editor antes de encerrar?"
    virtual EditorAnswer askSaveEditorChanges(QWidget* window) = 0;
};

std::unique_ptr<ProbePrompter> probe_message_box_prompter();

// The verification checks the frame loop and the failure path call. Until
// the checks exist the host's default harness does nothing, so no check
// ends a verification run.
class ProbeHarness {
  public:
    virtual ~ProbeHarness() = default;
    virtual void verifyNativePanels(uint64_t elapsedUS) = 0;
    virtual void verifyStorage() = 0;
    virtual void verifyInput(uint64_t elapsedUS) = 0;
    // The long-play session report under `name` in the reports folder.
    virtual void writeSessionReport(const QString& name, uint64_t elapsedUS) = 0;
    // The success report of the run's mode, whose presence is the run's
    // verdict; empty when the run has none.
    virtual QString verdictReport() const { return {}; }
    // True for a report the run's mode writes (its verdict, captures and
    // failure files): one left by an earlier run is removed at the start.
    virtual bool writesReport(const QString& /*name*/) const { return false; }
};

class ProbeIdleHarness : public ProbeHarness {
  public:
    void verifyNativePanels(uint64_t) override {}
    void verifyStorage() override {}
    void verifyInput(uint64_t) override {}
    void writeSessionReport(const QString&, uint64_t) override {}
};

// The level editor as the quit gate sees it.
class ProbeLevelEditor {
  public:
    virtual ~ProbeLevelEditor() = default;
    virtual bool hasUnsavedChanges() const = 0;
    virtual void save() = 0;
};
