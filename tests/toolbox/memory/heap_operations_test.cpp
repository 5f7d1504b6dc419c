// The heap's operations one at a time: placement, slot reuse, exhaustion,
// invalid handles, resizes, HandToHand, clearing and zone set-up.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolbox/memory/heap_test_support.h"

namespace {

// The value classic_hand_to_hand leaves in r3 when the handle variable holds 0 (see
// HandToHandCopiesIntoANewHandle), kept as an unsigned 32-bit pattern because r3 is compared as
// uint32_t.
constexpr uint32_t kNil = static_cast<uint32_t>(-109);
// The value classic_hand_to_hand leaves in r3 when the zone has no room for the copy (see
// HandToHandInAFullZoneKeepsTheVariable).
constexpr uint32_t kFull = static_cast<uint32_t>(-108);
// It lies 0x10000 below kZoneABase, so writing the variable never touches a master pointer or a
// block of zone A.
constexpr uint32_t kVariable = 0x10020000u;  // a handle variable outside the zone

// Each test gets a fresh ZoneFixture over kZoneABase..kZoneABase+kZoneALength, and TearDown runs
// the full invariant check afterwards, so every test also proves the zone stayed consistent,
// including the largest-free query.
class HeapTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(z.init_status, 0); }
    void TearDown() override { EXPECT_EQ(heap_invariant_violations(*z.zone, z.memory), ""); }

    // The call's return value is a status separate from the guest-visible results; on success r3
    // holds the new handle, and on failure it holds 0 with memError set while the status can still
    // be 0.
    uint32_t new_handle(uint32_t size, int clear = 0) {
        EXPECT_EQ(classic_new_handle(z.zone.get(), &z.state(), size, clear), 0);
        return z.r3();
    }
    uint32_t new_ptr(uint32_t size, int clear = 0) {
        EXPECT_EQ(classic_new_ptr(z.zone.get(), &z.state(), size, clear), 0);
        return z.r3();
    }

    ZoneFixture z;
};

// The block space starts 4096 bytes past the zone base, after the master area. A size of 0 still
// takes 4 bytes, and 10 rounds up to 12, so the second block starts at heapStart+4, right behind
// the first.
TEST_F(HeapTest, FirstHandlesTakeTheFirstSlotsAndPlaces) {
    const uint32_t first = new_handle(0);
    EXPECT_EQ(hex(first), hex(kZoneABase));
    EXPECT_EQ(z.zone->memError, 0);
    EXPECT_EQ(hex(z.master(first)), hex(z.zone->heapStart));
    EXPECT_EQ(z.block_of(first).capacity, 4u);
    EXPECT_EQ(z.block_of(first).size, 0u);

    const uint32_t second = new_handle(10);
    EXPECT_EQ(hex(second), hex(kZoneABase + 4));
    EXPECT_EQ(hex(z.master(second)), hex(z.zone->heapStart + 4));
    EXPECT_EQ(z.block_of(second).capacity, 12u);
    EXPECT_EQ(z.block_of(second).size, 10u);
}

// The zone starts with 64 master pointers, so the 65th handle fails with memFullErr even though
// the block space has room. The status stays 0, and the 0xDEADBEEF sentinel proves the call wrote
// 0 into r3. MoreMasters adds 64 more, and the next handle takes slot 64 at kZoneABase + 64*4.
TEST_F(HeapTest, MasterPointersRunOutUntilMoreMasters) {
    for (int i = 0; i < 64; ++i) new_handle(4);
    z.state().r[3] = 0xDEADBEEF;
    EXPECT_EQ(classic_new_handle(z.zone.get(), &z.state(), 4, 0), 0);
    EXPECT_EQ(z.r3(), 0u);
    EXPECT_EQ(z.zone->memError, kMemFullErr);

    EXPECT_EQ(classic_more_masters(z.zone.get(), &z.state()), 0);
    EXPECT_EQ(z.zone->masterCount, 128);
    EXPECT_EQ(hex(new_handle(4)), hex(kZoneABase + 256));
}

