// The frame tick over the scripted runtime and a fake clock: time, input
// hand-over at the three event calls, slices and their deadline, the
// live-play hooks, presentation, and each failure's message.
#include <gtest/gtest.h>

#include "guest/game/game_globals.h"
#include "tests/app/host/probe_test_support.h"

namespace {

using namespace probe_loop;

// kSomeStub is an import stub other than the event calls, and the host dispatches it like them.
// kInsideCode is a plain code address that is neither a stub nor a hook.
constexpr uint32_t kSomeStub = 0x100281B0u + 24 * 5;
constexpr uint32_t kInsideCode = 0x10001000u;
// When a run stops at these three addresses, the host handles them as live-play hooks, as the
// LivePlayHooks table shows.
constexpr uint32_t kPreferencesHook = 0x100044A8u;
constexpr uint32_t kEditorHook = 0x100098A8u;
constexpr uint32_t kQuitHook = 0x10000030u;
// In keyboard-check mode (4), the host sets this stop point for the next run and reads the game's
// key there.
constexpr uint32_t kKeyboardCheckPoint = 0x1000CE38u;

class FrameLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { t.open(); }
    // The fake clock moves before the tick, so the tick sees exactly this gap since the previous
    // one.
    void tickAfter(uint64_t us) {
        t.now += us;
        t.host->tick();
    }
    // The failure text starts with the message.
    ::testing::AssertionResult failedWith(const QString& message) {
        if (!t.host->_failed) return ::testing::AssertionFailure() << "no failure";
        if (t.alerts->failures.size() != 1)
            return ::testing::AssertionFailure() << "alerts: " << t.alerts->failures.size();
        const QString shown = t.alerts->failures[0];
        // The alert text is the fixed title, a '|', the message, then "\nPC " with the guest state
        // after it. Matching up to "\nPC " makes sure the message is complete, not just a prefix
        // of a longer one.
        if (!shown.startsWith(QStringLiteral("A execução do jogo parou|") + message +
                              QStringLiteral("\nPC ")))
            return ::testing::AssertionFailure() << shown.toStdString();
        return ::testing::AssertionSuccess();
    }
    TestHost t;
};

// The 250000 µs gap is clamped to 100000. The following 8000 µs gap passes unchanged, so no
// leftover time carries over into it.
TEST_F(FrameLoopTest, ALongGapAdvancesTheClockByAtMostOneTenthOfASecond) {
    tickAfter(250000);
    tickAfter(8000);
    EXPECT_EQ(t.runtime.advances, (std::vector<uint32_t>{100000, 8000}));
}

// A paused tick still records its time. After resuming, the clock advances by 9000 µs, not 89000
// (40000 + 40000 + 9000).
TEST_F(FrameLoopTest, PausedTicksDoNothingAndTheFirstAfterResumeCountsFromTheLastTick) {
    t.host->_nativePanelPaused = true;
    tickAfter(40000);
    tickAfter(40000);
    EXPECT_TRUE(t.runtime.advances.empty());
    EXPECT_TRUE(t.runtime.runSteps.empty());
    EXPECT_EQ(t.runtime.frames, 0);
    EXPECT_TRUE(t.harness->calls.empty()) << "no harness call outside the native-panels check";
    t.host->_nativePanelPaused = false;
    tickAfter(9000);
    EXPECT_EQ(t.runtime.advances, (std::vector<uint32_t>{9000}));
}

// The first tick holds the preferences panel, which is the one set, so no check is made. The
// second tick asks to hold the editor, which is not open, so the check runs once. The variable is
// unset afterwards so later tests in the process do not see it.
TEST_F(FrameLoopTest, NativePanelsCheckIsCalledWhilePausedUnlessThePanelIsHeld) {
    TestHost check(9);
    check.open();
    check.host->_nativePanelPaused = true;
    QObject panel;
    check.host->_preferencesPanel = &panel;
    qputenv("MAZZLE_VERIFY_HOLD_NATIVE_PANEL", "preferences");
    check.now += 1000;
    check.host->tick();
    qputenv("MAZZLE_VERIFY_HOLD_NATIVE_PANEL", "editor");
    check.now += 1000;
    check.host->tick();
    qunsetenv("MAZZLE_VERIFY_HOLD_NATIVE_PANEL");
    EXPECT_EQ(check.harness->calls, (std::vector<std::string>{"panels"}));
}

