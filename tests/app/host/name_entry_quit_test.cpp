// A quit that comes while the game waits for a new high score's name: the
// half-made entry is dropped before the quit's save, and a quit anywhere
// else saves the table as it is.
#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "guest/game/import_stubs.h"
#include "guest/game/preferences_guest.h"
#include "guest/game/preferences_record.h"
#include "tests/app/host/probe_kit_fixture.h"
#include "toolbox/files/preferences_file.h"

namespace {

class NameEntryQuitTest : public HostKitTest {
  protected:
    void SetUp() override {
        probe = std::make_unique<ProbeHost>(0, QString::fromStdString(folder_.at("data")), std::nullopt,
                                            std::make_unique<KitServices>(bundle()),
                                            std::make_unique<RecordingPrompter>());
        ASSERT_EQ(prepared(*probe), "");
        ASSERT_EQ(game_write_high_score_name_and_score(&probe->_state, 0, "ALICE", 900), 0);
        probe->saveAgain();
        ASSERT_EQ(saved_score(0).name, "ALICE");
    }

    HighScoreRecord saved_score(uint32_t k) const {
        const std::vector<uint8_t> file = folder_.read_file("data/Mazzle Data");
        EXPECT_EQ(file.size(), kPreferencesFullImageBytes);
        PreferencesRecord record;
        std::copy(file.begin() + kPreferencesDataOffset,
                  file.begin() + kPreferencesDataOffset + kPrefRecordBytes, record.bytes.begin());
        return preferences_high_score(record, k);
    }

    // The game's entry of a new best score, run on the gameplay screen up
    // to where it waits for the name.
    void enter_best_score(uint32_t score) {
        ASSERT_EQ(game_write(&probe->_state, game_globals::screen, int16_t{2}), 0);
        GuestState& g = probe->_state;
        g.r[1] = kBootStackTop;
        g.r[2] = kGameDataStart;
        g.r[3] = score;
        g.lr = kHostCallInSentinel;
        probe->_control = RunControl{game_routines::hallOfFameEntryRoutine, kHostCallInSentinel, 50000, 0};
        for (int pass = 0; pass < 1000 && probe->_control.pc != game_stubs::GetNextEvent; ++pass) {
            probe->_control.steps = 0;
            const int result = probe->_runtime.run(&g, &probe->_control);
            ASSERT_TRUE(result == kRunImportStub || result == kRunBudgetUsed) << result;
            if (result == kRunImportStub && probe->_control.pc != game_stubs::GetNextEvent) {
                ASSERT_EQ(probe->_runtime.dispatch(probe->_exploration, &g, &probe->_control.pc), 0u);
            }
        }
        ASSERT_EQ(probe->_control.pc, game_stubs::GetNextEvent) << "waiting for the name";
    }

    std::unique_ptr<ProbeHost> probe;  // the real save
};

TEST_F(NameEntryQuitTest, AQuitWhileTheNameIsTypedDropsTheUnfinishedEntry) {
    probe->keepScoresOutsideNameEntry();  // a tick on the title menu
    enter_best_score(1000);
    EXPECT_TRUE(probe->applicationShouldTerminate());
    EXPECT_FALSE(probe->_failed);
    const HighScoreRecord first = saved_score(0), second = saved_score(1);
    EXPECT_EQ(first.name, "ALICE");
    EXPECT_EQ(first.score, 900u) << "not the new score under the name it pushed down";
    EXPECT_EQ(second.score, 0u);
}

TEST_F(NameEntryQuitTest, AQuitElsewhereSavesTheTableAsItIs) {
    probe->keepScoresOutsideNameEntry();
    // A change made after the last tick, on the title menu: no name is
    // being typed, so nothing is put back.
    ASSERT_EQ(game_write_high_score_name_and_score(&probe->_state, 1, "BOB", 500), 0);
    EXPECT_TRUE(probe->applicationShouldTerminate());
    EXPECT_EQ(saved_score(1).name, "BOB");
    EXPECT_EQ(saved_score(1).score, 500u);
}

}  // namespace
