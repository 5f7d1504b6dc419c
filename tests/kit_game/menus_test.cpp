// The title menu, the Hall Of Fame, the help pages and Quit, driven through
// the runner's input queue like the verification checks drive them.
#include "tests/kit_game/kit_game_support.h"

namespace kit_game_test {
namespace {

using MenuTest = KitGameTest;

// Right after SetUp's first pass of the main loop, the header read from guest memory must show six
// items and a hovered index of -1. Item 3 is checked by its row, text and enabled flag, and its
// band of the picture (x 235 to 405, y 314 to 344) must hold no pixel that red_pixels counts.
TEST_F(MenuTest, TheTitleMenuIsShownWithSixItemsAndNothingHovered) {
    EXPECT_EQ(runner.read(gg::screen), 1);
    const uint32_t menu = runner.read(gg::mainMenu);
    TitleMenuHeader header;
    ASSERT_EQ(game_read_title_menu_header(&runner.state(), menu, &header), 0);
    EXPECT_EQ(header.itemCount, 6);
    EXPECT_EQ(header.hoveredItem, -1);
    TitleMenuItem item3;
    ASSERT_EQ(game_read_title_menu_item(&runner.state(), menu, 3, &item3), 0);
    EXPECT_EQ(item3.y, 330);
    EXPECT_EQ(item3.text, "Level Editor");
    EXPECT_EQ(item3.itemEnabled, 1);
    const std::vector<uint8_t> picture = runner.frame();
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(red_pixels(picture, {235, 314, 405, 344}), 0u) << "item 3 is not red unhovered";
}

// Each hit point of the title, with what it leads to.
struct HitCase {
    const char* name;
    int16_t y;
    // The screen value expected after the click; 1 is the title's own value, so the cases that hit
    // no item expect the screen to stay at 1.
    int16_t screen;  // afterwards
};

class TitleHitTest : public KitGameTest, public ::testing::WithParamInterface<HitCase> {};

// Every case clicks at x 320 on its row. inPlay must read 1 exactly when the click reached screen
// 2, the game.
TEST_P(TitleHitTest, AClickOnAnItemChangesTheScreen) {
    const HitCase c = GetParam();
    runner.click(320, c.y);
    runner.run_for(100000);
    ASSERT_TRUE(runner.ok()) << runner.failure();
    EXPECT_EQ(runner.read(gg::screen), c.screen);
    EXPECT_EQ(runner.read(gg::inPlay), c.screen == 2 ? 1 : 0);
}

// Two of the cases are misses: y 235 lies between the Start row (215) and the Hall Of Fame row
// (255), and y 180 lies above Start. The lambda names each generated test after its case's name
// field.
INSTANTIATE_TEST_SUITE_P(Items, TitleHitTest,
                         ::testing::Values(HitCase{"start", 215, 2}, HitCase{"hall_of_fame", 255, 3},
                                           HitCase{"help", 365, 5}, HitCase{"between_items", 235, 1},
                                           HitCase{"above_the_menu", 180, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// All four inputs are queued before a single run: Return, a space, and clicks at x 100 and x 500
// on Start's row, outside the item's width. player starts at 1, so reading 0 proves the read of
// actor slot 0 actually overwrote it.
TEST_F(MenuTest, KeysAndClicksOffTheItemsStartNoGame) {
    runner.key(kReturn, 36);
    runner.key(' ', 49);
    runner.click(100, 215);
    runner.click(500, 215);
    runner.run_for(200000);
    EXPECT_EQ(runner.read(gg::screen), 1);
    EXPECT_EQ(runner.read(gg::inPlay), 0);
    uint32_t player = 1;
    ASSERT_EQ(game_read(&runner.state(), gg::actors, 0, &player), 0);
    EXPECT_EQ(player, 0u) << "no actors before a game";
}

// Rows 290 and 330 are clicked in turn. Each click must be counted as a panel request while the
// screen stays on the title, so two clicks give a count of 2.
TEST_F(MenuTest, ThePreferencesAndEditorItemsReachTheGamesOwnCommands) {
    runner.click(320, 290);
    runner.run_for(50000);
    runner.click(320, 330);
    runner.run_for(50000);
    ASSERT_TRUE(runner.ok()) << runner.failure();
    EXPECT_EQ(runner.panel_requests(), 2u);
    EXPECT_EQ(runner.read(gg::screen), 1);
}

// The frame taken before any pointer move is the unhovered reference. Hovering row 330 must make
// more than 20 pixels of item 3's band red while Start's band (y 199 to 229) stays free of red.
// Moving the pointer to (10, 10) must reset the index to -1 and restore item 3's band pixel for
// pixel.
TEST_F(MenuTest, TheHoverFollowsThePointerAndOnlyTheHoveredEditorItemIsRed) {
    const std::vector<uint8_t> before = runner.frame();
    const Rect hover{235, 314, 405, 344};
    runner.move_pointer(320, 330);
    runner.run_for(50000);
    TitleMenuHeader header;
    ASSERT_EQ(game_read_title_menu_header(&runner.state(), runner.read(gg::mainMenu), &header), 0);
    EXPECT_EQ(header.hoveredItem, 3);
    const std::vector<uint8_t> hovered = runner.frame();
    EXPECT_GT(red_pixels(hovered, hover), 20u);
    EXPECT_EQ(red_pixels(hovered, {235, 199, 405, 229}), 0u) << "other items never red";

    runner.move_pointer(10, 10);
    runner.run_for(50000);
    ASSERT_EQ(game_read_title_menu_header(&runner.state(), runner.read(gg::mainMenu), &header), 0);
    EXPECT_EQ(header.hoveredItem, -1);
    EXPECT_EQ(changed_pixels(before, runner.frame(), hover), 0u) << "the unhovered picture again";
}

// Any click leaves the Hall Of Fame, including one at (10, 10), far from every item.
TEST_F(MenuTest, TheHallOfFameLeavesForTheTitleOnAClick) {
    runner.click(320, 255);
    runner.run_for(50000);
    ASSERT_EQ(runner.read(gg::screen), 3);
    runner.click(10, 10);
    runner.run_for(50000);
    EXPECT_EQ(runner.read(gg::screen), 1);
}

// Pages are numbered 0 to 14. Each of the 15 clicks on Next must redraw some part of the area from
// (40, 30) to (600, 450), and the last click wraps back to page 0. Previous from page 0 wraps to
// page 14. The middle button at x 320, between Previous (258) and Next (380), returns to the
// title.
TEST_F(MenuTest, HelpPagesWrapBothWaysAndReturnToTheTitle) {
    runner.click(320, 365);
    runner.run_for(50000);
    ASSERT_EQ(runner.read(gg::screen), 5);
    EXPECT_EQ(runner.read(gg::pageCount), 15);
    std::vector<uint8_t> last = runner.frame();
    for (int16_t page = 0; page < 15; ++page) {
        EXPECT_EQ(runner.read(gg::page), page);
        runner.click(380, 426);  // Next
        runner.run_for(50000);
        const std::vector<uint8_t> now = runner.frame();
        EXPECT_GT(changed_pixels(last, now, {40, 30, 600, 450}), 0u) << "page " << page << " redrawn";
        last = now;
    }
    EXPECT_EQ(runner.read(gg::page), 0) << "Next wrapped to the first page";
    runner.click(258, 426);  // Previous
    runner.run_for(50000);
    EXPECT_EQ(runner.read(gg::page), 14) << "Previous wrapped to the last page";
    runner.click(320, 426);
    runner.run_for(50000);
    EXPECT_EQ(runner.read(gg::screen), 1);
}

// Row 405 is the Quit click. quit() must report a clean end, with the guest's program counter
// stopped at the main loop's return and gameRunning cleared.
TEST_F(MenuTest, QuitEndsTheMainLoopAtItsReturnWithGameRunningClear) {
    runner.click(320, 405);
    runner.run_for(50000);
    EXPECT_TRUE(runner.quit()) << runner.failure();
    EXPECT_EQ(runner.failure(), "");
    EXPECT_EQ(runner.control().pc, game_routines::kMainLoopReturn);
    EXPECT_EQ(runner.read(gg::gameRunning), 0);
}

}  // namespace
}  // namespace kit_game_test
