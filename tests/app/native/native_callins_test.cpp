// The host's call-ins on the kit game: the register file comes back byte for
// byte on every path, the pass and instruction budgets, the save's
// once-per-panel rule, and the preferences record's address checks.
#include "tests/app/native/native_glue_fixture.h"

namespace {

namespace sg = synthetic_game;

// Only the row that uses this address expects the message to end in "1002a3a0", so the failure
// text names the pc as lowercase hexadecimal.
constexpr uint32_t kNoCode = 0x1002A3A0u;  // the data block: no instruction there

// Runs `step` and returns "" when it returns, or the reason of the MazzleProbe it throws; any
// other exception passes through to the test.
std::string call(const std::function<void()>& step) {
    try {
        step();
        return "";
    } catch (const MazzleProbe& failure) {
        return failure.reason().toStdString();
    }
}

// One path through a call-in: `arrange` sets guest memory or the fixture's run and dispatch
// answers before the register file is captured, and `act` makes the call.
struct CallInRow {
    const char* name;
    std::function<void(NativeGlueTest&, ProbeHost&)> arrange;
    std::function<void(ProbeHost&)> act;
    const char* message;  // expected prefix; "" for a return
};

// Rows reach the fixture through the `NativeGlueTest&` passed to `arrange`, so they can set
// `runAnswer` and `dispatchAnswer`.
class CallInTest : public NativeGlueTest, public ::testing::WithParamInterface<CallInRow> {};

TEST_P(CallInTest, TheRegisterFileIsRestoredOnEveryPath) {
    const CallInRow& row = GetParam();
    auto probe = start();
    probe->_state.r[7] = 0x7777u;  // live values the call-in must not keep
    probe->_state.ctr = 0x1234u;
    if (row.arrange) row.arrange(*this, *probe);
    // Taken after `arrange`, so only what `act` does is checked; `same_registers` compares
    // registers and the memory bounds but not memory contents, so stores the routine makes do not
    // count.
    const GuestState before = probe->_state;
    const RunControl control = probe->_control;
    const std::string message = call([&] { row.act(*probe); });
    EXPECT_EQ(message.substr(0, std::strlen(row.message)), row.message) << message;
    // With an empty prefix the check above passes for any message, so a returning row must also
    // have thrown nothing.
    if (*row.message == '\0') {
        EXPECT_EQ(message, "");
    }
    EXPECT_TRUE(same_registers(probe->_state, before));
    // The run control must also come back as it was, compared byte for byte.
    EXPECT_EQ(std::memcmp(&probe->_control, &control, sizeof control), 0);
}

// The second argument defaults to 0; the returned value of the routine is dropped here.
std::function<void(ProbeHost&)> routine(uint32_t address, uint32_t first, uint32_t second = 0) {
    return [=](ProbeHost& probe) { probe.runNativeRoutine(address, first, second); };
}

// Each expected message is compared as a prefix, so "…em 1000" or "…em 10011c" match any pc that
// starts with those digits; the last lambda turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Paths, CallInTest,
    ::testing::Values(
        CallInRow{"returned", nullptr, routine(sg::kBusyRoutine, 10), ""},
        CallInRow{"fault", nullptr, routine(game_routines::playSongRoutine, 0),
                  "Rotina original indisponível em 10011c"},
        CallInRow{"no_code", nullptr, routine(kNoCode, 0), "Rotina original indisponível em 1002a3a0"},
        CallInRow{"refused_import",
                  [](NativeGlueTest& t, ProbeHost& probe) {
                      // Every service dispatch answers 2, and only the prefix is checked, so the
                      // pc in the message is left open.
                      t.dispatchAnswer = [](Exploration*, GuestState*, uint32_t*) { return 2u; };
                      // A name the routine can copy, so it reaches its sound call.
                      ASSERT_EQ(ppc_store8(&probe._state, kSongNameScratch, 0), 0);
                  },
                  routine(game_routines::playSongRoutine, kSongNameScratch),
                  "Rotina original indisponível em "},
        CallInRow{"too_many_passes",
                  [](NativeGlueTest& t, ProbeHost&) {
                      // Each pass reports its budget used without running an instruction, so the
                      // routine never moves and the pass limit ends it.
                      t.runAnswer = [](GuestState*, RunControl* control) {
                          control->steps = control->budget;
                          return int(kRunBudgetUsed);
                      };
                  },
                  routine(sg::kBusyRoutine, 10), "Rotina original indisponível em 10005cc0"},
        CallInRow{"save_returned", nullptr, [](ProbeHost& probe) { probe.savePreferences(); }, ""},
        CallInRow{"save_fault",
                  [](NativeGlueTest&, ProbeHost& probe) {
                      // A null preferences handle makes the save fail.
                      NativeGlueTest::store32(probe, game_globals::preferencesHandle.address, 0);
                  },
                  [](ProbeHost& probe) { probe.savePreferences(); }, "Falha ao salvar pontuações em 1000"},
        CallInRow{"save_too_many_services",
                  [](NativeGlueTest& t, ProbeHost&) {
                      // Every pass stops at an import stub and each dispatch answers 0, so the
                      // save keeps asking for services until the service limit refuses it.
                      t.runAnswer = [](GuestState*, RunControl*) { return int(kRunImportStub); };
                      t.dispatchAnswer = [](Exploration*, GuestState*, uint32_t*) { return 0u; };
                  },
                  [](ProbeHost& probe) { probe.savePreferences(); },
                  "Falha ao salvar pontuações em 100021e0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeGlueTest, PassLimitsAreTenThousandPassesAndOneHundredServices) {
    auto probe = start();
    // Every pass uses its whole budget, so only the pass limit can end the routine.
    runAnswer = [](GuestState*, RunControl* control) {
        control->steps = control->budget;
        return int(kRunBudgetUsed);
    };
    // `start()` already ran passes of its own; counting starts here.
    runs = 0;
    EXPECT_NE(call([&] { probe->runNativeRoutine(sg::kBusyRoutine, 1, 0); }), "");
    // 10,001 runs: ten thousand passes accepted and one more that is refused.
    EXPECT_EQ(runs, 10001u) << "ten thousand passes accepted, the next refused";

    runAnswer = [](GuestState*, RunControl*) { return int(kRunImportStub); };
    dispatchAnswer = [](Exploration*, GuestState*, uint32_t*) { return 0u; };
    runs = 0;
    EXPECT_NE(call([&] { probe->savePreferences(); }), "");
    // 101 runs: one hundred services, then the refusal.
    EXPECT_EQ(runs, 101u);
    // A failed save does not set the flag that skips the next save.
    EXPECT_FALSE(probe->_saved);
}

TEST_F(NativeGlueTest, ALongRoutineReturnsInItsThirdPassAndAnswersItsR3) {
    auto probe = start();
    runs = 0;
    // mtctr, n turns of bdnz, blr: 120,000 instructions.
    const uint32_t answer = probe->runNativeRoutine(sg::kBusyRoutine, 119998, 5);
    // The routine leaves r3 as its first argument, so the answer is 119998, not the second
    // argument 5.
    EXPECT_EQ(answer, 119998u);
    EXPECT_EQ(runs, 3u);
    // 120,000 instructions over three passes that each start at zero: the third took 20,000, so
    // the first two took 100,000 together.
    EXPECT_EQ(lastSteps, 20000u) << "each pass starts from zero steps";
}

TEST_F(NativeGlueTest, TheSaveHasOneMillionInstructionsInAll) {
    auto probe = start();
    // The save's own length with a delay of one turn gives the length for any delay.
    store32(*probe, sg::kSaveDelay, 1);
    probe->savePreferences();
    ASSERT_TRUE(probe->_saved);
    const uint32_t withOneTurn = lastSteps;

    // Total = withOneTurn + (delay − 1), so this delay gives exactly 120,000; e.g. if withOneTurn
    // were 500, a delay of 119,501 gives 500 + 119,500.
    store32(*probe, sg::kSaveDelay, 120000 - withOneTurn + 1);
    probe->_saved = false;
    runs = 0;
    EXPECT_EQ(call([&] { probe->savePreferences(); }), "");
    EXPECT_EQ(lastSteps, 120000u) << "never reset between the save's passes";
    // More than three runs for 120,000 steps shows the passes are cut by services, not by the
    // budget.
    EXPECT_GT(runs, 3u) << "its services split it into passes";

    // Same formula, giving 1,000,001 instructions: one past the limit.
    store32(*probe, sg::kSaveDelay, 1000001 - withOneTurn + 1);
    probe->_saved = false;
    const std::string message = call([&] { probe->savePreferences(); });
    const std::string prefix = "Falha ao salvar pontuações em ";
    ASSERT_EQ(message.substr(0, prefix.size()), prefix) << message;
    EXPECT_EQ(message.substr(prefix.size()).find_first_not_of("0123456789abcdef"), std::string::npos);
    // Unlike the table's prefixes, the full pc is eight lowercase digits here.
    EXPECT_EQ(message.size(), prefix.size() + 8) << "eight hexadecimal digits of the pc";
    EXPECT_FALSE(probe->_saved);
}

TEST_F(NativeGlueTest, TheSaveRunsOnceAfterPreparationUntilAPanelClearsTheFlag) {
    // Before preparation: nothing runs.
    auto made = std::make_unique<KitServices>(bundle());
    // This host is never prepared, so its save must do nothing.
    ProbeHost unprepared(0, QString::fromStdString(folder_.at("early")), std::nullopt, std::move(made),
                         std::make_unique<RecordingPrompter>());
    // Wrapped only to count its runs.
    wrap(unprepared);
    unprepared.savePreferences();
    EXPECT_EQ(runs, 0u);
    EXPECT_FALSE(unprepared._saved);

    auto probe = start();
    saveRuns = 0;
    probe->savePreferences();
    // The second call is skipped while `_saved` is set.
    probe->savePreferences();
    EXPECT_EQ(saveRuns, 1u);
    EXPECT_TRUE(probe->_saved);
    // Clearing the flag allows exactly one more save.
    probe->_saved = false;
    probe->savePreferences();
    EXPECT_EQ(saveRuns, 2u);
}

TEST_F(NativeGlueTest, APlaybackStartedInsideACallInPlaysOnAfterIt) {
    auto probe = start();
    ASSERT_NE(services->audio, nullptr);
    const int launches = services->audio->launches;
    // A length byte then the characters: a four-letter song name.
    const uint8_t name[] = {4, 'S', 'o', 'n', 'g'};
    for (uint32_t i = 0; i < sizeof name; ++i)
        ASSERT_EQ(ppc_store8(&probe->_state, kSongNameScratch + i, name[i]), 0);
    probe->runNativeRoutine(game_routines::playSongRoutine, kSongNameScratch, 0);
    EXPECT_EQ(services->audio->launches, launches + 1);
    // The stream holds the live register file: the game's ticks refill it from there.
    tick(*probe, 60);
    EXPECT_FALSE(probe->_failed) << failure();
    // After the call-in the game is back in its event wait.
    EXPECT_EQ(probe->_control.pc, probe_loop::kWaitNextEvent);
}

TEST_F(NativeGlueTest, ThePreferencesRecordMustBeAlignedAndWhollyInGuestMemory) {
    auto probe = start();
    const uint32_t handle = load32(*probe, game_globals::preferencesHandle.address);
    // One past the last byte of guest memory.
    const uint32_t end = probe->_state.base + probe->_state.size;
    struct Row {
        const char* name;
        uint32_t handle;
        uint32_t record;
        bool found;
    };
    // The record is 1568 bytes: at `end - 1568` it ends exactly at `end`, one byte later it
    // overruns.
    const Row rows[] = {
        {"at the end of guest memory", handle, end - 1568, true},
        {"one byte further", handle, end - 1567, false},
        {"below guest memory", handle, probe->_state.base - 4, false},
        {"unaligned handle", handle + 2, end - 1568, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store32(*probe, game_globals::preferencesHandle.address, row.handle);
        // The handle points at a slot holding the record's address; the row writes that address.
        store32(*probe, row.handle, row.record);
        // The address is checked only when the call returns.
        const std::string message = call([&] { EXPECT_EQ(probe->nativePreferencesAddress(), row.record); });
        EXPECT_EQ(message, row.found ? "" : "Preferências indisponíveis");
        // Clears the slot the row wrote before the next row reuses the handle.
        store32(*probe, row.handle, 0);
    }
}

}  // namespace
