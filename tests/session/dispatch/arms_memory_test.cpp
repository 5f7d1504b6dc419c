// Memory arms: FreeMem over the zones that exist, MaxMem, the music
// loader's MemError, pointers made inside an update, pointer disposal in
// zones B and C, and resizing the game's level catalog and song list.
#include <gtest/gtest.h>

#include "tests/session/dispatch/arms_test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

// Guest words where the game keeps its level catalog and song list handles; SetHandleSize is
// accepted only for a handle equal to the word read from one of them.
constexpr uint32_t kLevelCatalogVariable = 0x1002CC68u;
constexpr uint32_t kSongListVariable = 0x1002CC44u;
// Zone B's span less 4096 bytes. FreeMem adds this, less zone B's live block capacities.
constexpr uint32_t kZoneBBlockSpace = 0x800000u - 4096u;
// Zone C's expected span once gworld has made it; checked against heapEnd - heapStart below.
constexpr uint32_t kZoneCBlockSpace = 0x100000u - 4096u;
// 307200 bytes already live in zone B after SetUp, so every expected zone B total subtracts it.
constexpr uint32_t kScreenBuffer = 640u * 480u;  // made in zone B by the window test

class MemoryTest : public ArmsTest {
  public:
    // SetUp stops after window_created and never calls gworld, so zone C does not yet exist when
    // each test starts.
    void SetUp() override {
        ArmsTest::SetUp();
        continuation();
        window();
        window_created();
    }
    // Zone A's free bytes, counted from its block records.
    uint32_t zone_a_free() const {
        // Dead blocks count as free. Handle and pointer blocks are summed alike, by capacity
        // rather than requested size.
        uint32_t used = 0;
        for (const HeapBlock& b : session->zoneA.handleBlocks) used += b.live ? b.capacity : 0;
        for (const HeapBlock& b : session->zoneA.pointerBlocks) used += b.live ? b.capacity : 0;
        return session->zoneA.heapEnd - session->zoneA.heapStart - used;
    }
};

TEST_F(MemoryTest, FreeMemCountsOnlyTheZonesThatExist) {
    expect_completed("FreeMem without zone C", call(st::FreeMem));
    EXPECT_EQ(g().r[3], zone_a_free() + kZoneBBlockSpace - kScreenBuffer) << hex(g().r[3]);
    // With the 4 from the next line, zone B loses 16 bytes, which is the extra 16 subtracted
    // below.
    new_handle(session->zoneB, 10);  // 12 bytes of capacity
    new_ptr(session->zoneB, 1);      // 4
    EXPECT_EQ(call(st::FreeMem).status, 0u);
    EXPECT_EQ(g().r[3], zone_a_free() + kZoneBBlockSpace - kScreenBuffer - 16) << hex(g().r[3]);
    // gworld makes zone C, so the next FreeMem adds zone C's span less whatever gworld already
    // placed there.
    gworld();
    EXPECT_EQ(call(st::FreeMem).status, 0u);
    EXPECT_EQ(session->zoneC.heapEnd - session->zoneC.heapStart, kZoneCBlockSpace);
    uint32_t zoneCLive = 0;
    for (const HeapBlock& b : session->zoneC.handleBlocks) zoneCLive += b.live ? b.capacity : 0;
    for (const HeapBlock& b : session->zoneC.pointerBlocks) zoneCLive += b.live ? b.capacity : 0;
    EXPECT_EQ(g().r[3], zone_a_free() + kZoneBBlockSpace - kScreenBuffer - 16 + kZoneCBlockSpace - zoneCLive)
        << hex(g().r[3]);
}

// Each case spoils one zone. FreeMem must then answer the case's status, leave r3 and the TOC word
// alone, and end at the stub's own address.
TEST_F(MemoryTest, FreeMemRefusesZonesThatDoNotAddUp) {
    struct Case {
        const char* what;
        void (*spoil)(Exploration& s);
        uint32_t status;
    };
    const Case cases[] = {
        {"blocks claim more than the span",
         [](Exploration& s) {
             // 0x900000 bytes alone is more than zone B's span of 0x800000 - 4096, so the block
             // sum exceeds the span.
             s.zoneB.handleBlocks[3] = HeapBlock{0x10401000u, 0x900000u, 4, 1};
         },
         2},
        {"end below start", [](Exploration& s) { s.zoneB.heapEnd = s.zoneB.heapStart - 4; }, 2},
        {"a total above 32 bits",
         [](Exploration& s) {
             // A zone C span of 0xFFFFFFFF added to zones A and B cannot fit in 32 bits. This case
             // answers 1 rather than the 2 of the other two.
             s.zoneC.heapStart = 0;
             s.zoneC.heapEnd = 0xFFFFFFFFu;
         },
         1},
    };
    for (const Case& c : cases) {
        // The whole session is copied and restored after each case, so one spoiled zone does not
        // carry into the next case.
        const Exploration kept = *session;
        c.spoil(*session);
        g().r[3] = 0x1234u;
        // A marker in the caller's TOC save word. It is still there only if FreeMem refused before
        // storing the TOC.
        mem().write32(kStack + 20, kTocUntouched);
        const Outcome out = call(st::FreeMem);
        EXPECT_EQ(out.status, c.status) << c.what;
        EXPECT_EQ(out.pc, st::FreeMem) << c.what;
        EXPECT_EQ(mem().read32(kStack + 20), kTocUntouched) << c.what;
        EXPECT_EQ(g().r[3], 0x1234u) << c.what;
        *session = kept;
    }
}

