// The cursor level and the menu bar height.
#include "toolbox/menus/cursor_menu_bar.h"

#include <gtest/gtest.h>

#include "tests/kit/guest_memory_fixture.h"

namespace {

// Three hides bring the level to -3. Three shows return it to 0, and any further show gets status
// 2 without raising the level. A hide at -127 reaches -128, and a hide past that gets status 2.
TEST(CursorLevel, ShowNeverPassesVisibleAndHideStopsAtMinus128) {
    GuestMemoryFixture memory;
    ClassicWindowState window{};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, classic_hide_cursor(&window, &memory.state()));
    EXPECT_EQ(-3, window.cursorLevel);
    const int expected[7] = {0, 0, 0, 2, 2, 2, 2};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], classic_show_cursor(&window, &memory.state())) << i;
    EXPECT_EQ(0, window.cursorLevel);

    window.cursorLevel = -127;
    EXPECT_EQ(0, classic_hide_cursor(&window, &memory.state()));
    EXPECT_EQ(-128, window.cursorLevel);
    EXPECT_EQ(2, classic_hide_cursor(&window, &memory.state()));
    EXPECT_EQ(-128, window.cursorLevel);
}

TEST(MenuBarHeight, SetAcceptsUpTo64AndGetAnswersIt) {
    GuestMemoryFixture memory;
    ClassicWindowState window{};
    window.menuBarHeight = kMenuBarHeight;
    GuestState& s = memory.state();
    struct Case {
        uint32_t value;
        int status;
        uint32_t height_after;
    };
    // Each case gives the requested value, the set status, and the height read back afterwards. 65
    // and 0xFFFFFFFF are refused and leave 20, while 0 and 64 are accepted as the bounds.
    const Case cases[] = {{65, 2, 20}, {0xFFFFFFFFu, 2, 20}, {0, 0, 0}, {64, 0, 64}, {20, 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        s.r[3] = c.value;
        EXPECT_EQ(c.status, classic_set_menu_bar_height(&window, &s));
        // The sentinel proves that the get call writes r3.
        s.r[3] = 0xDEADBEEFu;
        ASSERT_EQ(0, classic_get_menu_bar_height(&window, &s));
        EXPECT_EQ(c.height_after, s.r[3]);
    }
    // 0x12340014 masked to the low 16 bits is 0x14, which is 20.
    window.menuBarHeight = 0x12340014u;  // only the low 16 bits are the height
    ASSERT_EQ(0, classic_get_menu_bar_height(&window, &s));
    EXPECT_EQ(0x14u, s.r[3]);
}

}  // namespace
