// The first bridge of the fallback chain: the game's Menu Manager calls on
// the session's menu runtime. A ReleaseResource that names no menu bar, and
// every stub not listed here, go on to the resource bridge.
#include <array>

#include "guest/core/import_call.h"
#include "session/dispatch/dispatch.h"
#include "session/dispatch/bridges.h"
#include "session/dispatch/stubs.h"

namespace {

namespace st = dispatch_stubs;

// Every service of the menu table sees the same four objects. zoneA is the zone that menu and bar
// handles are built in, and resources feeds the calls that load menus and bars from resource
// files.
struct MenuCall {
    MenuRuntime& menus;
    ClassicResources& resources;
    ClassicHeap& zoneA;
    GuestState& state;

    uint32_t r(int n) const { return state.r[n]; }
    // s16 takes the low halfword as signed, for menu and resource IDs: a register holding
    // 0x0000FF80 gives -128. u16 takes the same halfword unsigned, for item numbers, so 0x0000FFFF
    // gives 65535, not -1.
    int16_t s16(int n) const { return static_cast<int16_t>(state.r[n] & 0xFFFFu); }
    uint16_t u16(int n) const { return static_cast<uint16_t>(state.r[n] & 0xFFFFu); }
};

using MenuService = int (*)(const MenuCall& c);

struct MenuStub {
    uint32_t stub;
    MenuService service;
};

// The count replaces r3 only on success, so a failing lookup leaves the menu handle argument in
// r3.
int count_items(const MenuCall& c) {
    uint32_t count = 0;
    const int status = classic_menu_count_items(&c.menus, c.r(3), &count);
    if (status == 0) c.state.r[3] = count;
    return status;
}

// clang-format off
constexpr std::array<MenuStub, 13> kMenuStubs = {{
    {st::GetNewMBar,      [](const MenuCall& c) { return classic_menu_new_bar(&c.menus, &c.resources, &c.zoneA, &c.state, c.s16(3)); }},
    {st::SetMenuBar,      [](const MenuCall& c) { return classic_menu_set_bar(&c.menus, c.r(3)); }},
    {st::GetMenuHandle,   [](const MenuCall& c) { return classic_menu_get_handle(&c.menus, &c.zoneA, &c.state, c.s16(3)); }},
    {st::AppendResMenu,   [](const MenuCall& c) { return classic_menu_append_resources(&c.menus, c.r(3), c.r(4)); }},
    {st::GetMenu,         [](const MenuCall& c) { return classic_menu_load_handle(&c.menus, &c.resources, &c.zoneA, &c.state, c.s16(3)); }},
    {st::InsertMenu,      [](const MenuCall& c) { return classic_menu_insert_submenu(&c.menus, c.r(3), c.s16(4)); }},
    {st::AppendMenu,      [](const MenuCall& c) { return classic_menu_append_plain(&c.menus, &c.state, c.r(3), c.r(4)); }},
    {st::DisableItem,     [](const MenuCall& c) { return classic_menu_set_item_enabled(&c.menus, c.r(3), c.u16(4), 0); }},
    {st::EnableItem,      [](const MenuCall& c) { return classic_menu_set_item_enabled(&c.menus, c.r(3), c.u16(4), 1); }},
    {st::GetMenuItemText, [](const MenuCall& c) { return classic_menu_get_item_text(&c.menus, &c.state, c.r(3), c.u16(4), c.r(5)); }},
    {st::SetMenuItemText, [](const MenuCall& c) { return classic_menu_set_item_text(&c.menus, &c.state, c.r(3), c.u16(4), c.r(5)); }},
    {st::CheckItem,       [](const MenuCall& c) { return classic_menu_check_item(&c.menus, c.r(3), c.u16(4), c.r(5) != 0 ? 1 : 0); }},
    {st::CountMItems,     count_items},
}};
// clang-format on

const MenuStub* menu_stub(uint32_t stub) {
    // First match in table order wins.
    for (const MenuStub& entry : kMenuStubs)
        if (entry.stub == stub) return &entry;
    return nullptr;
}

// A zero handle never matches, not even an empty bar slot whose handle is 0. So is_bar(menus, 0)
// is false, and menu_bridge_keeps tests for 0 separately.
bool is_bar(const MenuRuntime& menus, uint32_t handle) {
    for (const MenuBarSlot& slot : menus.bars)
        if (slot.handle != 0 && slot.handle == handle) return true;
    return false;
}

}  // namespace

// Predicts the routing of mazzle_graph_bridge_menu for dispatch_select. DrawMenuBar is not in the
// table but is handled before the table lookup. A ReleaseResource of any handle other than 0 or a
// live bar is predicted to go on to the resource bridge.
bool menu_bridge_keeps(const MenuRuntime& menus, const GuestState& state, uint32_t stub) {
    if (stub == st::ReleaseResource) return state.r[3] == 0 || is_bar(menus, state.r[3]);
    return stub == st::DrawMenuBar || menu_stub(stub) != nullptr;
}

uint32_t mazzle_graph_bridge_menu(GuestState* state, uint32_t* pc, const VolumeNode* gameFolder,
                                  ClassicHeap* zoneA, ClassicResources* resources, MenuRuntime* menus) {
    if (state == nullptr || state->bytes == nullptr || pc == nullptr || gameFolder == nullptr ||
        zoneA == nullptr || resources == nullptr || menus == nullptr) {
        return 2;
    }
    const uint32_t stub = *pc;
    // ReleaseResource is first tried as a menu-bar release. Status 1 means the handle is not a
    // bar, and the whole call goes to the resource bridge, which stores the TOC word again before
    // serving it.
    if (stub == st::ReleaseResource) {
        if (ppc_store_caller_toc(state) != 0) return 1;
        const int status = classic_menu_release_bar(menus, zoneA, state, state->r[3]);
        // The forwarded call's status is returned unchanged, so a resource-bridge refusal here is
        // a 2 from that bridge, not from this one.
        if (status == 1) return mazzle_graph_bridge_resources(state, pc, gameFolder, zoneA, resources);
        if (status != 0) return 2;
        ppc_return_to_caller(state, pc);
        return 0;
    }
    if (stub == st::DrawMenuBar) {
        // Without a draw hook, DrawMenuBar is refused before the TOC word is touched.
        if (menus->drawHook == nullptr) return 2;
        if (ppc_store_caller_toc(state) != 0) return 1;
        // The hook receives its own context and the runtime, and any non-zero answer is reported
        // as 2.
        if (menus->drawHook(menus->drawHookContext, menus) != 0) return 2;
        ppc_return_to_caller(state, pc);
        return 0;
    }
    const MenuStub* entry = menu_stub(stub);
    // Unlisted stubs are forwarded before anything is stored, so the resource bridge starts from
    // untouched registers and memory.
    if (entry == nullptr) return mazzle_graph_bridge_resources(state, pc, gameFolder, zoneA, resources);
    if (ppc_store_caller_toc(state) != 0) return 1;
    // Every service failure is reported as 2 whatever status it gave, and pc stays at the stub.
    if (entry->service(MenuCall{*menus, *resources, *zoneA, *state}) != 0) return 2;
    ppc_return_to_caller(state, pc);
    return 0;
}