// 64 + 15*64 = 1024 master pointers fill the 4096-byte master area, so the 16th call changes
// nothing and reports memFullErr through memError, not through its status.
TEST_F(HeapTest, MoreMastersStopsAt1024) {
    for (int call = 0; call < 15; ++call) {
        ASSERT_EQ(classic_more_masters(z.zone.get(), &z.state()), 0);
        ASSERT_EQ(z.zone->memError, 0) << "call " << call;
    }
    EXPECT_EQ(z.zone->masterCount, 1024);
    EXPECT_EQ(classic_more_masters(z.zone.get(), &z.state()), 0);
    EXPECT_EQ(z.zone->masterCount, 1024);
    EXPECT_EQ(z.zone->memError, kMemFullErr);
}

// 256 pointers of 4 bytes use only 1024 of the 61440 block bytes. The largest-free check shows
// that the 257th pointer fails because the pointer slots are used up, not because the space is.
TEST_F(HeapTest, PointerSlotsRunOutAt256) {
    for (int i = 0; i < 256; ++i) new_ptr(4);
    EXPECT_EQ(z.zone->memError, 0);
    uint32_t largest = 0;
    ASSERT_EQ(classic_heap_largest_free(z.zone.get(), &z.state(), &largest), 0);
    EXPECT_GT(largest, 1000u);
    z.state().r[3] = 0xDEADBEEF;
    EXPECT_EQ(classic_new_ptr(z.zone.get(), &z.state(), 4, 0), 0);
    EXPECT_EQ(z.r3(), 0u);
    EXPECT_EQ(z.zone->memError, kMemFullErr);
}

// a takes bytes 0..39 of the block space and b takes 40..47. After a is disposed, its master
// pointer reads 0. The next handle reuses a's slot and the 40-byte gap at the front, and b does
// not move.
TEST_F(HeapTest, DisposedHandleIsReusedWithTheFirstFreePlace) {
    const uint32_t a = new_handle(40);
    const uint32_t b = new_handle(8);
    const uint32_t a_place = z.master(a);
    ASSERT_EQ(classic_dispose_handle(z.zone.get(), &z.state(), a), 0);
    EXPECT_EQ(z.zone->memError, 0);
    EXPECT_EQ(z.master(a), 0u);
    const uint32_t again = new_handle(20);
    EXPECT_EQ(hex(again), hex(a));
    EXPECT_EQ(hex(z.master(again)), hex(a_place));
    EXPECT_EQ(hex(z.master(b)), hex(a_place + 40));
}

// Handles that name no live block: each gives nilHandleErr and changes nothing else.
TEST_F(HeapTest, InvalidHandlesGiveNilHandleErr) {
    // The cases are: nil; a slot that was disposed; a misaligned address inside the master area;
    // the word below the area; slot 64, past masterCount; slot 1024, past the whole area; and a
    // block address passed in place of a handle.
    const uint32_t live = new_handle(16);
    const uint32_t disposed = new_handle(8);
    ASSERT_EQ(classic_dispose_handle(z.zone.get(), &z.state(), disposed), 0);
    const uint32_t cases[] = {
        0, disposed, live + 2, kZoneABase - 4, kZoneABase + 4 * 64, kZoneABase + 4 * 1024, z.master(live)};
    for (uint32_t handle : cases) {
        SCOPED_TRACE(hex(handle));
        // The reset lets each call be seen setting nilHandleErr on its own.
        z.zone->memError = 0;
        EXPECT_EQ(classic_dispose_handle(z.zone.get(), &z.state(), handle), 0);
        EXPECT_EQ(z.zone->memError, kNilHandleErr);
        // The sentinel proves GetHandleSize writes 0 into r3 for a bad handle instead of leaving
        // r3 alone.
        z.state().r[3] = 0xDEADBEEF;
        EXPECT_EQ(classic_get_handle_size(z.zone.get(), &z.state(), handle), 0);
        EXPECT_EQ(z.r3(), 0u);
        EXPECT_EQ(z.zone->memError, kNilHandleErr);
        z.zone->memError = 0;
        EXPECT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), handle, 4), 0);
        EXPECT_EQ(z.zone->memError, kNilHandleErr);
    }
    // The live handle's size is still 16, so none of the refused calls touched it.
    EXPECT_EQ(classic_get_handle_size(z.zone.get(), &z.state(), live), 0);
    EXPECT_EQ(z.r3(), 16u);
    EXPECT_EQ(z.zone->memError, 0);
}

