// The chain of open resource files: opening, the search order of
// GetResource and Get1Resource, the loaded table, release and detach,
// counts, GetResInfo and GetIndString.
#include <gtest/gtest.h>

#include <memory>

#include "tests/kit/resource_fork_builder.h"
#include "tests/toolbox/memory/heap_test_support.h"
#include "toolbox/resources/resources.h"

namespace {

const uint32_t kData = fork_type("DATA");
const uint32_t kStrings = fork_type("STR#");
constexpr uint32_t kScratch = 0x10020000u;  // guest addresses for results, outside the zone

class ResourceChainTest : public ::testing::Test {
  protected:
    // An ASSERT failing here stops the test before its body runs, so no test ever works against a
    // zone whose set-up failed.
    void SetUp() override { ASSERT_EQ(z.init_status, 0); }

    // Opens a fork as refNum; the image stays alive with the fixture.
    int open(const ResourceFork& fork, int16_t refNum) {
        // Each fork sits behind a unique_ptr, so growing the vector moves only pointers and never
        // relocates a ResourceFork. The bytes handed to classic_res_open therefore stay where they
        // were.
        images.push_back(std::make_unique<ResourceFork>(fork));
        // Returns the open status: 0 when the fork joins the chain, 2 when the call or the fork is
        // refused, as the tests below expect.
        return classic_res_open(res.get(), images.back()->data(), images.back()->size(), refNum);
    }
    // Opens files 1, 4 and 5 (5 current), each with a DATA resource of its own and one shared ID.
    void open_three() {
        // Files join the chain in opening order, so files[0..2] hold refNums 1, 4 and 5. Every
        // fork has a DATA 7 with its own first byte (0x17, 0x47, 0x57), which shows which file
        // answered a lookup.
        ASSERT_EQ(open(ResourceForkBuilder().add(kData, 1, "game", {0x11}).add(kData, 7, {0x17}).build(), 1),
                  0);
        ASSERT_EQ(
            open(ResourceForkBuilder().add(kData, 4, "sounds", {0x44}).add(kData, 7, {0x47}).build(), 4), 0);
        ASSERT_EQ(
            open(ResourceForkBuilder().add(kData, 5, "sprites", {0x55}).add(kData, 7, {0x57}).build(), 5), 0);
    }
    // A nonzero one_deep limits the search to the current file. The handle comes back in r3, which
    // is preset to a sentinel so that a call leaving r3 untouched is caught where the tests expect
    // 0.
    int get(uint32_t type, int16_t id, int one_deep = 0) {
        z.state().r[3] = 0xDEADBEEF;
        return classic_res_get(res.get(), z.zone.get(), &z.state(), type, id, one_deep);
    }
    // z.master turns the handle into the address it refers to, and the block's first byte tells
    // which file's copy was loaded.
    uint8_t first_byte(uint32_t handle) { return static_cast<uint8_t>(z.memory.read8(z.master(handle))); }

