// The Menu Manager calls on a synthetic fork: bars, menu handles, GetMenu
// with InsertMenu, AppendMenu, item texts, enable and check marks, the bar
// release, DrawMenuBar, and a disposal that leaves nothing behind.
#include <gtest/gtest.h>

#include <memory>

#include "tests/kit/resource_fork_builder.h"
#include "tests/toolbox/memory/heap_test_support.h"
#include "toolbox/menus/menus.h"

namespace {

// Resource types are the 32-bit codes that fork_type makes from four-character names.
const uint32_t kMbar = fork_type("MBAR");
const uint32_t kMenu = fork_type("MENU");
constexpr uint32_t kText = 0x10020000u;  // a guest Str255 outside the zone
// One past the last guest byte. Strings placed at or just before it test reads and writes that
// would leave guest memory.
constexpr uint32_t kMemoryEnd = kGuestBase + kGuestSize;

// MBAR 128 names menus 128, 129 and 3, which all parse and match their IDs. MBAR 129 names menu
// 201, whose stored ID 999 differs from its resource ID. MBAR 130 names 404, which is absent. MENU
// 200 is reached only through GetMenu, and MENU 202 is four bytes that fail to parse. Menu 129's
// flags 0xFFFFFFFB clear only bit 2, so item 2, "Close", starts disabled.
ResourceFork menu_fork() {
    return ResourceForkBuilder()
        .add(kMbar, 128, mbar_bytes({128, 129, 3}))
        .add(kMbar, 129, mbar_bytes({128, 201}))
        .add(kMbar, 130, mbar_bytes({128, 404}))
        .add(kMenu, 128, menu_bytes(128, 0xFFFFFFFF, "\x14", {{"About"}}))
        .add(kMenu, 129, menu_bytes(129, 0xFFFFFFFB, "File", {{"Open", 0, 'O'}, {"Close"}, {"Quit", 0, 'Q'}}))
        .add(kMenu, 3, menu_bytes(3, 0x3, "Levels", {{"Level A"}}))
        .add(kMenu, 200, menu_bytes(200, 0x1, "Sub", {}))
        .add(kMenu, 201, menu_bytes(999, 0x1, "Mismatch", {}))
        .add(kMenu, 202, {0, 202, 1, 2})  // does not parse
        .build();
}

class MenuRuntimeTest : public ::testing::Test {
  protected:
    // The order matters: the zone must have come up, the fork is opened into res, and only then is
    // the runtime initialised.
    void SetUp() override {
        ASSERT_EQ(z.init_status, 0);
        ASSERT_EQ(classic_res_open(res.get(), fork.data(), fork.size(), 1), 0);
        classic_menu_runtime_init(menus.get());
    }
    // Disposal runs before the checks, and every test relies on it to return each guest block and
    // clear every handle and bar slot.
    void TearDown() override {
        classic_menu_runtime_dispose(menus.get(), z.zone.get(), &z.state());
        // Every guest handle the menus made is gone with them; host models are
        // checked by the leak sanitizer.
        EXPECT_EQ(live_blocks(*z.zone).size(), 0u);
        EXPECT_EQ(menus->currentBar.menuCount, 0u);
        for (const MenuHandleSlot& slot : menus->handles) EXPECT_EQ(slot.handle, 0u);
        for (const MenuBarSlot& slot : menus->bars) EXPECT_EQ(slot.handle, 0u);
    }