// DisposePtr refuses nil, a handle's block address and an address inside a pointer block. Only the
// exact start of a live pointer block is freed, and a second dispose of the same pointer gets
// nilHandleErr.
TEST_F(HeapTest, DisposePtrOnlyFreesPointerBlocks) {
    const uint32_t handle = new_handle(16);
    const uint32_t pointer = new_ptr(16);
    for (uint32_t address : {0u, z.master(handle), pointer + 4}) {
        SCOPED_TRACE(hex(address));
        z.zone->memError = 0;
        EXPECT_EQ(classic_dispose_ptr(z.zone.get(), &z.state(), address), 0);
        EXPECT_EQ(z.zone->memError, kNilHandleErr);
    }
    EXPECT_EQ(classic_get_handle_size(z.zone.get(), &z.state(), handle), 0);
    EXPECT_EQ(z.r3(), 16u);
    EXPECT_EQ(classic_dispose_ptr(z.zone.get(), &z.state(), pointer), 0);
    EXPECT_EQ(z.zone->memError, 0);
    EXPECT_EQ(classic_dispose_ptr(z.zone.get(), &z.state(), pointer), 0);
    EXPECT_EQ(z.zone->memError, kNilHandleErr);
}

// Shrinking 100 to 10 rounds the capacity to 12 and frees the 88-byte tail, so growing back to 100
// fits in place. Once an 88-byte pointer fills place+12..place+99, the fixed-place growth is
// refused with status 2.
TEST_F(HeapTest, ShrinkGivesTheTailBackAndGrowthInPlaceNeedsIt) {
    const uint32_t handle = new_handle(100);
    const uint32_t place = z.master(handle);
    ASSERT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), handle, 10), 0);
    EXPECT_EQ(z.block_of(handle).capacity, 12u);
    EXPECT_EQ(z.block_of(handle).size, 10u);

    // Nothing placed in the tail yet: growth in place succeeds.
    ASSERT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), handle, 100), 0);
    EXPECT_EQ(z.block_of(handle).capacity, 100u);
    ASSERT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), handle, 10), 0);

    const uint32_t filler = new_ptr(88);
    EXPECT_EQ(hex(filler), hex(place + 12));
    // The snapshot plus the sentinel memError of 5 show that the refused resize writes nothing:
    // neither memError nor any block record.
    const ClassicHeap before = *z.zone;
    z.zone->memError = 5;
    EXPECT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), handle, 100), 2);
    EXPECT_EQ(z.zone->memError, 5);
    z.zone->memError = before.memError;
    EXPECT_TRUE(same_zone(before, *z.zone));
}

// The block space is 61440 bytes. A block of 61432 can grow to 61436 in place, but 61441 would
// need 61444 bytes, so status 2 leaves the size at 61436.
TEST_F(HeapTest, GrowthInPlacePastTheZoneEndIsRefused) {
    const uint32_t handle = new_handle(kZoneALength - 4096 - 8);
    EXPECT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), handle, kZoneALength - 4096 - 4), 0);
    EXPECT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), handle, kZoneALength - 4096 + 1), 2);
    EXPECT_EQ(z.block_of(handle).size, kZoneALength - 4096 - 4);
}

