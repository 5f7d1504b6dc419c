// The cursor level and the menu bar height: two small counters of the window
// state. Nothing is drawn.
#pragma once

#include "guest/core/guest_state.h"
#include "toolbox/windows/window_state.h"

inline constexpr int32_t kLowestCursorLevel = -128;
inline constexpr uint32_t kMaxMenuBarHeight = 64;

// HideCursor: the level goes down by 1, never below -128 (there: 2).
int classic_hide_cursor(ClassicWindowState* window, GuestState* state);
// ShowCursor: the level goes up by 1, never above 0 (there: 2).
int classic_show_cursor(ClassicWindowState* window, GuestState* state);
// LMGetMBarHeight: r3 = the height's low 16 bits.
int classic_get_menu_bar_height(ClassicWindowState* window, GuestState* state);
// LMSetMBarHeight(r3): at most 64, taken unsigned; else 2.
int classic_set_menu_bar_height(ClassicWindowState* window, GuestState* state);