    // Status 0 is expected, and the new bar's handle is read from r3.
    uint32_t new_bar(int16_t id = 128) {
        EXPECT_EQ(classic_menu_new_bar(menus.get(), res.get(), z.zone.get(), &z.state(), id), 0);
        return z.r3();
    }
    void install_bar() { ASSERT_EQ(classic_menu_set_bar(menus.get(), new_bar()), 0); }
    uint32_t menu_handle(int16_t id) {
        // r3 is poisoned first, so a call that returned without writing r3 could not pass as a nil
        // or a stale handle.
        z.state().r[3] = 0xDEADBEEF;
        EXPECT_EQ(classic_menu_get_handle(menus.get(), z.zone.get(), &z.state(), id), 0);
        return z.r3();
    }
    uint32_t get_menu(int16_t id) {
        z.state().r[3] = 0xDEADBEEF;
        EXPECT_EQ(classic_menu_load_handle(menus.get(), res.get(), z.zone.get(), &z.state(), id), 0);
        return z.r3();
    }
    // Writes a length byte and then the characters to guest memory at the given address (kText by
    // default).
    void put_text(const std::string& text, uint32_t at = kText) {
        z.memory.write8(at, static_cast<uint32_t>(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            z.memory.write8(at + 1 + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
    }
    // Reads back the string at the given address using its length byte.
    std::string guest_text(uint32_t at = kText) {
        std::string text;
        for (uint32_t i = 0; i < z.memory.read8(at); ++i)
            text += static_cast<char>(z.memory.read8(at + 1 + i));
        return text;
    }
    // Returns the status rather than checking it, so refused texts can be tested. The text always
    // goes through kText.
    int append(uint32_t handle, const std::string& text) {
        put_text(text);
        return classic_menu_append_plain(menus.get(), &z.state(), handle, kText);
    }
    // Copies the item's text into kText and reads it back, with items numbered from 1.
    std::string item_text(uint32_t handle, uint16_t item) {
        EXPECT_EQ(classic_menu_get_item_text(menus.get(), &z.state(), handle, item, kText), 0);
        return guest_text();
    }

    ZoneFixture z;
    const ResourceFork fork = menu_fork();
    std::unique_ptr<ClassicResources> res = std::make_unique<ClassicResources>();
    std::unique_ptr<MenuRuntime> menus = std::make_unique<MenuRuntime>();
};

// A bar's guest handle is a 4-byte cleared block, and its parsed menus are kept host-side in the
// bar slot. Installing the bar deep-copies them into currentBar. Asking twice for the same menu ID
// gives the same handle, and an unknown ID gives 0.
TEST_F(MenuRuntimeTest, ABarBecomesCurrentAndGivesMenuHandles) {
    const uint32_t bar = new_bar();
    EXPECT_NE(bar, 0u);
    EXPECT_EQ(z.memory.read32(z.master(bar)), 0u);  // an opaque, cleared 4-byte block
    EXPECT_EQ(z.block_of(bar).size, 4u);
    EXPECT_EQ(menus->bars[0].model.menuCount, 3u);
    ASSERT_EQ(classic_menu_set_bar(menus.get(), bar), 0);
    EXPECT_EQ(menus->currentBar.menuCount, 3u);
    EXPECT_NE(menus->currentBar.menuModels[1], menus->bars[0].model.menuModels[1]);  // a deep copy

    const uint32_t file = menu_handle(129);
    EXPECT_NE(file, 0u);
    EXPECT_EQ(menu_handle(129), file);
    EXPECT_EQ(menu_handle(777), 0u);
    EXPECT_EQ(item_text(file, 3), "Quit");
    uint32_t count = 0;
    ASSERT_EQ(classic_menu_count_items(menus.get(), file, &count), 0);
    EXPECT_EQ(count, 3u);
}

// Each refusal returns status 2. Failed bars take no slot, so the eight later new_bar calls all
// succeed and the ninth finds the bars full. An installed bar must be a handle that new_bar
// returned, so 0 and an arbitrary address are refused.
TEST_F(MenuRuntimeTest, BarFailures) {
    EXPECT_EQ(classic_menu_new_bar(menus.get(), res.get(), z.zone.get(), &z.state(), 129),
              2);  // MENU ID mismatch
    EXPECT_EQ(classic_menu_new_bar(menus.get(), res.get(), z.zone.get(), &z.state(), 130),
              2);  // MENU missing
    EXPECT_EQ(classic_menu_new_bar(menus.get(), res.get(), z.zone.get(), &z.state(), 131),
              2);  // MBAR missing
    EXPECT_EQ(classic_menu_new_bar(menus.get(), nullptr, z.zone.get(), &z.state(), 128), 2);
    for (int i = 0; i < 8; ++i) new_bar();
    EXPECT_EQ(classic_menu_new_bar(menus.get(), res.get(), z.zone.get(), &z.state(), 128), 2);
    EXPECT_EQ(classic_menu_set_bar(menus.get(), 0), 2);
    EXPECT_EQ(classic_menu_set_bar(menus.get(), 0x10031234), 2);
}

// Once any menu handle has been handed out, the bar can no longer be replaced.
TEST_F(MenuRuntimeTest, SetMenuBarOnlyBeforeAnyMenuHandle) {
    const uint32_t bar = new_bar();
    ASSERT_EQ(classic_menu_set_bar(menus.get(), bar), 0);
    ASSERT_NE(menu_handle(128), 0u);
    EXPECT_EQ(classic_menu_set_bar(menus.get(), bar), 2);
}

// A handle from GetMenu blocks SetMenuBar just as a bar menu's handle does.
TEST_F(MenuRuntimeTest, SetMenuBarIsRefusedAfterGetMenuToo) {
    const uint32_t bar = new_bar();
    ASSERT_NE(get_menu(200), 0u);
    EXPECT_EQ(classic_menu_set_bar(menus.get(), bar), 2);
}

// A GetMenu handle is not found by ID until it is inserted. Inserting with 0 is refused and -1 is
// accepted, and inserting the same handle again also returns 0. A second GetMenu of the same ID
// gets a new handle, but inserting that one is refused.
TEST_F(MenuRuntimeTest, GetMenuIsFoundByIdOnlyOnceInserted) {
    install_bar();
    const uint32_t sub = get_menu(200);
    ASSERT_NE(sub, 0u);
    EXPECT_EQ(menu_handle(200), 0u);
    EXPECT_EQ(classic_menu_insert_submenu(menus.get(), sub, 0), 2);
    ASSERT_EQ(classic_menu_insert_submenu(menus.get(), sub, -1), 0);
    EXPECT_EQ(menu_handle(200), sub);
    EXPECT_EQ(classic_menu_insert_submenu(menus.get(), sub, -1), 0);  // the same slot again

    const uint32_t second = get_menu(200);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, sub);
    EXPECT_EQ(classic_menu_insert_submenu(menus.get(), second, -1), 2);
    // A bar menu's handle has no model of its own to insert.
    EXPECT_EQ(classic_menu_insert_submenu(menus.get(), menu_handle(129), -1), 2);
}

// Menu 300 is absent, 201 has a stored ID that differs from its resource ID, and 202 does not
// parse. Each returns nil and leaves no handle slot in use.
TEST_F(MenuRuntimeTest, GetMenuOfAMissingOrBadMenuIsNil) {
    for (int16_t id : {300, 201, 202}) {
        EXPECT_EQ(get_menu(id), 0u) << id;
    }
    for (const MenuHandleSlot& slot : menus->handles) EXPECT_EQ(slot.handle, 0u);
}

// GetMenu(3) takes handles[0] with one item. The appended text becomes item 2 and sets enable bit
// 2, which is 0x4.
TEST_F(MenuRuntimeTest, AppendMenuAndTheItemTextRoundTrip) {
    const uint32_t levels = get_menu(3);
    ASSERT_EQ(append(levels, "Level 1"), 0);
    EXPECT_EQ(menus->handles[0].ownModel->itemCount, 2u);
    EXPECT_EQ(menus->handles[0].ownModel->enableFlags & 0x4u, 0x4u);
    EXPECT_EQ(item_text(levels, 2), "Level 1");
    EXPECT_EQ(item_text(levels, 1), "Level A");

    // SetItem copies the text as it stands. Characters that AppendMenu refuses are kept here.
    put_text("Renamed \xA5 level; with (metacharacters)");
    ASSERT_EQ(classic_menu_set_item_text(menus.get(), &z.state(), levels, 2, kText), 0);
    // kText is cleared, so the read that follows proves the text was stored in the model and not
    // just left in guest memory.
    put_text("");
    EXPECT_EQ(item_text(levels, 2), "Renamed \xA5 level; with (metacharacters)");
    // Item numbers run from 1 to itemCount, so 3 and 0 are refused with status 2.
    EXPECT_EQ(classic_menu_get_item_text(menus.get(), &z.state(), levels, 3, kText), 2);
    EXPECT_EQ(classic_menu_get_item_text(menus.get(), &z.state(), levels, 0, kText), 2);
}

// Appending refuses an empty text, a leading '-', and any of ( ; ^ ! < / or a carriage return. The
// model keeps its one item.
TEST_F(MenuRuntimeTest, AppendMenuTakesPlainItemsOnly) {
    const uint32_t levels = get_menu(3);
    const char* refused[] = {"", "-", "-Level", "Level (1)", "a;b", "a^b", "a!b", "a<b", "a/b", "a\rb"};
    for (const char* text : refused) EXPECT_EQ(append(levels, text), 2) << text;
    EXPECT_EQ(menus->handles[0].ownModel->itemCount, 1u);
    // A string whose length byte is at kMemoryEnd is unreadable, and one whose 5 bytes of text run
    // past the end is refused too.
    EXPECT_EQ(classic_menu_append_plain(menus.get(), &z.state(), levels, kMemoryEnd), 2);
    z.memory.write8(kMemoryEnd - 2, 5);  // a length byte whose text runs past the end
    EXPECT_EQ(classic_menu_append_plain(menus.get(), &z.state(), levels, kMemoryEnd - 2), 2);
    // Handle 0 and an address that is not a menu handle are both refused.
    EXPECT_EQ(append(0, "x"), 2);
    EXPECT_EQ(append(0x10031230, "x"), 2);  // not a menu handle
}

// Items 2 to 30 are appended, giving 30. With the flags zeroed, item 31 sets only bit 31
// (0x80000000). Item 32 is refused because there is no enable bit left for it.
TEST_F(MenuRuntimeTest, AppendMenuStopsAt31Items) {
    const uint32_t levels = get_menu(3);
    for (int i = 2; i <= 30; ++i) ASSERT_EQ(append(levels, std::string("L") + std::to_string(i)), 0) << i;
    MenuModel* model = menus->handles[0].ownModel;
    model->enableFlags = 0;
    ASSERT_EQ(append(levels, "L31"), 0);
    EXPECT_EQ(model->enableFlags, 0x80000000u);
    EXPECT_EQ(append(levels, "L32"), 2);
    EXPECT_EQ(model->itemCount, 31u);
}

// Bit n enables item n, and bit 0 stands for the whole menu. Worked through: 0 gives 0x1, enabling
// item 3 gives 0x9, and disabling item 0 gives 0x8. Items past itemCount or past bit 31, and
// enable values other than 0 or 1, return 2.
TEST_F(MenuRuntimeTest, EnableDisableAndCheck) {
    install_bar();
    const uint32_t file = menu_handle(129);
    // The model looked up is the current bar's copy of menu 129, which is what the edits below
    // change.
    MenuModel* model = menu_for_handle(menus.get(), file);
    ASSERT_NE(model, nullptr);
    model->enableFlags = 0;
    ASSERT_EQ(classic_menu_set_item_enabled(menus.get(), file, 0, 1), 0);
    EXPECT_EQ(model->enableFlags, 0x1u);
    ASSERT_EQ(classic_menu_set_item_enabled(menus.get(), file, 3, 1), 0);
    EXPECT_EQ(model->enableFlags, 0x9u);
    ASSERT_EQ(classic_menu_set_item_enabled(menus.get(), file, 0, 0), 0);
    EXPECT_EQ(model->enableFlags, 0x8u);
    EXPECT_EQ(classic_menu_set_item_enabled(menus.get(), file, 4, 1), 2);  // past itemCount
    EXPECT_EQ(classic_menu_set_item_enabled(menus.get(), file, 32, 1), 2);
    EXPECT_EQ(classic_menu_set_item_enabled(menus.get(), file, 1, 2), 2);

    // Checking sets the item's mark to kMenuCheckMark, and unchecking sets it to 0. Item 0 and
    // items past the count return 2.
    ASSERT_EQ(classic_menu_check_item(menus.get(), file, 2, 1), 0);
    EXPECT_EQ(model->items[1].mark, kMenuCheckMark);
    ASSERT_EQ(classic_menu_check_item(menus.get(), file, 2, 0), 0);
    EXPECT_EQ(model->items[1].mark, 0);
    EXPECT_EQ(classic_menu_check_item(menus.get(), file, 0, 1), 2);
    EXPECT_EQ(classic_menu_check_item(menus.get(), file, 4, 1), 2);
    // The current bar's copy changes, the bar slot's own model does not.
    EXPECT_EQ(menus->bars[0].model.menuModels[1]->enableFlags, 0xFFFFFFFBu);
}

// "Open" needs 5 bytes, but only 3 remain at kMemoryEnd - 3. GetItem returns 1 there and writes
// nothing. SetItem returns 1 for a text whose 4 bytes run off the end, and 2 for a string at
// kMemoryEnd itself. Item 1 stays "Open" in every case.
TEST_F(MenuRuntimeTest, ItemTextsRefuseUnreachableGuestStrings) {
    install_bar();
    const uint32_t file = menu_handle(129);
    z.memory.write8(kMemoryEnd - 3, 0xEE);
    EXPECT_EQ(classic_menu_get_item_text(menus.get(), &z.state(), file, 1, kMemoryEnd - 3), 1);
    EXPECT_EQ(z.memory.read8(kMemoryEnd - 3), 0xEEu);  // nothing written
    z.memory.write8(kMemoryEnd - 2, 4);
    EXPECT_EQ(classic_menu_set_item_text(menus.get(), &z.state(), file, 1, kMemoryEnd - 2), 1);
    EXPECT_EQ(classic_menu_set_item_text(menus.get(), &z.state(), file, 1, kMemoryEnd), 2);
    EXPECT_EQ(item_text(file, 1), "Open");
}

// Only DRVR on menu 128 is accepted. The fork has no DRVR resources, so the Apple menu keeps its
// single "About" item. Any other type, any other menu, or appendResAllowed set to 0 returns 2.
TEST_F(MenuRuntimeTest, AppendResMenuOnlyForDeskAccessoriesOnTheAppleMenu) {
    install_bar();
    const uint32_t apple = menu_handle(128);
    const uint32_t file = menu_handle(129);
    EXPECT_EQ(classic_menu_append_resources(menus.get(), apple, fork_type("DRVR")), 0);
    EXPECT_EQ(menu_for_handle(menus.get(), apple)->itemCount, 1u);
    EXPECT_EQ(classic_menu_append_resources(menus.get(), apple, fork_type("FONT")), 2);
    EXPECT_EQ(classic_menu_append_resources(menus.get(), file, fork_type("DRVR")), 2);
    menus->appendResAllowed = 0;
    EXPECT_EQ(classic_menu_append_resources(menus.get(), apple, fork_type("DRVR")), 2);
}

// Releasing frees the bar's guest block and clears its slot, but currentBar is a separate copy, so
// the installed menus still work.
TEST_F(MenuRuntimeTest, ReleasingABarKeepsTheCurrentBar) {
    const uint32_t bar = new_bar();
    ASSERT_EQ(classic_menu_set_bar(menus.get(), bar), 0);
    ASSERT_EQ(classic_menu_release_bar(menus.get(), z.zone.get(), &z.state(), bar), 0);
    EXPECT_EQ(z.master(bar), 0u);
    EXPECT_EQ(menus->bars[0].handle, 0u);
    EXPECT_EQ(menus->currentBar.menuCount, 3u);
    EXPECT_EQ(item_text(menu_handle(129), 1), "Open");
    // The second release is not a bar's: it goes on to the Resource Manager, which does not know it either.
    EXPECT_EQ(classic_menu_release_bar(menus.get(), z.zone.get(), &z.state(), bar), 1);
    EXPECT_EQ(classic_res_release(res.get(), z.zone.get(), &z.state(), bar), 1);
    EXPECT_EQ(classic_menu_release_bar(menus.get(), z.zone.get(), &z.state(), 0), 2);
}

// Every GetMenu takes a new slot, even for the same ID, and slots run out after 64.
TEST_F(MenuRuntimeTest, The65thMenuHandleIsRefused) {
    for (int i = 0; i < 64; ++i) ASSERT_NE(get_menu(200), 0u) << i;
    EXPECT_EQ(classic_menu_load_handle(menus.get(), res.get(), z.zone.get(), &z.state(), 200), 2);
}

// Counts hook calls. The hook succeeds only when both the context and the runtime are non-null.
int g_draw_calls = 0;
int draw_ok(void* context, MenuRuntime* runtime) {
    ++g_draw_calls;
    return context != nullptr && runtime != nullptr ? 0 : 1;
}

// With no hook, or with a hook but a null drawHookContext, the call returns 2. With both set, the
// hook runs once and the call returns 0.
TEST_F(MenuRuntimeTest, DrawMenuBarNeedsTheHook) {
    EXPECT_EQ(classic_menu_draw_bar(menus.get()), 2);
    int context = 0;
    menus->drawHook = draw_ok;
    menus->drawHookContext = &context;
    g_draw_calls = 0;
    EXPECT_EQ(classic_menu_draw_bar(menus.get()), 0);
    EXPECT_EQ(g_draw_calls, 1);
    menus->drawHookContext = nullptr;
    EXPECT_EQ(classic_menu_draw_bar(menus.get()), 2);
}

// A bar, a second bar, a bar menu handle and an inserted GetMenu handle together hold more than
// three guest blocks. Disposal frees them all, clears drawHook, leaves appendResAllowed at 1, and
// forgets the GetMenu handle.
TEST_F(MenuRuntimeTest, DisposalFreesEverythingAndKeepsAppendResAllowed) {
    install_bar();
    new_bar();
    menu_handle(129);
    const uint32_t sub = get_menu(200);
    ASSERT_EQ(classic_menu_insert_submenu(menus.get(), sub, -1), 0);
    menus->drawHook = draw_ok;
    ASSERT_GT(live_blocks(*z.zone).size(), 3u);
    classic_menu_runtime_dispose(menus.get(), z.zone.get(), &z.state());
    EXPECT_EQ(menus->drawHook, nullptr);
    EXPECT_EQ(menus->appendResAllowed, 1);
    EXPECT_EQ(menu_for_handle(menus.get(), sub), nullptr);
    // TearDown disposes again (nothing left) and checks the zone is empty.
}

}  // namespace
