// HideCursor, ShowCursor and the menu bar height's low-memory accessors.
#include "toolbox/menus/cursor_menu_bar.h"

int classic_hide_cursor(ClassicWindowState* window, GuestState* state) {
    // Refused at -128, so the level stays within -128..0; from level 0 one call gives -1.
    if (window == nullptr || state == nullptr || window->cursorLevel <= kLowestCursorLevel) return 2;
    window->cursorLevel -= 1;
    return 0;
}

int classic_show_cursor(ClassicWindowState* window, GuestState* state) {
    // Refused once the level reaches 0, so the level never rises above 0: from -2, two calls reach
    // 0 and a third returns 2.
    if (window == nullptr || state == nullptr || window->cursorLevel >= 0) return 2;
    window->cursorLevel += 1;
    return 0;
}

int classic_get_menu_bar_height(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr) return 2;
    state->r[3] = window->menuBarHeight & 0xFFFFu;
    return 0;
}

int classic_set_menu_bar_height(ClassicWindowState* window, GuestState* state) {
    // r3 is compared unsigned, so a negative height such as 0xFFFFFFFF is refused too.
    if (window == nullptr || state == nullptr || state->r[3] > kMaxMenuBarHeight) return 2;
    window->menuBarHeight = state->r[3];
    return 0;
}