TEST_F(MemoryTest, MaxMemAnswersZoneAsLargestBlock) {
    gworld();
    uint32_t largest = 0;
    // The largest free block is measured before the call, so MaxMem's r3 is compared with the
    // heap's own answer and not with a recomputed one.
    ASSERT_EQ(classic_heap_largest_free(&session->zoneA, &g(), &largest), 0);
    mem().write32(kScratch, 0x55555555u);
    session->zoneA.memError = -108;
    expect_completed("MaxMem", call(st::MaxMem, {{3, kScratch}}));
    EXPECT_EQ(g().r[3], largest);
    EXPECT_EQ(mem().read32(kScratch), 0u) << "grow";
    EXPECT_EQ(session->zoneA.memError, 0);
    // A grow argument outside memory: the TOC word is already stored.
    mem().write32(kStack + 20, kTocUntouched);
    // The grow pointer is the first byte past guest memory. The call answers 1, yet the TOC word
    // already holds kCallerToc, so the TOC store comes before the grow write.
    const Outcome out = call(st::MaxMem, {{3, kGuestBase + kGuestSize}});
    EXPECT_EQ(out.status, 1u);
    EXPECT_EQ(mem().read32(kStack + 20), kCallerToc);
}

TEST_F(MemoryTest, MusicLoaderReadsZoneAMemError) {
    session->zoneA.memError = -109;
    // The call comes from the music loader's own return site. MemError answers zone A's error
    // sign-extended: -109 becomes 0xFFFFFF93.
    expect_completed("MemError", call(st::MemError, {}, 0x100167C8u));
    EXPECT_EQ(g().r[3], 0xFFFFFF93u);
}

TEST_F(MemoryTest, PointersInsideAnUpdateComeFromZoneB) {
    // Inside an update, NewPtrClear takes its block from zone B; the live pointer count of zone B
    // proves which zone was used.
    session->windowState.inUpdate = 1;
    const uint32_t before = live_pointer_blocks(session->zoneB);
    expect_completed("NewPtrClear", call(st::NewPtrClear, {{3, 100}}));
    EXPECT_EQ(live_pointer_blocks(session->zoneB), before + 1);
    const uint32_t pointer = g().r[3];
    EXPECT_EQ(mem().read32(pointer), 0u);
    // Too large for the zone: refused with 2.
    EXPECT_EQ(call(st::NewPtrClear, {{3, 0x900000u}}).status, 2u);
    // DisposePtr of it is arm 57's.
    expect_completed("DisposePtr", call(st::DisposePtr, {{3, pointer}}));
    EXPECT_EQ(live_pointer_blocks(session->zoneB), before);
}

TEST_F(MemoryTest, ListsResizeOnlyTheCatalogAndSongList) {
    gworld();
    session->audioRestartEnabled = 0;
    const uint32_t catalog = new_handle(session->zoneA, 8);
    const uint32_t songs = new_handle(session->zoneA, 8);
    const uint32_t other = new_handle(session->zoneA, 8);
    mem().write32(kLevelCatalogVariable, catalog);
    mem().write32(kSongListVariable, songs);
    expect_completed("the level catalog", call(st::SetHandleSize, {{3, catalog}, {4, 400}}));
    uint32_t address = 0, size = 0;
    // The catalog's new size of 400 is read back through the heap, not taken from the call's
    // answer.
    ASSERT_EQ(classic_heap_resolve(&session->zoneA, &g(), catalog, &address, &size), 0);
    EXPECT_EQ(size, 400u);
    expect_unchanged("the song list before restarts",
                     call_after_snapshot(st::SetHandleSize, {{3, songs}, {4, 16}}), st::SetHandleSize, 2);
    expect_unchanged("another handle", call_after_snapshot(st::SetHandleSize, {{3, other}, {4, 16}}),
                     st::SetHandleSize, 2);
    session->audioRestartEnabled = 1;
    expect_completed("the song list", call(st::SetHandleSize, {{3, songs}, {4, 16}}));
}

}  // namespace
