// Doubles for the host's tests: a renderer, services, alerts and a harness
// that record what the host asked of them, a scripted runtime with a one-slot
// mailbox, a fake clock, and a host built with its window but no launch.
#pragma once

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/host/probe_host.h"
#include "app/host/probe_renderer.h"
#include "app/host/probe_window.h"
#include "app/view/probe_view.h"
#include "guest/game/event_calls.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/temp_folder.h"

struct FakeRenderer : ProbeRenderer {
    bool supported = true;
    bool isEnabled = true;
    QPointF lastPointer;
    int updates = 0;
    int preserves = 0;
    int draws = 0;
    std::optional<uint64_t> digest = 0;  // the scene the model draws
    bool moving = false;                 // a cross-fade in progress
    std::function<void()> onPreserve;    // lets a test move the clock inside the step
    void updateWithState(const GuestState*) override { ++updates; }
    void preserveTransientArtFromBitmap(const QImage*) override {
        ++preserves;
        if (onPreserve) onPreserve();
    }
    bool supportedFrame() const override { return supported; }
    bool enabled() const override { return isEnabled; }
    void setEnabled(bool on) override { isEnabled = on; }
    void setPointer(QPointF pointer) override { lastPointer = pointer; }
    void drawInBounds(QPainter&, const QRectF&) override { ++draws; }
    std::optional<uint64_t> sceneDigest() const override { return digest; }
    bool animating() const override { return moving; }
};

struct FakeAudio : ProbeAudio {
    int failure = 0;
    int connectAnswer = 0;
    float volume = -1;
    int connect(Exploration*, GuestState*) override { return connectAnswer; }
    void setVolume(float value) override { volume = value; }
    int32_t failureCode() const override { return failure; }
};

struct FakeServices : ProbeServices {
    QString root;
    // A default data folder of its own, so that a launch gets past its folders.
    TempFolder home;
    QString userData = QString::fromStdString(home.at("MazzleRidazo"));
    bool renderer = true;
    QString iconPath() const override { return {}; }
    std::unique_ptr<ProbeRenderer> makeRenderer() override {
        return renderer ? std::make_unique<FakeRenderer>() : nullptr;
    }
    QString runtimeRoot(QString*) override { return root; }
    QString userDataDirectory(QString*) override { return userData; }
    QString dataDigest(const char*) const override { return {}; }
    std::unique_ptr<ProbeAudio> makeAudio() override { return std::make_unique<FakeAudio>(); }
};

struct RecordingPrompter : ProbePrompter {
    struct Shared {
        std::vector<QString> failures;    // message + "|" + details
        std::vector<bool> overWindow;     // each alert had a window under it
        std::function<void()> dismissed;  // what the last alert runs when closed
        std::deque<EditorAnswer> answers;
        int questions = 0;
        std::function<void()> whileAsking;  // runs once, as if during the question
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    void showFailure(QWidget* window, const QString& message, const QString& details,
                     std::function<void()> dismissed) override {
        shared->failures.push_back(message + QStringLiteral("|") + details);
        shared->overWindow.push_back(window != nullptr);
        shared->dismissed = std::move(dismissed);
    }
    EditorAnswer askSaveEditorChanges(QWidget*) override {
        ++shared->questions;
        if (std::function<void()> during = std::exchange(shared->whileAsking, nullptr)) during();
        if (shared->answers.empty()) return kCancel;
        const EditorAnswer answer = shared->answers.front();
        shared->answers.pop_front();
        return answer;
    }
};

struct RecordingHarness : ProbeHarness {
    std::vector<std::string> calls;
    void verifyNativePanels(uint64_t) override { calls.push_back("panels"); }
    void verifyStorage() override { calls.push_back("storage"); }
    void verifyInput(uint64_t) override { calls.push_back("input"); }
    void writeSessionReport(const QString& name, uint64_t) override { calls.push_back(name.toStdString()); }
    QString verdict;          // the mode's success report, none when empty
    QStringList modeReports;  // the names the mode writes
    QString verdictReport() const override { return verdict; }
    bool writesReport(const QString& name) const override { return modeReports.contains(name); }
};

// The runtime double: runs answer from a script, the mailbox has one slot.
struct ScriptedRuntime {
    struct Run {
        int result;
        uint32_t pc;                        // where the run stops
        std::function<void()> effect = {};  // e.g. moves the clock
    };
    std::deque<Run> runs;
    int defaultResult = kRunImportStub;  // when the script is empty: stop at the wait
    uint32_t defaultPc = probe_loop::kWaitNextEvent;
    std::vector<uint32_t> dispatched;  // pc of each serviced call
    uint32_t dispatchAnswer = 0;
    std::vector<uint32_t> advances;
    int advanceAnswer = 0;
    std::optional<ClassicRecord> mailbox;
    std::vector<ClassicRecord> queued;  // every record accepted
    int queueAnswer = 0;
    int cancels = 0;
    int frames = 0;  // copies
    int frameAnswer = 0;
    int looks = 0;  // tests of the frame's source
    int lookAnswer = -1;
    // The game's frame; while empty every copy differs from the one before.
    std::vector<uint8_t> picture;
    std::vector<uint8_t> pictureLooked;
    // Event calls answer in r3 as the Toolbox does: 1 with a record, 0 without.
    bool eventAnswers = false;
    std::vector<uint32_t> runSteps;  // steps at the start of each run
    std::vector<uint32_t> runStops;

