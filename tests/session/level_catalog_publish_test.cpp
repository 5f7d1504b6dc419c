// Publishing level files into the running game's catalog: append, replace,
// the game's own files, the 31-file limit, the file checks and a nearly full
// zone B. Every refusal leaves what the game sees exactly as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/session/level_catalog_test_support.h"

namespace {

using namespace level_catalog_test;

// ---- The name and file checks ----

struct FileCase {
    // One case of the name and file checks; status is the expected return, 0 when the file is
    // taken and 2 when it is refused.
    const char* what;
    std::vector<uint8_t> name;  // Pascal string
    std::vector<uint8_t> data;
    int status;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.what;
}

// Writes the level count big-endian into bytes 4 and 5, keeping only its low 16 bits; 99 becomes
// 00 63.
std::vector<uint8_t> with_count(std::vector<uint8_t> data, uint32_t levels) {
    data[4] = static_cast<uint8_t>(levels >> 8);
    data[5] = static_cast<uint8_t>(levels);
    return data;
}

// A file of length bytes, all 0x33, with only the count bytes set, so the checks see nothing but
// length and count.
std::vector<uint8_t> sized(uint32_t length, uint32_t levels) {
    std::vector<uint8_t> data(length, 0x33);
    return with_count(data, levels);
}

// Prepends the length byte to arbitrary bytes, so names holding a zero byte or high bytes can
// still be built as Pascal strings.
std::vector<uint8_t> raw_name(std::vector<uint8_t> text) {
    text.insert(text.begin(), static_cast<uint8_t>(text.size()));
    return text;
}

class PublishFileCheckTest : public ::testing::TestWithParam<FileCase> {};

// Publishes into the three-file ground and checks that the registers come back as they were,
// whether the file is taken or refused.
TEST_P(PublishFileCheckTest, AcceptsOrRefusesWithNothingChanged) {
    const FileCase& c = GetParam();
    CatalogGround ground;
    const CatalogSnapshot before = CatalogSnapshot::of(ground);
    // 0xFFFF is a sentinel: a refusal must leave it, and an acceptance must replace it with 3.
    uint32_t index = 0xFFFF;
    const int status = exploration_session_publish_level(ground.get(), &ground.state(), c.name.data(),
                                                         c.data.data(), c.data.size(), &index);
    EXPECT_EQ(status, c.status) << c.what;
    const CatalogSnapshot after = CatalogSnapshot::of(ground);
    EXPECT_TRUE(same_registers(before.registers, after.registers)) << c.what;
    if (c.status == 0) {
        // The three game files take indexes 0 to 2, so a new name appends at 3 and the count
        // becomes 4.
        EXPECT_EQ(index, 3u) << c.what;
        EXPECT_EQ(exploration_session_level_count(ground.get(), &ground.state()), 4u) << c.what;
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(exploration_session_level_data(ground.get(), &ground.state(), 3, &bytes, &length), 0);
        // The bytes read back must equal the whole input, including bytes past the counted levels.
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), c.data)
            << c.what << ": the whole file travels";
    } else {
        EXPECT_EQ(index, 0xFFFFu) << c.what;
        // A refusal must leave every part of the catalog snapshot as it was.
        EXPECT_EQ(before.differences(after), "") << c.what;
    }
}

// Names of 1 to 31 bytes pass, high bytes included; 0 or 32 bytes, '/', ':' or a zero byte are
// refused. The accepted lengths 348, 648 and 60,048 are each 48 plus a multiple of 300, while 347,
// 349, 647 and 60,348 are refused, as are counts 0 and 100 and 3 levels in 648 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, PublishFileCheckTest,
    ::testing::Values(FileCase{"31-byte name", pascal(std::string(31, 'n')), level_file(1), 0},
                      FileCase{"32-byte name", pascal(std::string(32, 'n')), level_file(1), 2},
                      FileCase{"empty name", pascal(""), level_file(1), 2},
                      FileCase{"name with '/'", pascal("a/b"), level_file(1), 2},
                      FileCase{"name with ':'", pascal("a:b"), level_file(1), 2},
                      FileCase{"name with a zero byte", raw_name({'a', 0, 'b'}), level_file(1), 2},
                      FileCase{"Mac Roman name bytes", raw_name({0x8A, 0xA5, ' ', 'Z'}), level_file(1), 0},
                      FileCase{"347 bytes", pascal("Mine"), sized(347, 1), 2},
                      FileCase{"348 bytes, 1 level", pascal("Mine"), sized(348, 1), 0},
                      FileCase{"349 bytes", pascal("Mine"), sized(349, 1), 2},
                      FileCase{"648 bytes, 1 level: the extra record travels along", pascal("Mine"),
                               sized(648, 1), 0},
                      FileCase{"648 bytes, 3 levels", pascal("Mine"), sized(648, 3), 2},
                      FileCase{"60,048 bytes, 99 levels", pascal("Mine"), sized(60048, 99), 0},
                      FileCase{"60,348 bytes", pascal("Mine"), sized(60348, 99), 2},
                      FileCase{"60,048 bytes, 1 level", pascal("Mine"), sized(60048, 1), 0},
                      FileCase{"647 bytes, 1 level", pascal("Mine"), sized(647, 1), 2},
                      FileCase{"level count 0", pascal("Mine"), with_count(level_file(1), 0), 2},
                      FileCase{"level count 100", pascal("Mine"), sized(60048, 100), 2}));

