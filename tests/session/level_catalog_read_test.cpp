// Reading the running game's catalog: the count, names, data and the user
// test, the level menu lookup, and catalogs that do not hold together.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/session/level_catalog_test_support.h"

namespace {

using namespace level_catalog_test;

// The ground's three game files read back as "Zub 1" to "Zub 3", with the data level_file(1 + i,
// 0, i).
TEST(LevelCatalogReadTest, ReadsTheGamesFiles) {
    CatalogGround ground;
    EXPECT_EQ(exploration_session_level_count(ground.get(), &ground.state()), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t name[32] = {};
        ASSERT_EQ(exploration_session_level_name(ground.get(), &ground.state(), i, name), 0) << i;
        EXPECT_EQ(text_of(name), "Zub " + std::to_string(i + 1));
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(exploration_session_level_data(ground.get(), &ground.state(), i, &bytes, &length), 0) << i;
        const std::vector<uint8_t> expected = level_file(1 + i, 0, static_cast<uint8_t>(i));
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), expected) << i;
        // The pointer lies in guest memory, at the file's block: no copy is made.
        EXPECT_GE(bytes, ground.memory.memory().data());
        EXPECT_LE(bytes + length, ground.memory.memory().data() + ground.memory.memory().size());
    }
}

// Any index at or past the count of 3 returns 2, including 0x80000000 and 0xFFFFFFFF, which must
// not wrap into range.
TEST(LevelCatalogReadTest, IndexesAtOrPastTheCountAreRefused) {
    CatalogGround ground;
    uint8_t name[32] = {0x55};
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    for (uint32_t index : {3u, 4u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(exploration_session_level_name(ground.get(), &ground.state(), index, name), 2)
            << hex(index);
        EXPECT_EQ(exploration_session_level_data(ground.get(), &ground.state(), index, &bytes, &length), 2)
            << hex(index);
    }
    // A refusal leaves the name buffer and the data pointer as they were.
    EXPECT_EQ(name[0], 0x55u);
    EXPECT_EQ(bytes, nullptr);
}

// Names come from the level menu's item text: a length byte of 32 is refused and 31 is accepted,
// so the 32-byte buffer holds the length byte plus 31 characters.
TEST(LevelCatalogReadTest, NameLongerThan31BytesIsRefused) {
    CatalogGround ground;
    MenuItem& item = ground.menu->items[1];
    item.text[0] = 32;
    std::memset(item.text + 1, 'x', 32);
    uint8_t name[32] = {};
    EXPECT_EQ(exploration_session_level_name(ground.get(), &ground.state(), 1, name), 2);
    item.text[0] = 31;
    ASSERT_EQ(exploration_session_level_name(ground.get(), &ground.state(), 1, name), 0);
    EXPECT_EQ(text_of(name), std::string(31, 'x'));
}

// With 2 items, file 2 has no item and is refused while file 1 still reads; with menu ID 5 the
// level menu is not found, and even file 0 is refused.
TEST(LevelCatalogReadTest, NamesNeedAMenuItemForTheFile) {
    CatalogGround ground;
    uint8_t name[32] = {};
    ground.menu->itemCount = 2;
    EXPECT_EQ(exploration_session_level_name(ground.get(), &ground.state(), 2, name), 2);
    EXPECT_EQ(exploration_session_level_name(ground.get(), &ground.state(), 1, name), 0);
    ground.session->menus.handles[0].menuID = 5;
    EXPECT_EQ(exploration_session_level_name(ground.get(), &ground.state(), 0, name), 2);
}

// Before any publish, no index counts as a user file, whatever its value; a null session also
// answers 0.
TEST(LevelCatalogReadTest, NoUserFilesBeforeThefirstPublish) {
    CatalogGround ground;
    for (uint32_t index : {0u, 1u, 3u, 30u, 0xFFFFFFFFu}) {
        EXPECT_EQ(exploration_session_level_is_user(ground.get(), index), 0u) << hex(index);
    }
    EXPECT_EQ(exploration_session_level_is_user(nullptr, 5), 0u);
}

// The count reader reports a null argument as 0; the name and data readers report it as 2.
TEST(LevelCatalogReadTest, NullArgumentsAnswerZeroOrTwo) {
    CatalogGround ground;
    uint8_t name[32] = {};
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(exploration_session_level_count(nullptr, &ground.state()), 0u);
    EXPECT_EQ(exploration_session_level_count(ground.get(), nullptr), 0u);
    EXPECT_EQ(exploration_session_level_name(nullptr, &ground.state(), 0, name), 2);
    EXPECT_EQ(exploration_session_level_name(ground.get(), nullptr, 0, name), 2);
    EXPECT_EQ(exploration_session_level_name(ground.get(), &ground.state(), 0, nullptr), 2);
    EXPECT_EQ(exploration_session_level_data(nullptr, &ground.state(), 0, &bytes, &length), 2);
    EXPECT_EQ(exploration_session_level_data(ground.get(), nullptr, 0, &bytes, &length), 2);
    EXPECT_EQ(exploration_session_level_data(ground.get(), &ground.state(), 0, nullptr, &length), 2);
    EXPECT_EQ(exploration_session_level_data(ground.get(), &ground.state(), 0, &bytes, nullptr), 2);
}

// ---- The level menu lookup ----

TEST(LevelMenuLookupTest, PrefersTheFirstInsertedMenuOfItsOwn) {
    // Slot 0 of the ground, an inserted menu 3 with its own model, wins over a later slot 5
    // holding another menu 3 and over the bar's menu 3.
    CatalogGround ground;
    MenuRuntime& menus = ground.session->menus;
    MenuModel barMenu{};
    menus.currentBar.menuCount = 3;
    menus.currentBar.menuIDs[2] = 3;
    menus.currentBar.menuModels[2] = &barMenu;
    MenuModel later{};
    menus.handles[5] = MenuHandleSlot{0x10030FE0u, 3, 1, &later};
    EXPECT_EQ(session_level_menu(ground.get()), ground.menu.get());

    // A slot with no model of its own is passed over for the next matching slot.
    menus.handles[0].ownModel = nullptr;  // no model of its own: the next slot
    EXPECT_EQ(session_level_menu(ground.get()), &later);
    // A handle of 0 marks the slot as free, so the lookup falls back to the current bar's entry
    // with ID 3.
    menus.handles[5].handle = 0;  // a free slot does not count
    EXPECT_EQ(session_level_menu(ground.get()), &barMenu) << "then the current bar's menu 3";
    // The bar's model is used as it stands: when it is null, the answer is null.
    menus.currentBar.menuModels[2] = nullptr;
    EXPECT_EQ(session_level_menu(ground.get()), nullptr) << "the bar's menu 3 without a model: none";
    // With no bar entry of ID 3, there is nothing left to try.
    menus.currentBar.menuIDs[2] = 4;
    EXPECT_EQ(session_level_menu(ground.get()), nullptr);
    EXPECT_EQ(session_level_menu(static_cast<const Exploration*>(nullptr)), nullptr);
}

// ---- Catalogs that do not hold together ----

struct DamageCase {
    const char* what;
    void (*damage)(CatalogGround&);
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.what;
}

class DamagedCatalogTest : public ::testing::TestWithParam<DamageCase> {};

// Each damage must make the catalog read as empty, refuse name and data for index 0, and refuse a
// publish with nothing changed and no first user level recorded.
TEST_P(DamagedCatalogTest, ReadsAsEmptyAndRefusesEverything) {
    const DamageCase& c = GetParam();
    CatalogGround ground;
    c.damage(ground);
    EXPECT_EQ(exploration_session_level_count(ground.get(), &ground.state()), 0u) << c.what;
    uint8_t name[32] = {};
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(exploration_session_level_name(ground.get(), &ground.state(), 0, name), 2) << c.what;
    EXPECT_EQ(exploration_session_level_data(ground.get(), &ground.state(), 0, &bytes, &length), 2) << c.what;

    const CatalogSnapshot before = CatalogSnapshot::of(ground);
    uint32_t index = 0;
    EXPECT_EQ(ground.publish("Mine", level_file(1), &index), 2) << c.what;
    EXPECT_EQ(before.differences(CatalogSnapshot::of(ground)), "") << c.what;
    EXPECT_EQ(ground.session->userLevelsRecorded, 0u) << c.what;
}

// Resolves the ground's original catalog handle in zone A and writes the 16-bit file count at
// block + 14.
void set_count(CatalogGround& ground, uint32_t count) {
    uint32_t block = 0;
    uint32_t size = 0;
    ASSERT_EQ(
        classic_heap_resolve(&ground.session->zoneA, &ground.state(), ground.catalogHandle, &block, &size),
        0);
    ground.memory.write16(block + 14, count);
}

// Count 65 is refused, while ACatalogOf64FilesIsStillRead accepts 64; count 4 asks for 16 + 4 × 4
// = 32 bytes from a block built for three files, which is 28 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedCatalogTest,
    ::testing::Values(DamageCase{"file count 65", [](CatalogGround& g) { set_count(g, 65); }},
                      DamageCase{"file count -1", [](CatalogGround& g) { set_count(g, 0xFFFF); }},
                      DamageCase{"block shorter than 16 + 4n", [](CatalogGround& g) { set_count(g, 4); }},
                      DamageCase{"block shorter than 16 bytes",
                                 [](CatalogGround& g) {
                                     // Points the catalog global at a fresh 15-byte zone A block,
                                     // one byte short of the 16-byte header.
                                     g.memory.write32(kCatalogGlobal, g.new_handle(&g.session->zoneA,
                                                                                   std::vector<uint8_t>(15)));
                                 }},
                      DamageCase{"handle in no zone",
                                 [](CatalogGround& g) { g.memory.write32(kCatalogGlobal, 0x10012344u); }},
                      DamageCase{"handle 0", [](CatalogGround& g) { g.memory.write32(kCatalogGlobal, 0); }},
                      DamageCase{"released handle", [](CatalogGround& g) {
                                     // Disposes of the catalog while the global still names its
                                     // handle.
                                     classic_dispose_handle(&g.session->zoneA, &g.state(), g.catalogHandle);
                                 }}));