// The 4-byte blocker at heapStart+16 stops growth in place, so the block moves to the first gap of
// 40 bytes, at heapStart+20. The master pointer and the block record both follow it, and the 16
// data bytes are copied.
TEST_F(HeapTest, MovableGrowthMovesToTheFirstFitAndCopies) {
    const uint32_t handle = new_handle(16);
    const uint32_t blocker = new_ptr(4);
    const uint32_t old_place = z.master(handle);
    for (uint32_t i = 0; i < 16; ++i) z.memory.write8(old_place + i, 0xA0 + i);
    ASSERT_EQ(classic_set_handle_size_movable(z.zone.get(), &z.state(), handle, 40), 0);
    EXPECT_EQ(z.zone->memError, 0);
    const uint32_t new_place = z.master(handle);
    EXPECT_EQ(hex(new_place), hex(blocker + 4));
    EXPECT_EQ(z.block_of(handle).address, new_place);
    EXPECT_EQ(z.block_of(handle).capacity, 40u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(z.memory.read8(new_place + i), 0xA0 + i) << i;
    // The old place is free again.
    EXPECT_EQ(hex(new_ptr(16)), hex(old_place));
}

// The shrink stays at heapStart even though it is the movable variant and a pointer sits right
// behind it.
TEST_F(HeapTest, MovableShrinkCopiesTheNewSizeOnly) {
    const uint32_t handle = new_handle(8);
    new_ptr(4);
    ASSERT_EQ(classic_set_handle_size_movable(z.zone.get(), &z.state(), handle, 4), 0);
    EXPECT_EQ(z.block_of(handle).size, 4u);
    EXPECT_EQ(z.block_of(handle).address, z.zone->heapStart);
}

// With 20 bytes in use, the largest gap is 61420, which is less than 61432, so the move fails. The
// failure shows up as memFullErr with status 0, and the zone record is unchanged. A size near 2^32
// is instead refused with status 2.
TEST_F(HeapTest, MovableGrowthWithoutRoomLeavesTheHandle) {
    const uint32_t handle = new_handle(16);
    new_ptr(4);
    const ClassicHeap before = *z.zone;
    ASSERT_EQ(classic_set_handle_size_movable(z.zone.get(), &z.state(), handle, kZoneALength - 4096 - 8), 0);
    EXPECT_EQ(z.zone->memError, kMemFullErr);
    z.zone->memError = before.memError;
    EXPECT_TRUE(same_zone(before, *z.zone));
    EXPECT_EQ(classic_set_handle_size_movable(z.zone.get(), &z.state(), handle, 0xFFFFFFFDu), 2);
}

// The argument is the guest address of a handle variable. A variable holding 0 gives nilHandleErr.
// On success, the variable is overwritten with a new handle of the same size and r3 is 0, and both
// the source and the copy hold the bytes.
TEST_F(HeapTest, HandToHandCopiesIntoANewHandle) {
    z.memory.write32(kVariable, 0);
    ASSERT_EQ(classic_hand_to_hand(z.zone.get(), &z.state(), kVariable), 0);
    EXPECT_EQ(z.r3(), kNil);
    EXPECT_EQ(z.zone->memError, kNilHandleErr);

    const uint32_t source = new_handle(6);
    for (uint32_t i = 0; i < 6; ++i) z.memory.write8(z.master(source) + i, 0x30 + i);
    z.memory.write32(kVariable, source);
    ASSERT_EQ(classic_hand_to_hand(z.zone.get(), &z.state(), kVariable), 0);
    EXPECT_EQ(z.r3(), 0u);
    const uint32_t copy = z.memory.read32(kVariable);
    EXPECT_NE(copy, source);
    EXPECT_EQ(z.block_of(copy).size, 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(z.memory.read8(z.master(copy) + i), 0x30 + i);
        EXPECT_EQ(z.memory.read8(z.master(source) + i), 0x30 + i);
    }
}

// 2000 + 58440 bytes leave 1000 free, which is too few for a 2000-byte copy. memFullErr is set,
// and the variable still names the source.
TEST_F(HeapTest, HandToHandInAFullZoneKeepsTheVariable) {
    const uint32_t source = new_handle(2000);
    new_ptr(kZoneALength - 4096 - 2000 - 1000);
    z.memory.write32(kVariable, source);
    ASSERT_EQ(classic_hand_to_hand(z.zone.get(), &z.state(), kVariable), 0);
    EXPECT_EQ(z.r3(), kFull);
    EXPECT_EQ(z.zone->memError, kMemFullErr);
    EXPECT_EQ(z.memory.read32(kVariable), source);
}

// source+4 names slot 1, which holds no live block. A master pointer that disagrees with its block
// record makes both HandToHand and the resolve call return status 2. The check depends on that
// order: the pointer must be restored before the variable-address cases.
TEST_F(HeapTest, HandToHandRefusesInconsistentHandlesAndBadVariables) {
    const uint32_t source = new_handle(8);
    z.memory.write32(kVariable, source + 4);
    EXPECT_EQ(classic_hand_to_hand(z.zone.get(), &z.state(), kVariable), 2);
    z.memory.write32(kVariable, source);
    z.memory.write32(source, z.master(source) + 4);  // a master pointer the zone did not write
    EXPECT_EQ(classic_hand_to_hand(z.zone.get(), &z.state(), kVariable), 2);
    EXPECT_EQ(classic_heap_resolve(z.zone.get(), &z.state(), source, &z.state().r[4], &z.state().r[5]), 2);
    z.memory.write32(source, z.block_of(source).address);
    // A misaligned variable address and one below guest memory are refused with status 1.
    EXPECT_EQ(classic_hand_to_hand(z.zone.get(), &z.state(), kVariable + 2), 1);
    EXPECT_EQ(classic_hand_to_hand(z.zone.get(), &z.state(), 0x0FFFFFFCu), 1);
}

// 0xAA marks bytes that are not cleared. The handle takes bytes 0..7, the cleared pointer takes
// 8..15 and the uncleared one starts at 16, so all three lie inside the 64 filled bytes.
TEST_F(HeapTest, ClearingZeroesTheLogicalSizeOnly) {
    z.fill(z.zone->heapStart, 64, 0xAA);
    const uint32_t handle = new_handle(6, 1);
    const uint32_t block = z.master(handle);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(z.memory.read8(block + i), 0u) << i;
    EXPECT_EQ(z.memory.read8(block + 6), 0xAAu);
    EXPECT_EQ(z.memory.read8(block + 7), 0xAAu);

    const uint32_t pointer = new_ptr(6, 1);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(z.memory.read8(pointer + i), 0u) << i;
    EXPECT_EQ(z.memory.read8(pointer + 6), 0xAAu);

    const uint32_t unclear = new_ptr(4, 0);
    EXPECT_EQ(z.memory.read8(unclear), 0xAAu);
}

TEST_F(HeapTest, RefusedSizes) {
    // Sizes near 2^32, and one as large as the whole zone, fail the new calls with memFullErr and
    // status 0. For SetHandleSize the same size near 2^32 gives status 2.
    for (uint32_t size : {0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFCu, kZoneALength}) {
        SCOPED_TRACE(hex(size));
        z.state().r[3] = 1;
        EXPECT_EQ(classic_new_handle(z.zone.get(), &z.state(), size, 1), 0);
        EXPECT_EQ(z.r3(), 0u);
        EXPECT_EQ(z.zone->memError, kMemFullErr);
        EXPECT_EQ(classic_new_ptr(z.zone.get(), &z.state(), size, 1), 0);
        EXPECT_EQ(z.zone->memError, kMemFullErr);
    }
    const uint32_t handle = new_handle(4);
    EXPECT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), handle, 0xFFFFFFFDu), 2);
}