// Each of the five pointers, when it alone is null, makes the call return 2.
TEST(PublishTest, NullArgumentsAreRefused) {
    CatalogGround ground;
    const std::vector<uint8_t> name = pascal("Mine");
    const std::vector<uint8_t> data = level_file(1);
    uint32_t index = 0;
    EXPECT_EQ(
        exploration_session_publish_level(nullptr, &ground.state(), name.data(), data.data(), 348, &index),
        2);
    EXPECT_EQ(exploration_session_publish_level(ground.get(), nullptr, name.data(), data.data(), 348, &index),
              2);
    EXPECT_EQ(
        exploration_session_publish_level(ground.get(), &ground.state(), nullptr, data.data(), 348, &index),
        2);
    EXPECT_EQ(
        exploration_session_publish_level(ground.get(), &ground.state(), name.data(), nullptr, 348, &index),
        2);
    EXPECT_EQ(exploration_session_publish_level(ground.get(), &ground.state(), name.data(), data.data(), 348,
                                                nullptr),
              2);
    EXPECT_EQ(ground.session->userLevelsRecorded, 0u) << "no catalog was looked at";
}

// ---- Append and replace ----

TEST(PublishTest, AppendRebuildsCatalogPlayedTableAndMenu) {
    // Appending "Mine" with 2 levels gives a total of 1 + 2 + 3 + 2 = 8 and a catalog of 16 + 4 ×
    // 4 = 32 bytes in a new zone B block.
    CatalogGround ground;  // 3 files of 1, 2 and 3 levels
    const uint32_t oldCatalog = ground.catalogHandle;
    const uint32_t oldPlayed = ground.playedTable;
    // Keeps the first 12 bytes of the old catalog block; the total at offset 12 and the count at
    // 14 are expected to change.
    const std::vector<uint8_t> before_header(
        ground.memory.memory().begin() + (ground.catalog().block - kGuestBase),
        ground.memory.memory().begin() + (ground.catalog().block - kGuestBase) + 12);
    uint32_t index = 0;
    ASSERT_EQ(ground.publish("Mine", level_file(2, 0, 0x40), &index), 0);

    EXPECT_EQ(index, 3u);
    // firstUserLevel is recorded as the count before the append, 3, and userLevelsRecorded marks
    // that it has been recorded.
    EXPECT_EQ(ground.session->firstUserLevel, 3u);
    EXPECT_EQ(ground.session->userLevelsRecorded, 1u);
    const LevelCatalogView catalog = ground.catalog();
    EXPECT_EQ(catalog.count, 4u);
    EXPECT_EQ(catalog.size, 32u) << "one slot longer";
    EXPECT_EQ(ground.total(), 8u);
    EXPECT_NE(catalog.handle, oldCatalog);
    uint32_t block = 0;
    uint32_t size = 0;
    // The new catalog handle must resolve in zone B.
    EXPECT_EQ(session_handle_owner(ground.get(), &ground.state(), catalog.handle, &block, &size),
              &ground.session->zoneB);
    // The game's header and the first three handles are copied unchanged.
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ground.memory.read8(catalog.block + i), before_header[i]);
    // The game's three files stay where they are, in zone C; only the catalog and the played table
    // are rebuilt.
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t b = 0;
        uint32_t s = 0;
        EXPECT_EQ(session_handle_owner(ground.get(), &ground.state(), ground.file_handle(i), &b, &s),
                  &ground.session->zoneC);
    }
    // A new played table, every flag cleared; the old blocks released.
    const uint32_t played = ground.memory.read32(kPlayedGlobal);
    EXPECT_NE(played, oldPlayed);
    EXPECT_EQ(session_pointer_owner(ground.get(), played), &ground.session->zoneB);
    // One 2-byte flag for each level of the new total, 8 in all.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ground.memory.read16(played + 2 * i), 0u) << "flag " << i;
    // After the rebuild, the old played table and the old catalog resolve in no zone.
    EXPECT_EQ(session_pointer_owner(ground.get(), oldPlayed), nullptr);
    EXPECT_EQ(session_handle_owner(ground.get(), &ground.state(), oldCatalog, &block, &size), nullptr);
    // The menu item names the file; nothing else of it is kept; enable flags stay.
    EXPECT_EQ(ground.menu->itemCount, 4u);
    EXPECT_EQ(text_of(ground.menu->items[3].text), "Mine");
    EXPECT_EQ(ground.menu->items[3].mark, 0u);
    EXPECT_EQ(ground.menu->enableFlags, 0x80000005u);
    uint8_t name[32] = {};
    // The name reader must return the published name for index 3.
    ASSERT_EQ(exploration_session_level_name(ground.get(), &ground.state(), 3, name), 0);
    EXPECT_EQ(text_of(name), "Mine");
    // Only indexes from firstUserLevel, 3, onward count as user files.
    EXPECT_EQ(exploration_session_level_is_user(ground.get(), 2), 0u);
    EXPECT_EQ(exploration_session_level_is_user(ground.get(), 3), 1u);
}

