// Public interface of the Menu Manager (MenuRuntime).
//
// Nothing is ever shown: menus exist only as host-side models that the game
// and the session query. The guest sees bars and menus as opaque handles
// (4-byte cleared blocks in the zone it is given). Parsed menus are host
// allocations owned by the runtime and freed by classic_menu_runtime_dispose.
//
// Statuses: 0 serviced, 1 guest memory fault (or "not a bar" for the bar
// release), 2 refused.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/memory/heap.h"
#include "toolbox/resources/resources.h"

inline constexpr uint32_t kMenuMaxItems = 64;
inline constexpr uint32_t kMenuMaxAppendedItems = 31;  // the enable flags cover items 1..31
inline constexpr uint32_t kMenuBarMaxMenus = 64;
inline constexpr uint32_t kMenuBarSlots = 8;
inline constexpr uint32_t kMenuHandleSlots = 64;
inline constexpr uint8_t kMenuCheckMark = 0x12;

struct MenuItem {
    uint8_t text[256];  // Str255: length byte, then Mac Roman characters
    uint8_t icon;
    uint8_t keyEquivalent;
    uint8_t mark;  // kMenuCheckMark when checked
    uint8_t style;
};

// A parsed 'MENU'. Item n of the Toolbox is items[n - 1].
struct MenuModel {
    int16_t menuID;
    uint32_t enableFlags;  // bit 0 the whole menu, bit n item n
    uint8_t title[256];    // Str255
    uint32_t itemCount;
    MenuItem items[kMenuMaxItems];
};

// A parsed 'MBAR' with its menus. menuModels below menuCount are owned and set.
struct MenuBarModel {
    uint32_t menuCount;
    int16_t menuIDs[kMenuBarMaxMenus];
    MenuModel* menuModels[kMenuBarMaxMenus];
};

struct MenuBarSlot {
    uint32_t handle;  // guest handle of the bar; 0 when the slot is free
    MenuBarModel model;
};

struct MenuHandleSlot {
    uint32_t handle;  // guest handle of the menu; 0 when the slot is free
    int16_t menuID;
    uint8_t inserted;     // 1 once InsertMenu made it a hierarchical menu
    MenuModel* ownModel;  // loaded by GetMenu (owned); null for a menu of the current bar
};

struct MenuRuntime;
// DrawMenuBar's host hook: 0 = done.
using MenuDrawHook = int (*)(void* context, MenuRuntime* runtime);

struct MenuRuntime {
    MenuBarSlot bars[kMenuBarSlots];
    MenuBarModel currentBar;  // deep copy of the bar installed by SetMenuBar
    MenuHandleSlot handles[kMenuHandleSlots];
    uint8_t appendResAllowed;  // AppendResMenu is accepted
    MenuDrawHook drawHook;
    void* drawHookContext;
};

// Zeroes the runtime and allows AppendResMenu, as the session creates it.
void classic_menu_runtime_init(MenuRuntime* runtime);

// ---- Building blocks ----

// 'MBAR': 0 with *count and ids[0..count), 1 not parsed (or an argument missing).
int classic_mbar_parse(const uint8_t* bytes, uint32_t length, uint32_t* count, int16_t* ids);
// 'MENU': 0 with *out filled (zeroed first), 1 not parsed.
int classic_menu_parse(const uint8_t* bytes, uint32_t length, MenuModel* out);
// Finds 'MENU' menu_id along the chain and parses it: 0, 1 missing or not parsed.
int classic_menu_model_load(const ClassicResources* resources, int16_t menu_id, MenuModel* out);
// Builds a bar model from 'MBAR' mbar_id and its menus into an empty *out:
// 0, or 1 with nothing allocated.
int classic_menu_model_build(const ClassicResources* resources, int16_t mbar_id, MenuBarModel* out);
// Frees the menus of a bar model and zeroes it.
void classic_menu_model_free(MenuBarModel* model);
// The menu a handle names: its own model, else the current bar's menu with
// the slot's ID; null when none.
MenuModel* menu_for_handle(MenuRuntime* runtime, uint32_t handle);

// ---- Toolbox calls ----

// GetNewMBar: r3 = the new bar handle.
int classic_menu_new_bar(MenuRuntime* runtime, const ClassicResources* resources, ClassicHeap* zone,
                         GuestState* state, int16_t mbar_id);
// SetMenuBar: installs a deep copy of the bar; refused while any menu handle exists.
int classic_menu_set_bar(MenuRuntime* runtime, uint32_t bar_handle);
// GetMenuHandle: r3 = the menu handle, or 0 when the ID is not in the current bar.
int classic_menu_get_handle(MenuRuntime* runtime, ClassicHeap* zone, GuestState* state, int16_t menu_id);
// GetMenu: r3 = a new menu handle with its own model, or 0 when 'MENU' is missing or bad.
int classic_menu_load_handle(MenuRuntime* runtime, const ClassicResources* resources, ClassicHeap* zone,
                             GuestState* state, int16_t menu_id);
// InsertMenu: only beforeID -1 (hierarchical) for a GetMenu handle.
int classic_menu_insert_submenu(MenuRuntime* runtime, uint32_t handle, int16_t before_id);
// AppendResMenu: accepted (adds nothing) only for 'DRVR' on the bar's menu 128.
int classic_menu_append_resources(MenuRuntime* runtime, uint32_t handle, uint32_t type);
// AppendMenu of one plain item (no metacharacters) from the guest Str255 at text_address.
int classic_menu_append_plain(MenuRuntime* runtime, GuestState* state, uint32_t handle,
                              uint32_t text_address);
// EnableItem (enable 1) and DisableItem (enable 0); item 0 is the whole menu.
int classic_menu_set_item_enabled(MenuRuntime* runtime, uint32_t handle, uint16_t item, int enable);
// CheckItem: mark 0x12 (checked 1) or 0 (checked 0).
int classic_menu_check_item(MenuRuntime* runtime, uint32_t handle, uint16_t item, int checked);
// GetMenuItemText into the guest Str255 at destination (1: does not fit, nothing written).
int classic_menu_get_item_text(MenuRuntime* runtime, GuestState* state, uint32_t handle, uint16_t item,
                               uint32_t destination);
// SetMenuItemText from the guest Str255 at source.
int classic_menu_set_item_text(MenuRuntime* runtime, GuestState* state, uint32_t handle, uint16_t item,
                               uint32_t source);
// CountMItems: *out = itemCount.
int classic_menu_count_items(MenuRuntime* runtime, uint32_t handle, uint32_t* out);
// ReleaseResource of a bar handle: 1 when no bar has the handle (a plain resource then).
int classic_menu_release_bar(MenuRuntime* runtime, ClassicHeap* zone, GuestState* state, uint32_t handle);
// DrawMenuBar: calls the host hook; 2 when none is installed or it fails.
int classic_menu_draw_bar(MenuRuntime* runtime);
// Session end: disposes every handle (when zone and state are given), frees
// every model and clears the draw hook. appendResAllowed stays.
void classic_menu_runtime_dispose(MenuRuntime* runtime, ClassicHeap* zone, GuestState* state);