// r[3] is the event mask passed to the call: 0x0002 leaves the key out, so it stays in the view
// while the call returns. The scripted runtime then stops at WaitNextEvent, where mask 0x0008 lets
// the key go. The record's second byte carries the 3 given to key().
TEST_F(FrameLoopTest, AKeyWaitsAtGetNextEventWithoutItsMaskAndGoesAtTheNextWait) {
    t.host->_control.pc = kGetNextEvent;
    t.host->_state.r[3] = 0x0002;  // mouse-down only
    t.key(3, 0x7B, 0x1C);
    tickAfter(8000);
    EXPECT_TRUE(t.runtime.queued.empty());
    ASSERT_EQ(t.view().events.size(), 1u);
    EXPECT_EQ(t.host->_control.pc, kWaitNextEvent);
    t.host->_state.r[3] = 0x0008;
    tickAfter(8000);
    ASSERT_EQ(t.runtime.queued.size(), 1u);
    EXPECT_EQ(t.runtime.queued[0][1], 3);
    EXPECT_TRUE(t.view().events.empty());
}

// EventAvail only peeks: the key is handed over, then cancelled after the call, and handed over
// again at GetNextEvent, which takes it. That gives two queued copies and one cancel. The other
// event, enqueued first, stays in the view.
TEST_F(FrameLoopTest, EventAvailSeesTheKeyWhichStaysQueuedUntilGetNextEventTakesIt) {
    t.host->_control.pc = kEventAvail;
    t.host->_state.r[3] = 0x0008;
    t.view().enqueue(0, QPointF(10, 10));
    t.key(3, 0x00, 'a');
    t.runtime.runs = {{kRunImportStub, kGetNextEvent}};
    tickAfter(8000);
    // At EventAvail: handed over, cancelled after the call, both kept; at GetNextEvent: taken.
    ASSERT_EQ(t.runtime.queued.size(), 2u);
    EXPECT_EQ(t.runtime.queued[0][1], 3);
    EXPECT_EQ(t.runtime.queued[1][1], 3);
    EXPECT_EQ(t.runtime.cancels, 1);
    EXPECT_EQ(t.runtime.dispatched, (std::vector<uint32_t>{kEventAvail, kGetNextEvent}));
    ASSERT_EQ(t.view().events.size(), 1u);
    EXPECT_EQ(t.view().events[0][1], 0);
}

// A runtime whose mailbox already holds a record gets nothing, even with an all-ones mask, and the
// key waits in the view.
TEST_F(FrameLoopTest, AFullMailboxLeavesTheQueueAlone) {
    t.runtime.mailbox = ClassicRecord{};
    t.key(3, 0x00, 'a');
    t.host->_state.r[3] = 0xFFFF;
    tickAfter(8000);
    EXPECT_TRUE(t.runtime.queued.empty());
    EXPECT_EQ(t.view().events.size(), 1u);
}