// Mine (2 levels) and Other (1) on top of 1 + 2 + 3 make a total of 9; replacing Mine with 5
// levels gives 9 − 2 + 5 = 12.
TEST(PublishTest, ReplacingAUserFileKeepsItsIndexAndAdjustsTheTotal) {
    CatalogGround ground;
    uint32_t index = 0;
    ASSERT_EQ(ground.publish("Mine", level_file(2), &index), 0);
    ASSERT_EQ(ground.publish("Other", level_file(1), &index), 0);
    const uint32_t firstFile = ground.file_handle(3);
    ASSERT_EQ(ground.total(), 9u);

    ASSERT_EQ(ground.publish("Mine", level_file(5, 0, 0x77), &index), 0);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(ground.catalog().count, 5u);
    // 36 = 16 + 4 × 5, the same as before the replace, since no slot is added.
    EXPECT_EQ(ground.catalog().size, 36u) << "a replace keeps the catalog's length";
    EXPECT_EQ(ground.total(), 12u);
    EXPECT_EQ(ground.menu->itemCount, 5u);
    // The replacement gets a new handle, and the old one resolves in no zone afterwards.
    EXPECT_NE(ground.file_handle(3), firstFile);
    uint32_t block = 0;
    uint32_t size = 0;
    EXPECT_EQ(session_handle_owner(ground.get(), &ground.state(), firstFile, &block, &size), nullptr)
        << "the replaced file is released";
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(exploration_session_level_data(ground.get(), &ground.state(), 3, &bytes, &length), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), level_file(5, 0, 0x77));
    // A later publish does not move firstUserLevel from 3.
    EXPECT_EQ(ground.session->firstUserLevel, 3u) << "recorded once";
}

// A user file whose block is not in zone B goes back to the zone that holds it.
TEST(PublishTest, AReplacedFileIsReleasedInItsOwnZone) {
    CatalogGround ground;
    uint32_t index = 0;
    ASSERT_EQ(ground.publish("Mine", level_file(1), &index), 0);
    // Makes a handle in zone C and puts it in catalog slot 3, at block + 16 + 4 × 3, in place of
    // the published file's handle.
    const uint32_t inZoneC = ground.new_handle(&ground.session->zoneC, level_file(1, 0, 0x21));
    ground.memory.write32(ground.catalog().block + 16 + 4 * 3, inZoneC);

    ASSERT_EQ(ground.publish("Mine", level_file(2), &index), 0);
    EXPECT_EQ(index, 3u);
    uint32_t block = 0;
    uint32_t size = 0;
    // A non-zero status when resolving in zone C shows the handle was disposed there, not only
    // looked for in zone B.
    EXPECT_NE(classic_heap_resolve(&ground.session->zoneC, &ground.state(), inZoneC, &block, &size), 0)
        << "released in zone C";
}

