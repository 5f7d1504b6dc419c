// Scores and the preferences record: the award rule through the game's own
// scoring routine, the Hall Of Fame entry typed through GetNextEvent, the
// end of a game, and the record made by a first start, saved by the game's
// save routine and read back by a second start.
#include "guest/game/preferences_guest.h"
#include "tests/kit_game/kit_game_support.h"

namespace kit_game_test {
namespace {

using ScoreTest = KitGameTest;

// The game-parameters check's steps for 5 lives, 10,000 and 50,000.
TEST_F(ScoreTest, ExtraLivesFollowTheAwardSteps) {
    start_game();
    struct Step {
        uint32_t points;
        uint32_t score;
        int16_t lives;
    };
    // Each row adds `points` and checks the running score and lives. 9,999 keeps 5 lives, and one
    // more point reaches 10,000 and gives the sixth. 39,999 more reaches 49,999 and still gives 6.
    // One more point reaches 50,000 and gives the seventh, and 50,000 more reaches 100,000 and
    // gives the eighth.
    const Step steps[] = {
        {9999, 9999, 5}, {1, 10000, 6}, {39999, 49999, 6}, {1, 50000, 7}, {50000, 100000, 8}};
    for (const Step& s : steps) {
        // An empty string means the routine returned without a failure; the streamed points name
        // the failing row.
        ASSERT_EQ(runner.call_routine(game::kAddPointsRoutine, s.points, 0), "") << s.points;
        EXPECT_EQ(runner.read(gg::score), s.score);
        EXPECT_EQ(runner.read(gg::lives), s.lives) << "after " << s.score;
    }
    // After the last award the step counter reads 50,000.
    EXPECT_EQ(runner.read(gg::extraLifeStep), 50000u);
    // The HUD shows lives as two digits with a leading zero.
    EXPECT_EQ(runner.read_text(gg::hudLives), "08");
    EXPECT_EQ(runner.read_text(gg::hudScore), "100000");
    // Three extra lives were awarded across the rows, so exactly three requests of effect 2 are
    // expected.
    EXPECT_EQ(exploration_effect_requests(runner.session(), 2), 3u) << "one sound per extra life";
    EXPECT_TRUE(runner.ok()) << runner.failure();
}

// The storage check's way in: the live game pointed at the entry routine,
// a preset name cleared with backspaces, "TEST" typed and Return.
TEST_F(ScoreTest, TheEntryRoutineTakesBackspacesLettersAndReturn) {
    start_game();
    const std::string preset = "OLDNAME";
    // The preset is written straight into guest memory at the player-name field, offset from
    // kGuestBase, so the entry routine starts with a name to erase.
    for (size_t i = 0; i < preset.size(); ++i)
        runner.state().bytes[gg::playerName.address - kGuestBase + i] = static_cast<uint8_t>(preset[i]);
    // The entry routine runs with 12345 as its argument, which comes back below as the record's
    // score.
    runner.redirect(game::kHallOfFameEntryRoutine, 12345);
    // Reaching the GetNextEvent stub means the routine is waiting for input, so keys are queued
    // only from here on.
    ASSERT_TRUE(runner.run_until([&] { return runner.control().pc == game_stubs::GetNextEvent; }, 500000));
    // 24 backspaces (character 8) outnumber the seven preset letters, so the later ones meet an
    // already empty name.
    for (int i = 0; i < 24; ++i) runner.key(8, 51);
    for (char c : std::string("TEST")) runner.key(static_cast<uint8_t>(c), 0);
    runner.key(kReturn, 36);
    ASSERT_TRUE(runner.run_until([&] { return runner.redirect_returned(); }, 2000000)) << runner.failure();
    // Every queued key was consumed by the routine.
    EXPECT_EQ(runner.queued(), 0u);
    HighScoreRecord first;
    ASSERT_EQ(game_read_high_score(&runner.state(), 0, &first), 0);
    EXPECT_EQ(first.name, "TEST");
    EXPECT_EQ(first.score, 12345u);
    // The typed name also replaces the live player name.
    EXPECT_EQ(runner.read_text(gg::playerName), "TEST");
}

TEST_F(ScoreTest, ALowerScoreGoesBelowAndMovesTheRestDown) {
    // Two records ordered 900 then 500 are written directly, before any entry.
    ASSERT_EQ(game_write_high_score_name_and_score(&runner.state(), 0, "BEST", 900), 0);
    ASSERT_EQ(game_write_high_score_name_and_score(&runner.state(), 1, "NEXT", 500), 0);
    // 700 lies between 900 and 500, so it takes index 1 and NEXT moves down to index 2.
    runner.redirect(game::kHallOfFameEntryRoutine, 700);
    ASSERT_TRUE(runner.run_until([&] { return runner.control().pc == game_stubs::GetNextEvent; }, 500000));
    runner.key('Z', 6);
    runner.key(kReturn, 36);
    ASSERT_TRUE(runner.run_until([&] { return runner.redirect_returned(); }, 1000000)) << runner.failure();
    const char* names[] = {"BEST", "Z", "NEXT"};
    const uint32_t scores[] = {900, 700, 500};
    for (uint32_t k = 0; k < 3; ++k) {
        HighScoreRecord record;
        ASSERT_EQ(game_read_high_score(&runner.state(), k, &record), 0);
        EXPECT_EQ(record.name, names[k]) << k;
        EXPECT_EQ(record.score, scores[k]) << k;
    }
}

// Five still lives, the name entry of a score above every record, the
// game-over message, and Return back to the title.
TEST_F(ScoreTest, TheLastDeathLeadsThroughNameEntryAndGameOverToTheTitle) {
    start_game();
    // 120 points up front give a nonzero score, which the checks below expect at index 0.
    ASSERT_EQ(runner.call_routine(game::kAddPointsRoutine, 120, 0), "");
    bool entry = false;
    // Each pass waits for either the name entry's GetNextEvent or a life in play. When the wait
    // ended on play, Return is sent before the next wait. Each pass allows 25,000,000 steps.
    for (int life = 0; life < 5 && !entry; ++life) {
        ASSERT_TRUE(runner.run_until(
            [&] {
                entry = runner.control().pc == game_stubs::GetNextEvent;
                return entry || (runner.read(gg::inPlay) != 0 && runner.read(gg::playEnded) == 0);
            },
            25000000))
            << "life " << life << ": " << state_text();
        if (!entry) runner.key(kReturn, 36);
    }
    ASSERT_TRUE(entry) << state_text();
    // At the entry all lives are spent, while inPlay and playEnded are both still zero.
    EXPECT_EQ(runner.read(gg::lives), 0);
    EXPECT_EQ(runner.read(gg::inPlay), 0) << "name entry";
    EXPECT_EQ(runner.read(gg::playEnded), 0) << "name entry";
    for (char c : std::string("KIT")) runner.key(static_cast<uint8_t>(c), 0);
    runner.key(kReturn, 36);
    // playEnded turns nonzero once the typed name has been taken.
    ASSERT_TRUE(runner.run_until([&] { return runner.read(gg::playEnded) != 0; }, 1000000)) << state_text();
    PlayState shown;
    ASSERT_EQ(game_read_play_state(&runner.state(), &shown), 0);
    EXPECT_EQ(shown, PlayState::kGameOver);
    EXPECT_EQ(runner.read(gg::screen), 2) << "the game-over message is still gameplay";
    HighScoreRecord first;
    ASSERT_EQ(game_read_high_score(&runner.state(), 0, &first), 0);
    EXPECT_EQ(first.name, "KIT");
    // The record holds the live score, which is at least the 120 added.
    EXPECT_EQ(first.score, runner.read(gg::score));
    EXPECT_GE(first.score, 120u);
    // Return leaves the game-over message; screen 1 is then awaited.
    runner.key(kReturn, 36);
    ASSERT_TRUE(runner.run_until([&] { return runner.read(gg::screen) == 1; }, 500000)) << state_text();
}

TEST(PreferencesTest, AFirstStartMakesTheRecordTheSaveWritesItAndASecondStartReadsItBack) {
    TempFolder data;
    {
        game::KitRunner first(&data);
        ASSERT_EQ(first.boot(), "");
        PreferencesRecord record;
        ASSERT_EQ(preferences_copy_out(&first.state(), &record), 0);
        // Reads a big-endian 16-bit word from the record: bytes 0x00 and 0x1C give 28.
        const auto u16 = [&](uint32_t at) { return uint32_t{record.bytes[at]} << 8 | record.bytes[at + 1]; };
        const uint32_t keys[] = {u16(0), u16(2), u16(4), u16(6), u16(8)};
        // In key_button_test these codes show as ←, →, ↓ and ↑.
        EXPECT_EQ(keys[0], 28u);
        EXPECT_EQ(keys[1], 29u);
        EXPECT_EQ(keys[2], 31u);
        EXPECT_EQ(keys[3], 30u);
        EXPECT_EQ(keys[4], 80u);
        EXPECT_EQ(u16(10), 21u) << "gameVolume";
        EXPECT_EQ(u16(16), 30u) << "gameSpeed";
        EXPECT_EQ(first.read(gg::framePeriod), 33u);
        // The first boot created the data file in the folder.
        EXPECT_TRUE(data.exists("Mazzle Data"));
        ASSERT_EQ(game_write_high_score_name_and_score(&first.state(), 0, "SAVED", 4321), 0);
        // The save routine writes the changed high score into that file, where the second start
        // finds it.
        ASSERT_EQ(first.call_routine(game::kGameSaveRoutine, 0), "");
    }
    game::KitRunner second(&data);
    ASSERT_EQ(second.boot(), "");
    HighScoreRecord best;
    ASSERT_EQ(game_read_high_score(&second.state(), 0, &best), 0);
    EXPECT_EQ(best.name, "SAVED");
    EXPECT_EQ(best.score, 4321u);
    PreferencesRecord record;
    ASSERT_EQ(preferences_copy_out(&second.state(), &record), 0);
    // Byte 1 is the low byte of the first key word, and byte 17 is the low byte of the gameSpeed
    // word.
    EXPECT_EQ(record.bytes[1], 28) << "the keys came back too";
    EXPECT_EQ(record.bytes[17], 30);
    EXPECT_EQ(second.read(gg::framePeriod), 33u);
}

}  // namespace
}  // namespace kit_game_test