// The tick first dispatches the WaitNextEvent that open() left it at. It then runs slices, each
// starting at step 0 with the budget back at kSliceBudget, until the next WaitNextEvent stop ends
// the tick undispatched.
TEST_F(FrameLoopTest, StepsAreResetForEverySlice) {
    t.runtime.runs = {
        {kRunImportStub, kSomeStub}, {kRunBudgetUsed, kInsideCode}, {kRunImportStub, kWaitNextEvent}};
    tickAfter(8000);
    EXPECT_EQ(t.runtime.runSteps, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(t.host->_control.budget, kSliceBudget);
    EXPECT_EQ(t.runtime.dispatched, (std::vector<uint32_t>{kWaitNextEvent, kSomeStub}));
}

// The first slice's callback pushes the clock a full deadline ahead, so the tick ends after that
// one slice with the pc where the slice stopped. The next tick resumes from there.
TEST_F(FrameLoopTest, ASlicePastTheDeadlineEndsTheTickWhereItStopped) {
    t.runtime.runs = {{kRunBudgetUsed, kInsideCode, [this] { t.now += kSliceDeadlineUS; }},
                      {kRunImportStub, kWaitNextEvent}};
    tickAfter(8000);
    EXPECT_EQ(t.runtime.runSteps.size(), 1u);
    EXPECT_EQ(t.host->_control.pc, kInsideCode);
    tickAfter(8000);
    EXPECT_EQ(t.runtime.runSteps.size(), 2u);
    EXPECT_EQ(t.host->_control.pc, kWaitNextEvent);
}

// Presentation alternates by tick count, not by time. The first tick presents, and the 7 µs that
// onPreserve adds is recorded as the HD preparation time. A 20 ms tick right after is still
// skipped, and the one after that presents. With the renderer disabled, frames still arrive but
// preparation is not counted.
TEST_F(FrameLoopTest, TheFirstTickPresentsAndThenEverySecondTick) {
    t.renderer->onPreserve = [this] { t.now += 7; };
    t.host->_lastPresentationUS = 0;
    tickAfter(8000);
    EXPECT_EQ(t.runtime.frames, 1);
    EXPECT_EQ(t.renderer->updates, 1);
    EXPECT_EQ(t.view().hdPreparationCount, 1u);
    EXPECT_EQ(t.view().hdPreparationUS, 7u);
    EXPECT_EQ(t.view().bitmap.constBits()[0], 1) << "the frame goes into the view's bitmap";
    t.renderer->onPreserve = nullptr;
    tickAfter(20000);  // a late tick is still only the first since the frame
    EXPECT_EQ(t.runtime.frames, 1);
    tickAfter(1000);
    EXPECT_EQ(t.runtime.frames, 2);
    t.renderer->isEnabled = false;
    tickAfter(8000);
    tickAfter(8000);
    EXPECT_EQ(t.runtime.frames, 3);
    EXPECT_EQ(t.view().hdPreparationCount, 2u) << "a disabled renderer's preparation is not counted";
}

// A mode-1 host calls the harness's input check after its tick. The default mode-0 host never
// calls the harness.
TEST_F(FrameLoopTest, AVerificationRunCallsTheHarnessAfterEveryTick) {
    TestHost check(1);
    check.open();
    check.now += 8000;
    check.host->tick();
    EXPECT_EQ(check.harness->calls, (std::vector<std::string>{"input"}));
    tickAfter(8000);
    EXPECT_TRUE(t.harness->calls.empty());
}

// Setting the last presentation to now means no timed presentation is due. The stop alone forces
// frame 1 before the storage check runs.
TEST_F(FrameLoopTest, AStorageCheckStopPresentsAtOnceAndCallsTheStorageCheck) {
    TestHost check(2);
    check.open();
    check.host->_lastPresentationUS = check.now;
    check.runtime.runs = {{kRunStopped, kInsideCode}};
    check.now += 8000;
    check.host->tick();
    EXPECT_EQ(check.runtime.frames, 1);
    EXPECT_EQ(check.harness->calls, (std::vector<std::string>{"storage"}));
}

// r3 is set by the run's callback at the stop. gameRunning goes into the guest's global. failure
// and panel are the expected message prefix and the opened panel.
struct HookRow {
    const char* name;
    uint32_t pc;
    uint32_t r3;
    uint8_t gameRunning;
    VerifyMode mode;
    const char* failure;  // or null
    const char* panel;    // or null
    bool quits;
};

TEST_F(FrameLoopTest, LivePlayHooks) {
    const HookRow rows[] = {
        {"preferences", kPreferencesHook, 1, 0, 0, nullptr, "preferences", false},
        {"preferences with 2", kPreferencesHook, 2, 0, 0, "Comando de preferências ainda não suportado",
         nullptr, false},
        {"editor", kEditorHook, 0, 0, 0, nullptr, "editor", false},
        {"quit", kQuitHook, 0, 0, 0, nullptr, nullptr, true},
        {"quit while running", kQuitHook, 0, 1, 0, "Retorno inesperado do loop principal", nullptr, false},
        {"quit in the keyboard check", kQuitHook, 0, 0, 4, "Trecho da partida ainda sem suporte", nullptr,
         false},
        {"editor in the keyboard check", kEditorHook, 0, 0, 4, "Trecho da partida ainda sem suporte", nullptr,
         false},
    };
    for (const HookRow& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost h(row.mode);
        h.open();
        // The quit hook fails while this flag is 1, as the "quit while running" row expects.
        h.memory.write8(game_globals::gameRunning.address, row.gameRunning);
        // For a panel, the game's command returns to lr with its low two bits cleared: 0x10002223
        // becomes 0x10002220.
        h.host->_state.lr = 0x10002223u;
        // r[3] is written inside the run's callback, so the host sees it when it inspects the
        // stop.
        h.runtime.runs = {{kRunStopped, row.pc, [&h, &row] { h.host->_state.r[3] = row.r3; }}};
        // Running the pulse lets the test see that only a quit or a failure stops it.
        h.host->_pulse.start(1000);
        h.now += 8000;
        h.host->tick();
        if (row.failure && row.mode != 0) {
            EXPECT_TRUE(h.host->_failed);  // a verification run reports on standard error
        } else if (row.failure) {
            ASSERT_EQ(h.alerts->failures.size(), 1u);
            EXPECT_TRUE(h.alerts->failures[0].startsWith(QStringLiteral("A execução do jogo parou|") +
                                                         QString::fromUtf8(row.failure) +
                                                         QStringLiteral("\n")))
                << h.alerts->failures[0].toStdString();
        } else {
            EXPECT_FALSE(h.host->_failed);
        }
        EXPECT_EQ(h.host->panels,
                  row.panel ? std::vector<std::string>{row.panel} : std::vector<std::string>{});
        if (row.panel) {
            EXPECT_EQ(h.host->_control.pc, 0x10002220u) << "the game's command returns at once";
        }
        EXPECT_EQ(h.host->_nativeQuitRequested, row.quits);
        // A quit saves exactly once; every other row saves nothing.
        EXPECT_EQ(h.host->saves, row.quits ? 1 : 0) << "the quit gate saves once";
        EXPECT_EQ(h.host->_pulse.isActive(), !row.quits && !row.failure);
        if (row.mode == 4) {
            // In mode 4, the first run was given the keyboard check point as its stop.
            EXPECT_EQ(h.runtime.runStops[0], kKeyboardCheckPoint);
        }
    }
}

// The guest globals say a key is available, with character 0x1E. Stopping at the check point
// decodes 0x1E, and the next run gets stop 0, so it runs on to WaitNextEvent.
TEST_F(FrameLoopTest, KeyboardCheckPointReadsTheGameKey) {
    TestHost h(4);
    h.open();
    h.memory.write8(game_globals::keyAvailable.address, 1);
    h.memory.write16(game_globals::lastKeyChar.address, 0x1E);
    h.host->_control.pc = kInsideCode;
    h.runtime.runs = {{kRunStopped, kKeyboardCheckPoint}, {kRunImportStub, kWaitNextEvent}};
    h.now += 8000;
    h.host->tick();
    EXPECT_FALSE(h.host->_failed);
    EXPECT_EQ(h.host->_decodedKey, 0x1Eu);
    EXPECT_EQ(h.runtime.runStops, (std::vector<uint32_t>{kKeyboardCheckPoint, 0}))
        << "at the check point the next run stops nowhere";
}

struct FailureRow {
    const char* message;
    std::function<void(TestHost&)> arrange;
};

// Each arrangement makes one stage refuse, by answering 2, or failure 3 for the audio. Each
// refusal must produce its own message. Both the frame answer and the look answer share the
// presentation message.
TEST_F(FrameLoopTest, EachRefusalGivesItsMessage) {
    const FailureRow rows[] = {
        {"O mixer de áudio encontrou um trecho ainda sem suporte",
         [](TestHost& h) {
             auto audio = std::make_unique<FakeAudio>();
             audio->failure = 3;
             h.host->_audioHost = std::move(audio);
         }},
        {"Callback de tempo ainda sem suporte", [](TestHost& h) { h.runtime.advanceAnswer = 2; }},
        {"Entrada recusada",
         [](TestHost& h) {
             h.runtime.queueAnswer = 2;
             h.view().enqueue(0, QPointF(1, 1));
         }},
        {"Serviço da partida ainda sem suporte", [](TestHost& h) { h.runtime.dispatchAnswer = 2; }},
        {"Trecho da partida ainda sem suporte",
         [](TestHost& h) {
             h.runtime.runs = {{kRunMemoryFault, kInsideCode}};
         }},
        {"Falha ao apresentar o quadro", [](TestHost& h) { h.runtime.frameAnswer = 2; }},
        {"Falha ao apresentar o quadro", [](TestHost& h) { h.runtime.lookAnswer = 2; }},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.message);
        TestHost h;
        h.open();
        // Zeroing the last presentation makes this tick present, so the frame and look refusals
        // are reached.
        h.host->_lastPresentationUS = 0;
        row.arrange(h);
        h.now += 8000;
        h.host->tick();
        ASSERT_EQ(h.alerts->failures.size(), 1u);
        EXPECT_TRUE(h.alerts->failures[0].startsWith(QStringLiteral("A execução do jogo parou|") +
                                                     QString::fromUtf8(row.message) +
                                                     QStringLiteral("\nPC ")))
            << h.alerts->failures[0].toStdString();
        // After a failure, a further tick must start no run, whatever the stage that failed.
        const size_t runs = h.runtime.runSteps.size();
        h.now += 8000;
        h.host->tick();
        EXPECT_EQ(h.runtime.runSteps.size(), runs) << "no tick runs after a failure";
    }
}