// 0x10000 - 4096 = 61440. After two 100-byte pointers, the first of them freed, the gaps are 100
// and 61240, so the largest is 61240.
TEST_F(HeapTest, LargestFreeOfAnEmptyZoneIsTheBlockSpace) {
    uint32_t largest = 0;
    ASSERT_EQ(classic_heap_largest_free(z.zone.get(), &z.state(), &largest), 0);
    EXPECT_EQ(largest, 61440u);
    const uint32_t a = new_ptr(100);
    new_ptr(100);
    ASSERT_EQ(classic_dispose_ptr(z.zone.get(), &z.state(), a), 0);
    ASSERT_EQ(classic_heap_largest_free(z.zone.get(), &z.state(), &largest), 0);
    EXPECT_EQ(largest, 61440u - 200);
    EXPECT_EQ(classic_heap_largest_free(z.zone.get(), &z.state(), nullptr), 1);
}

// The capacity now runs past the zone end, so the query returns status 1. It is restored so that
// TearDown's invariant check sees a consistent zone.
TEST_F(HeapTest, LargestFreeRefusesADamagedRecord) {
    new_ptr(16);
    z.zone->pointerBlocks[0].capacity = kZoneALength;
    uint32_t largest = 0;
    EXPECT_EQ(classic_heap_largest_free(z.zone.get(), &z.state(), &largest), 1);
    z.zone->pointerBlocks[0].capacity = 16;
}

