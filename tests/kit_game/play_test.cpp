// A game of the kit: its start values, the player's walk under the arrow
// keys, the keyboard check point, food and score, the chasing ghost and the
// death sequence, level completion and linear play from a published file.
#include <set>
#include <utility>

#include "session/exploration.h"
#include "session/level_catalog.h"
#include "tests/kit/synthetic_game_layout.h"
#include "tests/kit_game/kit_game_support.h"

namespace kit_game_test {
namespace {

using PlayTest = KitGameTest;

// start_game(false) stops inside the get-ready phase, so these are the values before any move.
// Effect 9 must have been requested exactly once, and every actor must have a sprite set with at
// least one picture.
TEST_F(PlayTest, AGameStartsWithItsStartValuesAndTheStartEffect) {
    start_game(false);
    EXPECT_EQ(runner.read(gg::lives), 5);
    EXPECT_EQ(runner.read(gg::score), 0u);
    EXPECT_EQ(runner.read(gg::lastAwardScore), 0u);
    EXPECT_EQ(runner.read(gg::extraLifeStep), 10000u);
    EXPECT_EQ(runner.read(gg::levelNumber), 0);
    EXPECT_EQ(runner.read_text(gg::hudLives), "05");
    EXPECT_EQ(runner.read(gg::inPlay), 1);
    EXPECT_EQ(runner.read(gg::playEnded), 0) << "the get-ready phase";
    EXPECT_EQ(runner.read(gg::tileSize), 16);
    EXPECT_EQ(exploration_effect_requests(runner.session(), 9), 1u);
    for (uint32_t i = 0; i < kActorCount; ++i) {
        GuestActor actor;
        ASSERT_EQ(game_read_actor(&runner.state(), i, &actor), 0) << i;
        GuestSpriteSet set;
        ASSERT_EQ(game_read_sprite_set(&runner.state(), actor.spriteSet, &set), 0) << i;
        EXPECT_GT(set.count, 0) << i;
    }
    const GuestActor p = runner.player();
    EXPECT_EQ(p.column, 7);
    EXPECT_EQ(p.row, 8);
    GuestSpriteSet set;
    ASSERT_EQ(game_read_sprite_set(&runner.state(), p.spriteSet, &set), 0);
    EXPECT_EQ(set.base, 3000u);
    // The board was taken from the first level of the first file, and food counted.
    std::vector<uint8_t> board(300);
    // The board is read straight from guest memory: the global's guest address minus kGuestBase
    // gives its offset into state().bytes. It is compared with the first 300-byte board, which
    // follows the file's 48-byte header.
    for (uint32_t i = 0; i < 300; ++i)
        board[i] = static_cast<uint8_t>(runner.state().bytes[gg::board.address - kGuestBase + i]);
    const std::vector<uint8_t> file = game::builtin_level_file(0);
    EXPECT_TRUE(std::equal(board.begin(), board.end(), file.begin() + 48));
    int16_t food = 0;
    // Food counts the same codes as boards_test: 46 to 48 and 76 to 80. Each true comparison adds
    // one.
    for (uint8_t t : board) food += (t >= 46 && t <= 48) || (t >= 76 && t <= 80);
    EXPECT_EQ(runner.read(gg::food), food);
    EXPECT_EQ(runner.read_text(gg::hudFood), std::to_string(food));
}

// After 1000000 of run time the player's x is still 160 + 7 * 16 = 272, the start column's
// position. Only the arrow key ends the phase; playEnded then turns 1, and the player moves left
// of 272.
TEST_F(PlayTest, TheGetReadyPhaseWaitsUntilReturnOrAnArrow) {
    start_game(false);
    runner.run_for(1000000);
    EXPECT_EQ(runner.read(gg::playEnded), 0);
    EXPECT_EQ(runner.player().x, 160 + 7 * 16) << "nothing moves while it waits";
    runner.key(kLeft, 123);
    runner.run_for(300000);
    EXPECT_EQ(runner.read(gg::playEnded), 1);
    EXPECT_LT(runner.player().x, 160 + 7 * 16) << state_text();
}

// The keyboard check's turns: a down arrow given while moving sideways turns
// the player down within 0.6 s, an up arrow turns it back up.
struct TurnCase {
    const char* name;
    uint8_t sideways;
    // The second argument that key() takes for the sideways arrow, passed along with its
    // character.
    uint8_t sidewaysCode;
};

class TurnTest : public KitGameTest, public ::testing::WithParamInterface<TurnCase> {};

// A nonzero direction after the sideways run shows the player is moving. The down arrow must then
// add more than 8 to y within 600000 and leave direction 3. The up arrow must take y more than 8
// below that point and leave direction 4.
TEST_P(TurnTest, DownThenUpMoveThePlayerMoreThanEightPixelsInSixTenths) {
    const TurnCase c = GetParam();
    start_game();
    runner.key(c.sideways, c.sidewaysCode);
    runner.run_for(300000);
    ASSERT_NE(runner.player().direction, 0) << state_text();
    const int y0 = runner.player().y;
    runner.key(kDown, 125);
    runner.run_for(600000);
    const int y1 = runner.player().y;
    EXPECT_GT(y1, y0 + 8) << state_text();
    EXPECT_EQ(runner.player().direction, 3);
    runner.key(kUp, 126);
    runner.run_for(600000);
    EXPECT_LT(runner.player().y, y1 - 8) << state_text();
    EXPECT_EQ(runner.player().direction, 4);
}

INSTANTIATE_TEST_SUITE_P(Sideways, TurnTest,
                         ::testing::Values(TurnCase{"left", kLeft, 123}, TurnCase{"right", kRight, 124}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the keyboard check on, the runner stops at the check point and decodes the key the play
// loop took. After each 100000 run, that key must equal the arrow just sent. More than 10 stops
// over the four runs shows the stop happens on every poll, not once per key.
TEST_F(PlayTest, TheKeyboardCheckPointSeesTheKeyThePlayLoopTook) {
    start_game();
    runner.set_keyboard_check(true);
    for (const auto& [character, code] : {std::pair{kLeft, 123}, {kRight, 124}, {kDown, 125}, {kUp, 126}}) {
        runner.key(character, static_cast<uint8_t>(code));
        runner.run_for(100000);
        ASSERT_TRUE(runner.ok()) << runner.failure();
        EXPECT_EQ(runner.decoded_key(), character);
    }
    EXPECT_GT(runner.checkpoint_stops(), 10u) << "the check point is passed on every poll";
}

// Runs right until at least three items are eaten. For example, if 3 are eaten the score must be
// 30, the HUD text "30" and effect 8 requested 3 times, while effect 9 stays at the single request
// made at the start.
TEST_F(PlayTest, EatingFoodScoresTenAndRequestsEffectEight) {
    start_game();
    const int16_t food = runner.read(gg::food);
    runner.key(kRight, 124);
    ASSERT_TRUE(runner.run_until([&] { return runner.read(gg::food) <= food - 3; }, 3000000)) << state_text();
    const int16_t eaten = static_cast<int16_t>(food - runner.read(gg::food));
    EXPECT_EQ(runner.read(gg::score), 10u * static_cast<uint32_t>(eaten));
    EXPECT_EQ(exploration_effect_requests(runner.session(), 8), static_cast<uint32_t>(eaten));
    EXPECT_EQ(exploration_effect_requests(runner.session(), 9), 1u);
    EXPECT_EQ(runner.read_text(gg::hudScore), std::to_string(10 * eaten));
}

// The HD picture keeps any lit pixel the game leaves over an empty cell, so
// the kit's floor is black: the cells the player ate show nothing, while the
// classic picture keeps its blue walls and yellow dots on the black floor.
TEST_F(PlayTest, EatenCellsLeaveBlackFloorBehindInThePicture) {
    // Cells holding 0 include the ones just eaten and any that were empty from the start; every
    // pixel of such a cell must be black.
    start_game();
    const int16_t food = runner.read(gg::food);
    runner.key(kRight, 124);
    ASSERT_TRUE(runner.run_until([&] { return runner.read(gg::food) <= food - 5; }, 3000000)) << state_text();
    const std::vector<uint8_t> picture = runner.frame();
    const uint8_t* board = runner.state().bytes + (gg::board.address - kGuestBase);
    std::vector<GuestActor> actors(kActorCount);
    for (uint32_t i = 0; i < kActorCount; ++i) ASSERT_EQ(game_read_actor(&runner.state(), i, &actors[i]), 0);
    const auto rgb_at = [&](int x, int y) {
        const uint8_t* p = picture.data() + (size_t(y) * 640 + size_t(x)) * 4;
        return game::Rgb{p[0], p[1], p[2]};
    };
    const auto same = [](game::Rgb a, game::Rgb b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    // Skips pixels from 6 before to 34 past each actor's x and y, a 40-pixel square per actor. A
    // cell with any skipped pixel is not counted as seen whole.
    const auto under_actor = [&](int x, int y) {
        for (const GuestActor& a : actors)
            if (x >= a.x - 6 && x < a.x + 34 && y >= a.y - 6 && y < a.y + 34) return true;
        return false;
    };
    int clearOfActors = 0;
    for (int cell = 0; cell < 300; ++cell) {
        if (board[cell] != 0) continue;
        const int x0 = game::kOriginX + (cell % 20) * game::kTile,
                  y0 = game::kOriginY + (cell / 20) * game::kTile;
        bool seen = true;
        for (int y = y0; y < y0 + game::kTile; ++y)
            for (int x = x0; x < x0 + game::kTile; ++x) {
                if (under_actor(x, y)) {
                    seen = false;
                    continue;
                }
                ASSERT_TRUE(same(rgb_at(x, y), {0, 0, 0})) << "cell " << cell << " pixel " << x << "," << y;
            }
        clearOfActors += seen;
    }
    // The test needs at least two zero cells checked pixel for pixel, so the black check cannot
    // pass only because actors covered every eaten cell.
    EXPECT_GE(clearOfActors, 2) << "eaten cells behind the player must be looked at whole";
    // Cell (0, 0) is border wall; (1, 13) holds a power item, well away from the start.
    EXPECT_TRUE(
        same(rgb_at(game::kOriginX + 8, game::kOriginY + 8), game::palette_colour(game::colour::kBlue)));
    // The power item at (1, 13) is checked at its centre, 8 pixels into the cell, which must be
    // yellow, and at its top-left pixel, which must be floor black.
    const int itemX = game::kOriginX + game::kTile, itemY = game::kOriginY + 13 * game::kTile;
    EXPECT_TRUE(same(rgb_at(itemX + 8, itemY + 8), game::palette_colour(game::colour::kYellow)));
    EXPECT_TRUE(same(rgb_at(itemX, itemY), {0, 0, 0}));
}

// The classic picture draws a power item (46) as the bigger yellow square
// and an ordinary dot (47) as the smaller one, in every cell no actor covers.
TEST_F(PlayTest, PowerItemsDrawBiggerThanOrdinaryDots) {
    start_game(false);
    runner.run_for(100000);
    const std::vector<uint8_t> picture = runner.frame();
    const uint8_t* board = runner.state().bytes + (gg::board.address - kGuestBase);
    std::vector<GuestActor> actors(kActorCount);
    for (uint32_t i = 0; i < kActorCount; ++i) ASSERT_EQ(game_read_actor(&runner.state(), i, &actors[i]), 0);
    const game::Rgb yellow = game::palette_colour(game::colour::kYellow);
    const auto origin = [](int cell) {
        return std::pair{game::kOriginX + (cell % 20) * game::kTile,
                         game::kOriginY + (cell / 20) * game::kTile};
    };
    // A cell is skipped if its 16-pixel square overlaps the same 40-pixel box around any actor
    // that the black-floor test uses.
    const auto covered = [&](int cell) {
        const auto [x0, y0] = origin(cell);
        for (const GuestActor& a : actors)
            if (x0 + game::kTile > a.x - 6 && x0 < a.x + 34 && y0 + game::kTile > a.y - 6 && y0 < a.y + 34)
                return true;
        return false;
    };
    const auto yellow_in = [&](int cell) {
        const auto [x0, y0] = origin(cell);
        int count = 0;
        for (int y = y0; y < y0 + game::kTile; ++y)
            for (int x = x0; x < x0 + game::kTile; ++x) {
                const uint8_t* p = picture.data() + (size_t(y) * 640 + size_t(x)) * 4;
                count += p[0] == yellow.red && p[1] == yellow.green && p[2] == yellow.blue;
            }
        return count;
    };
    int powerItems = 0, dots = 0;
    for (int cell = 0; cell < 300; ++cell) {
        if (covered(cell)) continue;
        if (board[cell] == 46) {
            // A power item must fill 64 yellow pixels of its cell and a dot 16, both in the
            // palette's exact yellow.
            EXPECT_EQ(yellow_in(cell), 64) << "power item, cell " << cell;
            ++powerItems;
        }
        if (board[cell] == 47) {
            EXPECT_EQ(yellow_in(cell), 16) << "dot, cell " << cell;
            ++dots;
        }
    }
    // At least 3 of the 4 corner items is required, since covered cells are skipped and an actor
    // may sit over one corner.
    EXPECT_GE(powerItems, 3);
    EXPECT_GT(dots, 100);
}

// With no key sent after the get-ready phase, the player stands still. The predicate collects
// every player picture shown while dead is set, and it stops only once dead has been set and then
// cleared again, within a budget of 20000000.
TEST_F(PlayTest, AStillPlayerIsCaughtAfterTenSecondsAndDiesThroughEightPictures) {
    start_game();
    std::set<int16_t> deathPictures;
    bool died = false;
    runner.run_until(
        [&] {
            if (runner.player().dead != 0) {
                died = true;
                deathPictures.insert(runner.player_picture());
            }
            return died && runner.player().dead == 0;
        },
        20000000);
    ASSERT_TRUE(died) << state_text();
    // At least 8 different pictures, all numbered 32 or more, make up the death. Lives must fall
    // from 5 to 4, and effect 5 must have been requested.
    EXPECT_GE(runner.elapsed_us(), 10000000u) << "nothing dies in the first 10 s of a life";
    EXPECT_GE(deathPictures.size(), 8u);
    EXPECT_GE(*deathPictures.begin(), 32);
    EXPECT_EQ(runner.read(gg::lives), 4);
    EXPECT_EQ(runner.read_text(gg::hudLives), "04");
    EXPECT_EQ(runner.read(gg::playEnded), 0) << "the next life begins with its get-ready phase";
    EXPECT_EQ(runner.read(gg::inPlay), 1);
    EXPECT_GE(exploration_effect_requests(runner.session(), 5), 1u);
}

// Escape must return to the title with inPlay cleared. Return sent afterwards must leave the title
// in place, as in the menu tests.
TEST_F(PlayTest, EscapeAbandonsTheGameForTheTitle) {
    start_game();
    runner.key(kEscape, 53);
    runner.run_for(200000);
    EXPECT_EQ(runner.read(gg::screen), 1);
    EXPECT_EQ(runner.read(gg::inPlay), 0);
    runner.key(kReturn, 36);
    runner.run_for(200000);
    EXPECT_EQ(runner.read(gg::screen), 1) << "Return on the title starts nothing";
}

TEST_F(PlayTest, ThePictureChangesAsThePlayerMoves) {
    start_game();
    const std::vector<uint8_t> before = runner.frame();
    runner.key(kRight, 124);
    runner.run_for(1000000);
    // More than 40 pixels must change within the board area after 1000000 of rightward movement.
    EXPECT_GT(changed_pixels(before, runner.frame(), {40, 30, 600, 450}), 40u);
}

// A level file of our own with two boards: the first one's only food at
// (7, 9), below the start; the second one's at (12, 3).
std::vector<uint8_t> single_food_file() {
    // One 48-byte header followed by two 300-byte boards, all zero except what is set below.
    std::vector<uint8_t> bytes(48 + 600, 0);
    bytes[5] = 2;
    for (int level = 0; level < 2; ++level) {
        uint8_t* board = bytes.data() + 48 + 300 * level;
        // Fills the top row (cells 0 to 19) and the bottom row (cells 280 to 299) with code 1; the
        // next line fills columns 0 and 19 of every row.
        for (int c = 0; c < 20; ++c) board[c] = board[280 + c] = 1;
        for (int r = 0; r < 15; ++r) board[r * 20] = board[r * 20 + 19] = 1;
    }
    // Row 9, column 7 of board 0 (offset 48 + 187) gets a power item, right below the start cell
    // (7, 8). Row 3, column 12 of board 1 (offset 48 + 300 + 72) gets a dot.
    bytes[48 + 9 * 20 + 7] = 46;
    bytes[48 + 300 + 3 * 20 + 12] = 47;
    return bytes;
}

// Publishes the file and selects linear play from (file, level).
uint32_t publish_and_select(game::KitRunner& runner, int16_t level) {
    const std::vector<uint8_t> file = single_food_file();
    const std::string name = "KIT-TEST";
    // The name is passed as a length byte followed by its characters: 8, then "KIT-TEST".
    std::vector<uint8_t> pascal(1, static_cast<uint8_t>(name.size()));
    pascal.insert(pascal.end(), name.begin(), name.end());
    uint32_t index = 0;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(exploration_session_publish_level(runner.session(), &runner.state(), pascal.data(), file.data(),
                                                file.size(), &index),
              0);
    uint32_t record = 0;
    EXPECT_EQ(game_handle_block(&runner.state(), runner.read(gg::preferencesHandle), 1568, &record), 0);
    // Writes the preferences block in guest memory byte by byte, at offsets 20 and 21.
    runner.state().bytes[record - kGuestBase + 20] = 0;
    runner.state().bytes[record - kGuestBase + 21] = 1;  // playMode 1
    // The published file's catalogue index and the starting level are stored in the globals that
    // linear play reads.
    game_write(&runner.state(), gg::playFileIndex, static_cast<int16_t>(index));
    game_write(&runner.state(), gg::playLevelIndex, level);
    return index;
}

// The only food sits one cell below the start, so a single down arrow eats it within 2000000. The
// completed message first shows with inPlay 0 and playEnded 1. Then level 1 must load its own
// board, with one dot at offset 72, while lives stay at 5.
TEST_F(PlayTest, EatingTheLastFoodCompletesTheLevelAndTheNextOneFollows) {
    publish_and_select(runner, 0);
    start_game(false);
    EXPECT_EQ(runner.read(gg::food), 1);
    runner.key(kDown, 125);
    ASSERT_TRUE(runner.run_until([&] { return runner.read(gg::food) == 0; }, 2000000)) << state_text();
    EXPECT_EQ(runner.read(gg::inPlay), 0) << "the completed message";
    EXPECT_EQ(runner.read(gg::playEnded), 1);
    ASSERT_TRUE(runner.run_until([&] { return runner.read(gg::levelNumber) == 1; }, 3000000)) << state_text();
    EXPECT_EQ(runner.read(gg::inPlay), 1);
    EXPECT_EQ(runner.read(gg::playEnded), 0) << "the next level's get-ready phase";
    EXPECT_EQ(runner.read(gg::food), 1) << "the second board of the file";
    EXPECT_EQ(runner.state().bytes[gg::board.address - kGuestBase + 3 * 20 + 12], 47);
    EXPECT_EQ(runner.read(gg::lives), 5);
}

TEST_F(PlayTest, LinearPlayStartsFromThePublishedFileAndLevel) {
    // Starting from level 1 loads the second board directly: its dot at offset 72 is present, and
    // board 0's item cell at offset 187 is empty.
    publish_and_select(runner, 1);
    start_game(false);
    EXPECT_EQ(runner.state().bytes[gg::board.address - kGuestBase + 3 * 20 + 12], 47);
    EXPECT_EQ(runner.state().bytes[gg::board.address - kGuestBase + 9 * 20 + 7], 0);
    EXPECT_EQ(runner.read(gg::food), 1);
}

}  // namespace
}  // namespace kit_game_test