// Replaces file 1's handle at block + 16 + 4 with one no zone owns: file 1's data is refused while
// file 0 still reads, so handles are checked one file at a time.
TEST(DamagedCatalogTest, AFileHandleInNoZoneGivesNoData) {
    CatalogGround ground;
    uint32_t block = 0;
    uint32_t size = 0;
    ASSERT_EQ(
        classic_heap_resolve(&ground.session->zoneA, &ground.state(), ground.catalogHandle, &block, &size),
        0);
    ground.memory.write32(block + 16 + 4, 0x10012344u);
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(exploration_session_level_data(ground.get(), &ground.state(), 1, &bytes, &length), 2);
    EXPECT_EQ(exploration_session_level_data(ground.get(), &ground.state(), 0, &bytes, &length), 0);
}

TEST(DamagedCatalogTest, ACatalogOf64FilesIsStillRead) {
    CatalogGround ground;
    // A zero-filled zone A block of 16 + 4 × 64 = 272 bytes becomes the catalog named by the
    // global.
    const uint32_t handle = ground.new_handle(&ground.session->zoneA, std::vector<uint8_t>(16 + 4 * 64));
    ground.memory.write32(kCatalogGlobal, handle);
    set_count(ground, 0);  // the old catalog, untouched by the new global
    uint32_t block = 0;
    uint32_t size = 0;
    ASSERT_EQ(classic_heap_resolve(&ground.session->zoneA, &ground.state(), handle, &block, &size), 0);
    // Writing 64 at block + 14 of the new block gives a count of 64, the largest count these tests
    // read back.
    ground.memory.write16(block + 14, 64);
    EXPECT_EQ(exploration_session_level_count(ground.get(), &ground.state()), 64u);
}

}  // namespace