// The sentinels 7 and 0x1234 prove that the resolve call reports only through its output pointers
// and writes neither memError nor r3, even when it refuses.
TEST_F(HeapTest, ResolveGivesTheBlockWithoutTouchingResults) {
    const uint32_t handle = new_handle(10);
    z.zone->memError = 7;
    z.state().r[3] = 0x1234;
    uint32_t address = 0;
    uint32_t size = 0;
    ASSERT_EQ(classic_heap_resolve(z.zone.get(), &z.state(), handle, &address, &size), 0);
    EXPECT_EQ(hex(address), hex(z.master(handle)));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(classic_heap_resolve(z.zone.get(), &z.state(), 0, &address, &size), 2);
    EXPECT_EQ(classic_heap_resolve(z.zone.get(), &z.state(), handle, nullptr, &size), 2);
    EXPECT_EQ(z.zone->memError, 7);
    EXPECT_EQ(z.r3(), 0x1234u);
    z.zone->memError = 0;
}

// The call sets grown and memError, and heapEnd stays at the zone end, so no bounds change.
TEST_F(HeapTest, MaxApplZoneOnlyMarksTheZone) {
    EXPECT_EQ(classic_max_appl_zone(z.zone.get(), &z.state()), 0);
    EXPECT_EQ(z.zone->grown, 1);
    EXPECT_EQ(z.zone->memError, 0);
    EXPECT_EQ(z.zone->heapEnd, kZoneABase + kZoneALength);
}

// A 4096-byte zone holds only the master area, so heapStart equals heapEnd. NewHandle of 0 bytes
// fails through memError, while the other calls here return status 1.
TEST(HeapZone, AZoneOfOnlyMasterPointersHasNoBlockSpace) {
    ZoneFixture z(kZoneABase, 4096);
    ASSERT_EQ(z.init_status, 0);
    z.state().r[3] = 1;
    EXPECT_EQ(classic_new_handle(z.zone.get(), &z.state(), 0, 0), 0);
    EXPECT_EQ(z.r3(), 0u);
    EXPECT_EQ(z.zone->memError, kMemFullErr);
    uint32_t largest = 0;
    EXPECT_EQ(classic_max_appl_zone(z.zone.get(), &z.state()), 1);
    EXPECT_EQ(classic_more_masters(z.zone.get(), &z.state()), 1);
    EXPECT_EQ(classic_new_ptr(z.zone.get(), &z.state(), 4, 0), 1);
    EXPECT_EQ(classic_set_handle_size_fixed(z.zone.get(), &z.state(), kZoneABase, 4), 1);
    EXPECT_EQ(classic_set_handle_size_movable(z.zone.get(), &z.state(), kZoneABase, 4), 1);
    EXPECT_EQ(classic_heap_largest_free(z.zone.get(), &z.state(), &largest), 1);
}