TEST(PublishTest, TheSameNameTwiceLeavesOneFile) {
    CatalogGround ground;
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_EQ(ground.publish("Twice", level_file(1), &first), 0);
    // Counts zone B's live blocks after the first publish, when zone B holds one file, the catalog
    // and the played table.
    const uint32_t zoneBLive = live_blocks(ground.session->zoneB);
    ASSERT_EQ(ground.publish("Twice", level_file(1), &second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ground.catalog().count, 4u);
    // The replace makes a new file, catalog and table and disposes of the three old ones, so the
    // count stays the same.
    EXPECT_EQ(live_blocks(ground.session->zoneB), zoneBLive) << "old file, catalog and table all released";
}

// Names match only when the length and every byte are equal: "mine" and "Min" each append a new
// file.
TEST(PublishTest, NamesAreComparedExactly) {
    CatalogGround ground;
    uint32_t index = 0;
    ASSERT_EQ(ground.publish("Mine", level_file(1), &index), 0);
    ASSERT_EQ(ground.publish("mine", level_file(1), &index), 0);
    EXPECT_EQ(index, 4u) << "case matters";
    ASSERT_EQ(ground.publish("Min", level_file(1), &index), 0);
    EXPECT_EQ(index, 5u) << "a prefix is another name";
}

// ---- Refusals that depend on the catalog ----

TEST(PublishTest, TheGamesOwnFilesAreNeverReplaced) {
    // Using a game file's name is refused with 2, and nothing the game sees changes.
    CatalogGround ground;
    const CatalogSnapshot before = CatalogSnapshot::of(ground);
    uint32_t index = 0;
    EXPECT_EQ(ground.publish("Zub 2", level_file(1), &index), 2);
    EXPECT_EQ(before.differences(CatalogSnapshot::of(ground)), "");
    // Even so, this refusal records the first user level as 3; the menu refusals in
    // PublishMenuTest do not.
    EXPECT_EQ(ground.session->userLevelsRecorded, 1u);
    EXPECT_EQ(ground.session->firstUserLevel, 3u);
    // Later, once user files exist, the game's files stay protected.
    ASSERT_EQ(ground.publish("Mine", level_file(1), &index), 0);
    EXPECT_EQ(ground.publish("Zub 1", level_file(1), &index), 2);
    EXPECT_EQ(ground.publish("Zub 3", level_file(1), &index), 2);
}

// Twenty game files plus eleven user files fill the 31 slots; user i gets 1 + i % 2 levels and
// index 20 + i.
TEST(PublishTest, ThirtyOneFilesRefuseANewNameButReplaceAUserFile) {
    CatalogGround ground(game_files(20));
    uint32_t index = 0;
    for (uint32_t i = 0; i < 11; ++i) {
        ASSERT_EQ(ground.publish("User " + std::to_string(i), level_file(1 + i % 2), &index), 0) << i;
        ASSERT_EQ(index, 20 + i);
    }
    ASSERT_EQ(ground.catalog().count, 31u);
    const uint32_t total = ground.total();

    const CatalogSnapshot before = CatalogSnapshot::of(ground);
    // A new name at 31 files returns 3, a status distinct from the 2 of the other refusals, and
    // changes nothing.
    EXPECT_EQ(ground.publish("User 11", level_file(1), &index), 3);
    EXPECT_EQ(before.differences(CatalogSnapshot::of(ground)), "");

    // User 5 had 1 + 5 % 2 = 2 levels; replacing it with 4 raises the total by 2 and keeps slot 25
    // and the count of 31.
    ASSERT_EQ(ground.publish("User 5", level_file(4), &index), 0);  // had 2 levels
    EXPECT_EQ(index, 25u);
    EXPECT_EQ(ground.catalog().count, 31u);
    EXPECT_EQ(ground.total(), total - 2 + 4);
    EXPECT_EQ(ground.session->firstUserLevel, 20u);
}

TEST(PublishTest, AFailingFirstPublishStillRecordsTheFirstUserLevel) {
    CatalogGround ground(game_files(20));
    // Sets the total, the 16-bit value at catalog block + 12, to 32,767, so a one-level append
    // would reach 32,768.
    ground.memory.write16(ground.catalog().block + 12, 32767);
    const CatalogSnapshot before = CatalogSnapshot::of(ground);
    uint32_t index = 0;
    EXPECT_EQ(ground.publish("Mine", level_file(1), &index), 2) << "the total would reach 32,768";
    EXPECT_EQ(before.differences(CatalogSnapshot::of(ground)), "");
    // The refusal still records firstUserLevel as 20, the count at that moment, so index 19 is a
    // game file and index 20 a user file.
    EXPECT_EQ(ground.session->userLevelsRecorded, 1u);
    EXPECT_EQ(ground.session->firstUserLevel, 20u);
    EXPECT_EQ(exploration_session_level_is_user(ground.get(), 19), 0u);
    EXPECT_EQ(exploration_session_level_is_user(ground.get(), 20), 1u);

    // 32,766 leaves room for exactly one more level.
    ground.memory.write16(ground.catalog().block + 12, 32766);
    // From 32,766, a 2-level file would reach 32,768 and is refused; a 1-level file makes 32,767,
    // the largest total accepted here.
    EXPECT_EQ(ground.publish("Mine", level_file(2), &index), 2);
    EXPECT_EQ(ground.publish("Mine", level_file(1), &index), 0);
    EXPECT_EQ(ground.total(), 32767u);
}

// The total of 2 is smaller than the 3 levels held by the file being replaced, so the replace is
// refused with no change, even though 2 − 3 + 1 would be 0.
TEST(PublishTest, AReplacedFileWithMoreLevelsThanTheTotalIsRefused) {
    CatalogGround ground;
    uint32_t index = 0;
    ASSERT_EQ(ground.publish("Mine", level_file(3), &index), 0);
    ground.memory.write16(ground.catalog().block + 12, 2);  // a total below the file's own 3 levels
    const CatalogSnapshot before = CatalogSnapshot::of(ground);
    EXPECT_EQ(ground.publish("Mine", level_file(1), &index), 2);
    EXPECT_EQ(before.differences(CatalogSnapshot::of(ground)), "");
}

// One case that damages the level menu before the publish.
struct MenuMismatchCase {
    const char* what;
    void (*damage)(CatalogGround&);
};

void PrintTo(const MenuMismatchCase& c, std::ostream* os) {
    *os << c.what;
}

class PublishMenuTest : public ::testing::TestWithParam<MenuMismatchCase> {};

// Each menu fault refuses the publish with no change and leaves userLevelsRecorded at 0, so the
// menu is checked before the first user level is recorded.
TEST_P(PublishMenuTest, RefusesWithoutAMatchingLevelMenu) {
    CatalogGround ground;
    GetParam().damage(ground);
    const CatalogSnapshot before = CatalogSnapshot::of(ground);
    uint32_t index = 0;
    EXPECT_EQ(ground.publish("Mine", level_file(1), &index), 2) << GetParam().what;
    EXPECT_EQ(before.differences(CatalogSnapshot::of(ground)), "") << GetParam().what;
    EXPECT_EQ(ground.session->userLevelsRecorded, 0u) << GetParam().what;
}

// The menu must have exactly as many items as the catalog has files, 3, and must be found as
// inserted menu 3; in the last case, the current bar's menu 3 without a model does not count.
INSTANTIATE_TEST_SUITE_P(
    Table, PublishMenuTest,
    ::testing::Values(MenuMismatchCase{"one item too many", [](CatalogGround& g) { g.menu->itemCount = 4; }},
                      MenuMismatchCase{"one item too few", [](CatalogGround& g) { g.menu->itemCount = 2; }},
                      MenuMismatchCase{"menu not inserted",
                                       [](CatalogGround& g) { g.session->menus.handles[0].inserted = 0; }},
                      MenuMismatchCase{"another menu ID",
                                       [](CatalogGround& g) { g.session->menus.handles[0].menuID = 4; }},
                      MenuMismatchCase{"the bar's menu 3 has no model", [](CatalogGround& g) {
                                           // Takes slot 0 out of the lookup and lists menu 3 in
                                           // the bar at position 1, so the lookup can only turn to
                                           // the bar.
                                           g.session->menus.handles[0].inserted = 0;
                                           g.session->menus.currentBar.menuCount = 2;
                                           g.session->menus.currentBar.menuIDs[1] = 3;
                                       }}));

// ---- Zone B nearly full ----

struct RoomCase {
    const char* what;
    uint32_t room;  // bytes left at the end of zone B
    int status;
};

void PrintTo(const RoomCase& c, std::ostream* os) {
    *os << c.what;
}

class PublishZoneRoomTest : public ::testing::TestWithParam<RoomCase> {};

// The file is 348 bytes, the appended catalog 16 + 4 x 4 = 32, the played
// table (1 + 2 + 3 + 1) x 2 = 14, kept as 16.
constexpr uint32_t kFileBytes = 348;
constexpr uint32_t kCatalogBytes = 32;
constexpr uint32_t kPlayedBytes = 16;

// Fills zone B with one pointer block so that only c.room bytes stay free, then publishes a
// 1-level file, which needs 348 + 32 + 16 = 396 bytes in three blocks.
TEST_P(PublishZoneRoomTest, RefusesWhenABlockDoesNotFitAndReleasesTheOthers) {
    const RoomCase& c = GetParam();
    CatalogGround ground;
    ClassicHeap& zoneB = ground.session->zoneB;
    // The block size is zone B's span less the room; a return of 0 means the block was made.
    ASSERT_EQ(classic_new_ptr(&zoneB, &ground.state(), zoneB.heapEnd - zoneB.heapStart - c.room, 0), 0);
    ground.state().r[3] = 0xB0000003u;
    const CatalogSnapshot before = CatalogSnapshot::of(ground);

    uint32_t index = 0;
    EXPECT_EQ(ground.publish("Mine", level_file(1), &index), c.status) << c.what;
    const CatalogSnapshot after = CatalogSnapshot::of(ground);
    // On refusal, the blocks already made for this publish are gone again, so the snapshot matches
    // and firstUserLevel stays 3.
    if (c.status != 0) {
        EXPECT_EQ(before.differences(after), "") << c.what;
        EXPECT_EQ(ground.session->firstUserLevel, 3u) << c.what;
    } else {
        EXPECT_EQ(index, 3u);
        uint32_t largest = 0;
        ASSERT_EQ(classic_heap_largest_free(&zoneB, &ground.state(), &largest), 0);
        EXPECT_EQ(largest, 0u) << "the three blocks fill the room exactly";
    }
}

// Each short case leaves 4 bytes fewer than the next block needs: 344, 376 and 392 bytes. 396 fits
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, PublishZoneRoomTest,
    ::testing::Values(RoomCase{"no room for the file", kFileBytes - 4, 2},
                      RoomCase{"room for the file only", kFileBytes + kCatalogBytes - 4, 2},
                      RoomCase{"no room for the played table", kFileBytes + kCatalogBytes + kPlayedBytes - 4,
                               2},
                      RoomCase{"exactly enough", kFileBytes + kCatalogBytes + kPlayedBytes, 0}));