// Pending panel 2 opens the editor, but only at a WaitNextEvent, never at GetNextEvent. Opening it
// empties the view's queue and leaves the wait undispatched, with the pc still on it. The
// following tick does not advance the clock: three ticks give two advances.
TEST_F(FrameLoopTest, ATitleMenuRequestOpensItsPanelAtTheNextWaitWithTheQueueEmptied) {
    t.host->_control.pc = kGetNextEvent;
    t.host->_pendingNativePanel = 2;
    tickAfter(8000);
    EXPECT_TRUE(t.host->panels.empty());
    EXPECT_EQ(t.host->_control.pc, kWaitNextEvent);
    t.key(3, 0, 'a');
    const size_t dispatched = t.runtime.dispatched.size();
    tickAfter(8000);
    EXPECT_EQ(t.host->panels, (std::vector<std::string>{"editor"}));
    EXPECT_EQ(t.host->_pendingNativePanel, 0u);
    EXPECT_TRUE(t.view().events.empty());
    EXPECT_EQ(t.runtime.dispatched.size(), dispatched) << "the wait stays unserviced while the panel is open";
    EXPECT_EQ(t.host->_control.pc, kWaitNextEvent);
    tickAfter(8000);
    EXPECT_EQ(t.runtime.advances.size(), 2u) << "frozen";
}

// After the editor, queued keys are dropped. Only a null event and a mouse-down reach the game,
// both at 320,215 in game coordinates, whatever the window's 1280x960 content size. The flag is
// then cleared.
TEST_F(FrameLoopTest, AfterTheEditorOnlyTheStartClickArrives) {
    t.host->_window->setContentSize(QSize(1280, 960));
    t.host->_playAfterEditor = true;
    t.host->_state.r[3] = 0xFFFF;
    t.key(3, 0, 'a');
    t.key(5, 0, 'a');
    for (int i = 0; i < 3; ++i) tickAfter(8000);
    ASSERT_EQ(t.runtime.queued.size(), 2u);
    const classic_event::Fields null = classic_event::unpack(t.runtime.queued[0].data());
    const classic_event::Fields press = classic_event::unpack(t.runtime.queued[1].data());
    EXPECT_EQ(null.what, 0);
    EXPECT_EQ(press.what, 1);
    for (const classic_event::Fields& record : {null, press}) {
        EXPECT_EQ(record.whereH, 320);
        EXPECT_EQ(record.whereV, 215);
    }
    EXPECT_FALSE(t.host->_playAfterEditor);
}

}  // namespace