    ZoneFixture z;
    std::unique_ptr<ClassicResources> res = std::make_unique<ClassicResources>();
    // Fork copies in the order they were opened; they are released only with the fixture.
    std::vector<std::unique_ptr<ResourceFork>> images;
};

TEST_F(ResourceChainTest, OpeningAppendsAndMakesCurrent) {
    open_three();
    EXPECT_EQ(res->fileCount, 3u);
    // currentFile is an index into files, not a refNum: after three opens it is 2, the last slot.
    EXPECT_EQ(res->currentFile, 2u);
    EXPECT_EQ(res->files[0].refNum, 1);
    EXPECT_EQ(res->files[2].refNum, 5);
}

TEST_F(ResourceChainTest, OpeningRefusals) {
    const ResourceFork fork = ResourceForkBuilder().add(kData, 1, {1}).build();
    // refNum 0, a null record and a null image are each refused with 2.
    EXPECT_EQ(open(fork, 0), 2);
    EXPECT_EQ(classic_res_open(nullptr, fork.data(), fork.size(), 1), 2);
    EXPECT_EQ(classic_res_open(res.get(), nullptr, 0, 1), 2);
    // Sixteen files fit in the chain. The seventeenth is refused and leaves the count at 16 and
    // currentFile on the sixteenth file, index 15.
    for (int16_t ref = 1; ref <= 16; ++ref) ASSERT_EQ(open(fork, ref), 0) << ref;
    EXPECT_EQ(open(fork, 17), 2);
    EXPECT_EQ(res->fileCount, 16u);
    EXPECT_EQ(res->currentFile, 15u);
}

TEST_F(ResourceChainTest, ARefNumOpensOnceAndABadForkNotAtAll) {
    const ResourceFork fork = ResourceForkBuilder().add(kData, 1, {1}).build();
    ASSERT_EQ(open(fork, 4), 0);
    // A refNum already in the chain is refused.
    EXPECT_EQ(open(fork, 4), 2);
    ResourceFork broken = fork;
    // A map length of 20 makes the header unreadable, so this open also fails. Neither failed open
    // changes fileCount or currentFile.
    broken.set(ForkField::HeaderMapLength, 20);
    EXPECT_EQ(open(broken, 5), 2);
    EXPECT_EQ(res->fileCount, 1u);
    EXPECT_EQ(res->currentFile, 0u);
}

TEST_F(ResourceChainTest, SearchGoesDownFromTheCurrentFile) {
    open_three();
    ASSERT_EQ(get(kData, 4), 0);  // only in file 4, found below the current file 5
    EXPECT_EQ(first_byte(z.r3()), 0x44);
    EXPECT_EQ(get(kData, 4, 1), 1);  // Get1Resource looks at file 5 only
    EXPECT_EQ(z.r3(), 0u);
    ASSERT_EQ(get(kData, 7), 0);  // the current file's copy wins
    EXPECT_EQ(first_byte(z.r3()), 0x57);

    // classic_res_use takes a refNum, not an index, and makes that file current.
    ASSERT_EQ(classic_res_use(res.get(), 1), 0);
    EXPECT_EQ(get(kData, 5), 1);  // only file 5 has it, and the chain goes downward from file 1
    EXPECT_EQ(z.r3(), 0u);
    ASSERT_EQ(get(kData, 7), 0);
    EXPECT_EQ(first_byte(z.r3()), 0x17);
    // An unknown refNum answers 1 and leaves refNum 1, index 0, current.
    EXPECT_EQ(classic_res_use(res.get(), 6), 1);
    EXPECT_EQ(res->currentFile, 0u);
    EXPECT_EQ(classic_res_use(nullptr, 1), 2);
}

TEST_F(ResourceChainTest, GetRefusesBadCalls) {
    EXPECT_EQ(get(kData, 1), 2);  // no files
    open_three();
    // A one_deep of 2 is refused rather than treated as true.
    EXPECT_EQ(get(kData, 1, 2), 2);
    EXPECT_EQ(classic_res_get(res.get(), nullptr, &z.state(), kData, 1, 0), 2);
    // A currentFile past fileCount (3 of 3) is refused with 2 instead of indexing beyond the files
    // in use.
    res->currentFile = 3;
    EXPECT_EQ(get(kData, 1), 2);
}

// File 4 opens, because opening does not check resource entries. Its DATA 9 points outside the
// data area, so the search reports 2 there and does not fall through to file 1's valid DATA 9.
TEST_F(ResourceChainTest, AMalformedForkStopsTheSearch) {
    ResourceFork bad = ResourceForkBuilder().add(kData, 9, {9}).build();
    bad.set(ForkField::ResourceDataOffset, 0xFFFFFF, 0);
    ASSERT_EQ(open(ResourceForkBuilder().add(kData, 9, {1}).build(), 1), 0);
    ASSERT_EQ(open(bad, 4), 0);
    EXPECT_EQ(get(kData, 9), 2);
}

TEST_F(ResourceChainTest, TheSameResourceIsLoadedOnceUntilDetached) {
    open_three();
    ASSERT_EQ(get(kData, 1), 0);
    const uint32_t first = z.r3();
    ASSERT_EQ(get(kData, 1), 0);
    // The second get answers from the loaded table with the same handle, so the table holds a
    // single live entry. That entry records refNum 1, the file that holds DATA 1.
    EXPECT_EQ(hex(z.r3()), hex(first));
    EXPECT_EQ(res->loaded[0].live, 1);
    EXPECT_EQ(res->loaded[0].refNum, 1);

    // Detaching removes the table entry without disposing the handle. A second detach finds
    // nothing and answers 1, and the next get loads a new handle.
    ASSERT_EQ(classic_res_detach(res.get(), first), 0);
    EXPECT_EQ(classic_res_detach(res.get(), first), 1);
    ASSERT_EQ(get(kData, 1), 0);
    EXPECT_NE(z.r3(), first);
    EXPECT_EQ(first_byte(first), 0x11);  // the detached handle still belongs to the guest
    // Handle 0 and a null record are refused with 2, unlike an unknown handle, which answers 1.
    EXPECT_EQ(classic_res_detach(res.get(), 0), 2);
    EXPECT_EQ(classic_res_detach(nullptr, first), 2);
}

TEST_F(ResourceChainTest, ReleaseDisposesTheHandle) {
    open_three();
    ASSERT_EQ(get(kData, 5), 0);
    const uint32_t handle = z.r3();
    // Release disposes the handle through the zone: its master pointer becomes 0, memError stays
    // 0, and the table entry is no longer live.
    ASSERT_EQ(classic_res_release(res.get(), z.zone.get(), &z.state(), handle), 0);
    EXPECT_EQ(z.master(handle), 0u);
    EXPECT_EQ(z.zone->memError, 0);
    EXPECT_EQ(res->loaded[0].live, 0);
    // Once released, the handle is unknown (1), and handle 0 is refused (2).
    EXPECT_EQ(classic_res_release(res.get(), z.zone.get(), &z.state(), handle), 1);
    EXPECT_EQ(classic_res_release(res.get(), z.zone.get(), &z.state(), 0), 2);
    // A handle the guest disposed behind the table's back: the release is refused.
    ASSERT_EQ(get(kData, 4), 0);
    const uint32_t other = z.r3();
    // The table still lists this handle after the zone has disposed it. Release checks the handle
    // against the zone and answers 2 instead of disposing it twice.
    ASSERT_EQ(classic_dispose_handle(z.zone.get(), &z.state(), other), 0);
    EXPECT_EQ(classic_res_release(res.get(), z.zone.get(), &z.state(), other), 2);
}

TEST_F(ResourceChainTest, AFullLoadedTableAndAFullZoneAnswer3) {
    ResourceForkBuilder many;
    // 1025 resources of one byte each, with IDs 0 to 1024; the ID's low byte is its data.
    for (int id = 0; id < 1025; ++id) many.add(kData, static_cast<int16_t>(id), {static_cast<uint8_t>(id)});
    ASSERT_EQ(open(many.build(), 1), 0);
    // The test depends on the zone having no master pointer left once 1024 handles exist, as the
    // refusal after the detach below shows.
    for (int i = 0; i < 15; ++i) ASSERT_EQ(classic_more_masters(z.zone.get(), &z.state()), 0);
    for (int id = 0; id < 1024; ++id) ASSERT_EQ(get(kData, static_cast<int16_t>(id)), 0) << id;
    // The 1025th load answers 3 and writes 0 to r3.
    EXPECT_EQ(get(kData, 1024), 3);
    EXPECT_EQ(z.r3(), 0u);
    // A detached handle still holds its master pointer: the zone has none left.
    ASSERT_EQ(classic_res_detach(res.get(), res->loaded[16].handle), 0);
    EXPECT_EQ(get(kData, 1024), 3);
    EXPECT_EQ(z.zone->memError, kMemFullErr);
    EXPECT_EQ(res->loaded[16].live, 0);
    // Releasing entry 17 disposes its handle and returns a master pointer to the zone. The next
    // load then succeeds and takes slot 16, the lowest free slot, ahead of 17.
    ASSERT_EQ(classic_res_release(res.get(), z.zone.get(), &z.state(), res->loaded[17].handle), 0);
    ASSERT_EQ(get(kData, 1024), 0);
    EXPECT_EQ(res->loaded[16].id, 1024);  // the lowest free entry is filled
}

TEST_F(ResourceChainTest, ZoneFullWhileLoading) {
    // 70000 bytes do not fit in the zone. The load answers 3, writes 0 to r3, records no table
    // entry and leaves no block allocated.
    ASSERT_EQ(open(ResourceForkBuilder().add(kData, 1, std::vector<uint8_t>(70000, 1)).build(), 1), 0);
    EXPECT_EQ(get(kData, 1), 3);
    EXPECT_EQ(z.r3(), 0u);
    EXPECT_EQ(z.zone->memError, kMemFullErr);
    EXPECT_EQ(res->loaded[0].live, 0);
    EXPECT_EQ(live_blocks(*z.zone).size(), 0u);
}

TEST_F(ResourceChainTest, LoadCopiesTheBytesIntoANewHandle) {
    const ResourceFork fork = ResourceForkBuilder().add(kData, 3, {1, 2, 3, 4, 5, 6}).build();
    z.state().r[3] = 0;
    // classic_resource_load reads one image directly, with no chain or table: it copies the data
    // into a new handle in r3.
    ASSERT_EQ(classic_resource_load(fork.data(), fork.size(), kData, 3, z.zone.get(), &z.state()), 0);
    uint32_t address = 0;
    uint32_t size = 0;
    ASSERT_EQ(classic_heap_resolve(z.zone.get(), &z.state(), z.r3(), &address, &size), 0);
    EXPECT_EQ(size, 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(z.memory.read8(address + i), i + 1);
    // A missing ID answers 1 and a null zone 2.
    EXPECT_EQ(classic_resource_load(fork.data(), fork.size(), kData, 4, z.zone.get(), &z.state()), 1);
    EXPECT_EQ(classic_resource_load(fork.data(), fork.size(), kData, 3, nullptr, &z.state()), 2);
}

TEST_F(ResourceChainTest, CountsOnTheCurrentFile) {
    uint16_t count = 0;
    // With no files open there is no current file, so counting is refused with 2.
    EXPECT_EQ(classic_res_count_current(res.get(), kData, &count), 2);
    open_three();
    // Only the current file, refNum 5, is counted: its two DATA resources. A type it lacks counts
    // 0 with status 0.
    ASSERT_EQ(classic_res_count_current(res.get(), kData, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(classic_res_count_current(res.get(), kStrings, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(ResourceChainTest, RemovingAFileKeepsTheSameFileCurrent) {
    open_three();
    ASSERT_EQ(classic_res_use(res.get(), 5), 0);
    // Removing a file below the current one shifts refNum 5 from index 2 to 1, and currentFile
    // follows it.
    ASSERT_EQ(classic_res_remove_file(res.get(), 4), 0);
    EXPECT_EQ(res->fileCount, 2u);
    EXPECT_EQ(res->files[res->currentFile].refNum, 5);
    ASSERT_EQ(classic_res_remove_file(res.get(), 5), 0);  // the current one: the one below takes over
    EXPECT_EQ(res->files[res->currentFile].refNum, 1);
    // A refNum no longer in the chain answers 1.
    EXPECT_EQ(classic_res_remove_file(res.get(), 5), 1);
    ASSERT_EQ(classic_res_remove_file(res.get(), 1), 0);
    EXPECT_EQ(res->fileCount, 0u);
    // With the chain empty, currentFile goes back to 0.
    EXPECT_EQ(res->currentFile, 0u);
}

// File 1 holds a named DATA -3, an unnamed DATA 2 and STR# 128 with an empty middle string. File
// 4, opened last and so current, holds only STR# 129.
class ResourceInfoTest : public ResourceChainTest {
  protected:
    void SetUp() override {
        ResourceChainTest::SetUp();
        ASSERT_EQ(open(ResourceForkBuilder()
                           .add(kData, -3, "Named", {1})
                           .add(kData, 2, std::nullopt, {2})
                           .add(kStrings, 128, std::nullopt, string_list_bytes({"alpha", "", "gamma"}))
                           .build(),
                       1),
                  0);
        ASSERT_EQ(
            open(ResourceForkBuilder().add(kStrings, 129, std::nullopt, string_list_bytes({"upper"})).build(),
                 4),
            0);
    }
    // Reads a length byte followed by that many characters.
    std::string guest_pstring(uint32_t address) {
        std::string text;
        for (uint32_t i = 0; i < z.memory.read8(address); ++i)
            text += static_cast<char>(z.memory.read8(address + 1 + i));
        return text;
    }
};

TEST_F(ResourceInfoTest, GetResInfoWritesIdTypeAndName) {
    ASSERT_EQ(get(kData, -3), 0);
    const uint32_t handle = z.r3();
    // The ID goes to the first address as 16 bits, the type to the second as four bytes, and the
    // name to the third as a length byte plus characters. -3 reads back as 0xFFFD.
    ASSERT_EQ(classic_res_info(res.get(), &z.state(), handle, kScratch, kScratch + 5, kScratch + 16), 0);
    EXPECT_EQ(z.memory.read16(kScratch), 0xFFFDu);
    // The type's bytes are written in character order, so kScratch+5 holds the first character and
    // kScratch+8 the fourth.
    EXPECT_EQ(z.memory.read8(kScratch + 5), 'D');  // the type may sit at any alignment
    EXPECT_EQ(z.memory.read8(kScratch + 8), 'A');
    EXPECT_EQ(guest_pstring(kScratch + 16), "Named");

    ASSERT_EQ(get(kData, 2), 0);
    // A nonzero length is planted so the 0 written for an unnamed resource shows.
    z.memory.write8(kScratch + 16, 9);
    ASSERT_EQ(classic_res_info(res.get(), &z.state(), z.r3(), kScratch, kScratch + 4, kScratch + 16), 0);
    EXPECT_EQ(z.memory.read8(kScratch + 16), 0u);  // no name: length 0
}

TEST_F(ResourceInfoTest, GetResInfoProbesBeforeWriting) {
    ASSERT_EQ(get(kData, -3), 0);
    const uint32_t handle = z.r3();
    // One past the last guest byte.
    const uint32_t end = kGuestBase + kGuestSize;
    struct Case {
        const char* name;
        uint32_t id, type, text;
    };
    // Each case has exactly one bad target. The odd ID address is refused because the ID is 16
    // bits, while an odd type address is accepted above. The type at end-3 needs four bytes, and
    // "Named" at end-5 needs six: each runs one byte past the end.
    const Case cases[] = {
        {"odd ID address", kScratch + 1, kScratch + 4, kScratch + 16},
        {"ID outside memory", end, kScratch + 4, kScratch + 16},
        {"type running past the end", kScratch, end - 3, kScratch + 16},
        {"name running past the end", kScratch, kScratch + 4, end - 5},
    };
    for (const Case& c : cases) {
        // The targets are cleared before each case, so a partial write before the refusal would
        // show.
        z.memory.write32(kScratch, 0);
        z.memory.write32(kScratch + 4, 0);
        z.memory.write8(kScratch + 16, 0);
        EXPECT_EQ(classic_res_info(res.get(), &z.state(), handle, c.id, c.type, c.text), 1) << c.name;
        EXPECT_EQ(z.memory.read32(kScratch), 0u) << c.name;
        EXPECT_EQ(z.memory.read32(kScratch + 4), 0u) << c.name;
        EXPECT_EQ(z.memory.read8(kScratch + 16), 0u) << c.name;
    }
    // Handle 0, and an address four past a real handle, answer 2 rather than the 1 of a bad
    // target.
    EXPECT_EQ(classic_res_info(res.get(), &z.state(), 0, kScratch, kScratch + 4, kScratch + 16), 2);
    EXPECT_EQ(classic_res_info(res.get(), &z.state(), handle + 4, kScratch, kScratch + 4, kScratch + 16), 2);
}

TEST_F(ResourceInfoTest, GetIndStringPicksTheIndexedString) {
    struct Case {
        int16_t id;
        int16_t index;
        int status;
        const char* text;
    };
    // Indexes count from 1. Index 4 of a three-string list, 0 and -1 are all refused. 129 comes
    // from the current file 4, and 130 exists nowhere.
    const Case cases[] = {
        {128, 1, 0, "alpha"}, {128, 2, 0, ""},       {128, 3, 0, "gamma"}, {128, 4, 2, nullptr},
        {128, 0, 2, nullptr}, {128, -1, 2, nullptr}, {129, 1, 0, "upper"}, {130, 1, 2, nullptr},
    };
    for (const Case& c : cases) {
        // A fill pattern shows that a refused call writes nothing.
        z.memory.write32(kScratch, 0xEEEEEEEE);
        EXPECT_EQ(classic_res_indexed_string(res.get(), &z.state(), kScratch, c.id, c.index), c.status)
            << c.id << "/" << c.index;
        if (c.text != nullptr) {
            EXPECT_EQ(guest_pstring(kScratch), c.text) << c.id << "/" << c.index;
        } else {
            EXPECT_EQ(z.memory.read32(kScratch), 0xEEEEEEEEu);
        }
    }
    // Only downward from the current file.
    ASSERT_EQ(classic_res_use(res.get(), 1), 0);
    // With file 1 current, file 4's STR# 129 lies above it and is not searched.
    EXPECT_EQ(classic_res_indexed_string(res.get(), &z.state(), kScratch, 129, 1), 2);
    // "alpha" needs six bytes but only three remain before the end of guest memory, so the
    // destination is refused with 1.
    EXPECT_EQ(classic_res_indexed_string(res.get(), &z.state(), kGuestBase + kGuestSize - 3, 128, 1), 1);
}

TEST_F(ResourceInfoTest, GetIndStringRefusesTruncatedLists) {
    const std::vector<std::vector<uint8_t>> lists = {
        {},                              // no count
        {0x00},                          // half a count
        {0x00, 0x02, 3, 'a', 'b', 'c'},  // count 2, one string
        {0x00, 0x01, 4, 'a', 'b'},       // length byte past the end
    };
    for (size_t i = 0; i < lists.size(); ++i) {
        // A fresh record each time puts only this list's fork in the chain.
        auto record = std::make_unique<ClassicResources>();
        const ResourceFork fork = ResourceForkBuilder().add(kStrings, 5, lists[i]).build();
        ASSERT_EQ(classic_res_open(record.get(), fork.data(), fork.size(), 1), 0);
        // The third list asks for index 2, because its first string is complete; the missing
        // second one is the truncation.
        EXPECT_EQ(classic_res_indexed_string(record.get(), &z.state(), kScratch, 5, 1 + (i == 2)), 2) << i;
    }
}

}  // namespace