// Filling with 0xEE and 0x5A first shows that init writes every checked field and zeroes exactly
// the 1024 master words, leaving the block space untouched.
TEST(HeapZone, InitZeroesTheMasterAreaAndSetsTheBounds) {
    GuestMemoryFixture memory;
    std::fill_n(memory.memory().begin() + (kZoneABase - kGuestBase), 8192, 0xEE);
    auto zone = std::make_unique<ClassicHeap>();
    std::memset(zone.get(), 0x5A, sizeof *zone);
    ASSERT_EQ(classic_heap_init(zone.get(), &memory.state(), kZoneABase, kZoneALength), 0);
    EXPECT_EQ(hex(zone->zoneBase), hex(kZoneABase));
    EXPECT_EQ(hex(zone->heapStart), hex(kZoneABase + 4096));
    EXPECT_EQ(hex(zone->heapEnd), hex(kZoneABase + kZoneALength));
    EXPECT_EQ(zone->masterCount, 64);
    EXPECT_EQ(zone->memError, 0);
    EXPECT_EQ(zone->grown, 0);
    EXPECT_EQ(live_blocks(*zone).size(), 0u);
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(memory.read32(kZoneABase + 4 * i), 0u) << i;
    EXPECT_EQ(memory.read8(kZoneABase + 4096), 0xEEu);  // block space untouched
}

struct InitCase {
    const char* name;
    uint32_t base;
    uint32_t length;
};

TEST(HeapZone, InitRefusesUnusableRanges) {
    const InitCase cases[] = {
        {"misaligned base", kZoneABase + 2, 0x10000},
        {"shorter than the master area", kZoneABase, 4092},
        {"wraps past 2^32", 0xFFFFF000u, 0x2000},
        {"below guest memory", 0x0FFFF000u, 0x2000},
        {"past the end of guest memory", kGuestBase + kGuestSize - 0x1000, 0x2000},
    };
    GuestMemoryFixture memory;
    auto zone = std::make_unique<ClassicHeap>();
    for (const InitCase& c : cases) {
        EXPECT_EQ(classic_heap_init(zone.get(), &memory.state(), c.base, c.length), 1) << c.name;
    }
    EXPECT_EQ(classic_heap_init(nullptr, &memory.state(), kZoneABase, 0x10000), 1);
    EXPECT_EQ(classic_heap_init(zone.get(), nullptr, kZoneABase, 0x10000), 1);
    // A zone that ends exactly at the end of guest memory is accepted, even one made only of
    // master area.
    EXPECT_EQ(classic_heap_init(zone.get(), &memory.state(), kGuestBase + kGuestSize - 0x1000, 0x1000), 0);
}

TEST(HeapZone, OperationsRefuseMissingRecordsAndZonesOutsideMemory) {
    ZoneFixture z;
    GuestState* state = &z.state();
    ClassicHeap* zone = z.zone.get();
    EXPECT_EQ(classic_new_handle(nullptr, state, 4, 0), 1);
    EXPECT_EQ(classic_new_handle(zone, nullptr, 4, 0), 1);
    EXPECT_EQ(classic_dispose_handle(nullptr, state, 0), 1);
    EXPECT_EQ(classic_get_handle_size(zone, nullptr, 0), 1);
    EXPECT_EQ(classic_dispose_ptr(zone, nullptr, 0), 1);
    EXPECT_EQ(classic_hand_to_hand(zone, nullptr, kVariable), 1);
    EXPECT_EQ(classic_more_masters(nullptr, state), 1);
    // Guest memory that no longer reaches the zone's end.
    GuestState shrunk = *state;
    // The guest memory now ends 0x8000 bytes into the zone, short of its 0x10000 length, so every
    // call refuses with status 1 and no block is created.
    shrunk.size = kZoneABase - kGuestBase + 0x8000;
    EXPECT_EQ(classic_new_handle(zone, &shrunk, 4, 0), 1);
    EXPECT_EQ(classic_new_ptr(zone, &shrunk, 4, 0), 1);
    EXPECT_EQ(classic_max_appl_zone(zone, &shrunk), 1);
    EXPECT_EQ(live_blocks(*zone).size(), 0u);
}

}  // namespace