// A zone B cleared to zeros cannot take the new blocks, so the publish is refused with no change.
TEST(PublishTest, ZoneBNotMadeIsRefused) {
    CatalogGround ground;
    std::memset(&ground.session->zoneB, 0, sizeof ground.session->zoneB);
    const CatalogSnapshot before = CatalogSnapshot::of(ground);
    uint32_t index = 0;
    EXPECT_EQ(ground.publish("Mine", level_file(1), &index), 2);
    EXPECT_EQ(before.differences(CatalogSnapshot::of(ground)), "");
}

}  // namespace

// The replaced file and the old catalog are disposed of; had the game locked
// them, their lock slots go too, so the next handle given one of their master
// pointers does not read as locked.
TEST(PublishTest, DisposedHandlesLeaveTheLockTable) {
    // Publishes once so that slot 3 holds a user file, then marks that file and the current
    // catalog as locked in slots 0 and 5.
    CatalogGround ground;
    uint32_t index = 0;
    ASSERT_EQ(ground.publish("Mine", level_file(1), &index), 0);
    const uint32_t file = ground.file_handle(3);
    const uint32_t catalog = ground.catalog().handle;
    const uint32_t other = 0x10400040u;  // a locked handle publishing does not touch
    ground.session->lockedHandles[0] = file;
    ground.session->lockedHandles[5] = catalog;
    ground.session->lockedHandles[7] = other;

    // The replace disposes of both, clearing slots 0 and 5, and leaves the unrelated handle in
    // slot 7 in place.
    ASSERT_EQ(ground.publish("Mine", level_file(2), &index), 0);
    EXPECT_EQ(0u, ground.session->lockedHandles[0]) << "the replaced file's slot";
    EXPECT_EQ(0u, ground.session->lockedHandles[5]) << "the old catalog's slot";
    EXPECT_EQ(other, ground.session->lockedHandles[7]);
}