    ProbeRuntime bind() {
        ProbeRuntime runtime;
        runtime.run = [this](GuestState*, RunControl* control) {
            runSteps.push_back(control->steps);
            runStops.push_back(control->stop);
            Run next{defaultResult, defaultPc};
            if (!runs.empty()) {
                next = runs.front();
                runs.pop_front();
            }
            if (next.effect) next.effect();
            control->pc = next.pc;
            control->steps += 10;
            return next.result;
        };
        runtime.dispatch = [this](Exploration*, GuestState* state, uint32_t* pc) -> uint32_t {
            if (dispatchAnswer != 0) return dispatchAnswer;
            dispatched.push_back(*pc);
            if (eventAnswers && game_is_event_call(*pc)) state->r[3] = mailbox ? 1 : 0;
            mailbox.reset();  // an event call takes the record
            *pc = state->lr & ~3u;
            return 0;
        };
        runtime.queueEvent = [this](Exploration*, const uint8_t* record, uint64_t length) {
            if (queueAnswer != 0 || mailbox || length != 16) return queueAnswer != 0 ? queueAnswer : 2;
            ClassicRecord copy{};
            std::copy(record, record + 16, copy.begin());
            mailbox = copy;
            queued.push_back(copy);
            return 0;
        };
        runtime.eventPending = [this](const Exploration*) { return mailbox ? 1u : 0u; };
        runtime.cancelQueuedEvent = [this](Exploration*) {
            ++cancels;
            mailbox.reset();
        };
        runtime.advanceTime = [this](Exploration*, GuestState*, uint32_t us) {
            advances.push_back(us);
            return advanceAnswer;
        };
        runtime.frameRgba = [this](Exploration*, GuestState*, uint8_t* out, size_t length) {
            ++frames;
            if (picture.size() == length)
                std::copy(picture.begin(), picture.end(), out);
            else
                out[0] = static_cast<uint8_t>(frames);
            return frameAnswer;
        };
        runtime.frameSourceChanged = [this](Exploration*, GuestState*, uint8_t*, size_t) {
            ++looks;
            if (lookAnswer >= 0) return lookAnswer;
            if (picture.empty() || picture != pictureLooked) {
                pictureLooked = picture;
                return 1;
            }
            return 0;
        };
        return runtime;
    }
};

// The host with its native-panel seams recorded instead of opened.
class RecordingProbeHost : public ProbeHost {
  public:
    using ProbeHost::ProbeHost;
    std::vector<std::string> panels;
    int saves = 0;
    bool saveThrows = false;
    void openNativePreferences() override {
        panels.push_back("preferences");
        _nativePanelPaused = true;
    }
    void openNativeEditor() override {
        panels.push_back("editor");
        _nativePanelPaused = true;
    }
    void savePreferences() override {
        ++saves;
        if (saveThrows) throw MazzleProbe(QStringLiteral("Falha ao salvar pontuações em 100021e0"));
        _saved = true;
    }
};

// A host with its window, view and renderer and 16 MiB of guest memory, as
// after a successful launch, over the scripted runtime and a fake clock.
class TestHost {
  public:
    explicit TestHost(VerifyMode mode = 0, std::optional<QString> data = std::nullopt,
                      std::optional<QString> reports = std::nullopt) {
        auto prompter = std::make_unique<RecordingPrompter>();
        alerts = prompter->shared;
        host = std::make_unique<RecordingProbeHost>(mode, data, reports, std::make_unique<FakeServices>(),
                                                    std::move(prompter));
        auto recording = std::make_unique<RecordingHarness>();
        harness = recording.get();
        host->_harness = std::move(recording);
        host->_clock = [this] { return now; };
        host->_runtime = runtime.bind();
    }

    // The window, view and renderer of the launch, and guest memory.
    void open(QSize content = QSize(640, 480)) {
        host->_window = std::make_unique<ProbeWindow>([this] { host->terminate(); });
        host->_window->setContentSize(content);
        host->_window->show();
        host->_view = host->_window->view();
        host->_view->clock = host->_clock;
        auto fake = std::make_unique<FakeRenderer>();
        renderer = fake.get();
        host->_renderer = std::move(fake);
        host->_view->hdRenderer = renderer;
        host->_state = memory.state();
        host->_control.pc = probe_loop::kWaitNextEvent;
        host->_control.stop = kLivePlayStop;
        host->_state.lr = game_call_sites_main_loop_wait;
        host->_startUS = now;
        host->_lastUS = now;
    }

    // 0x100033FC: the main loop's wait call site.
    static constexpr uint32_t game_call_sites_main_loop_wait = 0x100033FCu;

    ProbeView& view() { return *host->_view; }
    void key(uint16_t what, uint8_t keyCode, uint8_t character) {
        ClassicRecord record{};
        record[1] = static_cast<uint8_t>(what);
        record[4] = keyCode;
        record[5] = character;
        view().events.push_back(record);
    }

    uint64_t now = 1'000'000'000;
    ScriptedRuntime runtime;
    GuestMemoryFixture memory;
    std::unique_ptr<RecordingProbeHost> host;
    FakeRenderer* renderer = nullptr;
    RecordingHarness* harness = nullptr;
    std::shared_ptr<RecordingPrompter::Shared> alerts;
};
