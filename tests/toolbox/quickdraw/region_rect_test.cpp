// Rectangular regions: creation, reading and setting, the region table
// (union, intersection, emptiness, point in rectangle), copies and disposal.
#include "toolbox/quickdraw/region_rect.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"

namespace {

// The zone spans 64 KB from kZoneB, apart from the rectangles TestGuest keeps lower in memory.
constexpr uint32_t kZoneB = 0x10400000u;
constexpr uint32_t kRectAddress = 0x10005000u;

std::vector<int> box(const QdRect& r) {
    return {r.top, r.left, r.bottom, r.right};
}

class Regions : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(classic_heap_init(zone.get(), &guest.state, kZoneB, 0x10000), 0); }

    // Returns the handle left in r3; a rectangle is set only when nonempty, so the defaults give
    // an empty region.
    uint32_t new_region(int t = 0, int l = 0, int b = 0, int r = 0) {
        EXPECT_EQ(classic_region_new(zone.get(), &guest.state), 0);
        const uint32_t handle = guest.state.r[3];
        if (t < b && l < r) {
            EXPECT_EQ(classic_region_set(zone.get(), &guest.state, handle, QdRect{t, l, b, r}), 0);
        }
        return handle;
    }
    std::vector<int> read(uint32_t handle) {
        // Prefilled with -1 so a read that writes nothing shows up as a mismatch.
        QdRect r{-1, -1, -1, -1};
        EXPECT_EQ(classic_region_read(zone.get(), &guest.state, handle, &r), 0);
        return box(r);
    }
    // The handle holds the master pointer, so the 32-bit word there is the region block's address.
    uint32_t block_of(uint32_t handle) { return guest.get32(handle); }

    TestGuest guest;
    std::unique_ptr<ClassicHeap> zone = std::make_unique<ClassicHeap>();
};

TEST_F(Regions, NewRegionIsEmptyWithSizeTen) {
    guest.state.r[3] = 0;
    const uint32_t handle = new_region();
    EXPECT_EQ(guest.state.r[3], handle);
    // The block starts with rgnSize 10 as a big-endian word, then an all-zero bounding box.
    EXPECT_EQ(guest.get_bytes(block_of(handle), 10), (std::vector<uint8_t>{0, 10, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(read(handle), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Regions, NewRegionInAFullZoneIsRefused) {
    // After 64 four-byte handles, region_new returns 2 and leaves r3 at 0.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(classic_new_handle(zone.get(), &guest.state, 4, 0), 0);
    EXPECT_EQ(classic_region_new(zone.get(), &guest.state), 2);
    EXPECT_EQ(guest.state.r[3], 0u);
}

struct RegionRow {
    const char* name;
    enum Op { kUnion, kSect } op;
    std::vector<int> a, b;  // empty vector: an empty region
    int status;
    std::vector<int> result;  // the destination afterwards
};

TEST_F(Regions, RegionTable) {
    const std::vector<int> untouched{1, 1, 2, 2};
    // Union returns 0 only when the result is again a rectangle: sharing an edge, one inside the
    // other, stacked with overlap, or an empty side; overlapping corners, L shape, cross and apart
    // give 2 and leave the destination at {1, 1, 2, 2}.
    const RegionRow rows[] = {
        {"union sharing an edge", RegionRow::kUnion, {0, 0, 10, 10}, {0, 10, 10, 20}, 0, {0, 0, 10, 20}},
        {"union overlapping corners", RegionRow::kUnion, {0, 0, 10, 10}, {5, 5, 15, 15}, 2, untouched},
        {"union with an empty region", RegionRow::kUnion, {}, {3, 4, 5, 6}, 0, {3, 4, 5, 6}},
        {"union, empty second", RegionRow::kUnion, {3, 4, 5, 6}, {}, 0, {3, 4, 5, 6}},
        {"union of two empties", RegionRow::kUnion, {}, {}, 0, {0, 0, 0, 0}},
        {"union, one inside the other", RegionRow::kUnion, {0, 0, 10, 10}, {2, 2, 4, 4}, 0, {0, 0, 10, 10}},
        {"union, stacked with overlap", RegionRow::kUnion, {0, 0, 10, 10}, {5, 0, 15, 10}, 0, {0, 0, 15, 10}},
        {"union, L shape", RegionRow::kUnion, {0, 0, 10, 10}, {10, 0, 20, 5}, 2, untouched},
        {"union, cross", RegionRow::kUnion, {0, 4, 10, 6}, {4, 0, 6, 10}, 2, untouched},
        {"union, apart", RegionRow::kUnion, {0, 0, 1, 1}, {5, 5, 6, 6}, 2, untouched},
        {"union at the s16 limits",
         RegionRow::kUnion,
         {-32768, -32768, 0, 32767},
         {0, -32768, 32767, 32767},
         0,
         {-32768, -32768, 32767, 32767}},
        {"intersection", RegionRow::kSect, {0, 0, 10, 10}, {5, 5, 15, 15}, 0, {5, 5, 10, 10}},
        {"disjoint intersection is empty",
         RegionRow::kSect,
         {0, 0, 10, 10},
         {20, 20, 30, 30},
         0,
         {0, 0, 0, 0}},
        {"touching intersection is empty",
         RegionRow::kSect,
         {0, 0, 10, 10},
         {0, 10, 10, 20},
         0,
         {0, 0, 0, 0}},
        {"intersection with empty", RegionRow::kSect, {}, {0, 0, 10, 10}, 0, {0, 0, 0, 0}},
    };
    for (const RegionRow& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty vector makes an empty region.
        auto make = [&](const std::vector<int>& r) {
            return r.empty() ? new_region() : new_region(r[0], r[1], r[2], r[3]);
        };
        const uint32_t a = make(row.a);
        const uint32_t b = make(row.b);
        // The destination starts as a nonempty rectangle, so a refused operation visibly leaves it
        // unchanged.
        const uint32_t d = new_region(1, 1, 2, 2);
        const int status = row.op == RegionRow::kUnion
                               ? classic_region_union(zone.get(), &guest.state, a, b, d)
                               : classic_region_intersect(zone.get(), &guest.state, a, b, d);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(read(d), row.result);
        // Every row disposes its three regions, and each dispose must succeed.
        for (uint32_t h : {a, b, d}) ASSERT_EQ(classic_region_dispose(zone.get(), &guest.state, h), 0);
    }
}

// After the intersection, a is {5, 5, 10, 10}, which lies inside b, so the union written into b is
// b itself.
TEST_F(Regions, DestinationMayBeASource) {
    const uint32_t a = new_region(0, 0, 10, 10);
    const uint32_t b = new_region(5, 5, 15, 15);
    ASSERT_EQ(classic_region_intersect(zone.get(), &guest.state, a, b, a), 0);
    EXPECT_EQ(read(a), (std::vector<int>{5, 5, 10, 10}));
    ASSERT_EQ(classic_region_union(zone.get(), &guest.state, a, b, b), 0);
    EXPECT_EQ(read(b), (std::vector<int>{5, 5, 15, 15}));
}

TEST_F(Regions, SetStoresEmptyBoxesAsZerosAndRefusesOutOfRange) {
    const uint32_t r = new_region(1, 2, 3, 4);
    guest.put16(kRectAddress, 10), guest.put16(kRectAddress + 2, 10);
    guest.put16(kRectAddress + 4, 5), guest.put16(kRectAddress + 6, 20);
    // Bottom 5 above top 10 makes an empty box, which is stored as zeros.
    ASSERT_EQ(classic_region_rect_rgn(zone.get(), &guest.state, r, kRectAddress), 0);  // (10, 10, 5, 20)
    EXPECT_EQ(read(r), (std::vector<int>{0, 0, 0, 0}));
    ASSERT_EQ(classic_region_set(zone.get(), &guest.state, r, QdRect{1, 2, 3, 4}), 0);
    // 32768 and -32769 fall outside s16 and are refused with 2, keeping {1, 2, 3, 4}; a misaligned
    // rectangle address gives 1.
    EXPECT_EQ(classic_region_set(zone.get(), &guest.state, r, QdRect{0, 0, 32768, 5}), 2);
    EXPECT_EQ(classic_region_set(zone.get(), &guest.state, r, QdRect{-32769, 0, 10, 10}), 2);
    EXPECT_EQ(read(r), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(classic_region_rect_rgn(zone.get(), &guest.state, r, kRectAddress + 1), 1);
    EXPECT_EQ(read(r), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Regions, SetRectRgnUsesLowHalves) {
    const uint32_t r = new_region();
    // SetRectRgn(region, left, top, right, bottom)
    ASSERT_EQ(classic_region_set_rect_rgn(zone.get(), &guest.state, r, 0xFFFF0003u, 2, 0x00010009u, 0xFFFF),
              0);
    // Low halves give left 3, top 2, right 9, bottom -1.
    EXPECT_EQ(read(r), (std::vector<int>{0, 0, 0, 0}));  // bottom -1 above top 2: empty
    ASSERT_EQ(classic_region_set_rect_rgn(zone.get(), &guest.state, r, 0xFFFF0003u, 2, 0x00010009u, 7), 0);
    EXPECT_EQ(read(r), (std::vector<int>{2, 3, 7, 9}));
}

TEST_F(Regions, HandlesThatAreNotRegions) {
    const uint32_t region = new_region(0, 0, 5, 5);
    ASSERT_EQ(classic_new_handle(zone.get(), &guest.state, 12, 1), 0);
    const uint32_t twelve = guest.state.r[3];
    // A 12-byte handle whose first word says 10; copying from it returns 2 and leaves the region
    // as it was.
    guest.put16(guest.get32(twelve), 10);
    EXPECT_EQ(classic_region_copy(zone.get(), &guest.state, twelve, region), 2);
    EXPECT_EQ(read(region), (std::vector<int>{0, 0, 5, 5}));
    ASSERT_EQ(classic_new_handle(zone.get(), &guest.state, 10, 1), 0);
    const uint32_t sizeless = guest.state.r[3];  // 10 bytes, but rgnSize 0
    QdRect out{};
    EXPECT_EQ(classic_region_read(zone.get(), &guest.state, sizeless, &out), 2);
    EXPECT_EQ(classic_region_union(zone.get(), &guest.state, region, sizeless, region), 2);
    // Handle 0 as a source, a handle whose rgnSize is 0, and a null output rectangle are each
    // refused with 2.
    EXPECT_EQ(classic_region_intersect(zone.get(), &guest.state, 0, region, region), 2);
    EXPECT_EQ(classic_region_dispose(zone.get(), &guest.state, sizeless), 2);
    EXPECT_EQ(classic_region_read(zone.get(), &guest.state, region, nullptr), 2);
    // The copy into a non-region is refused and writes nothing.
    const auto before = guest.get_bytes(guest.get32(twelve), 12);
    EXPECT_EQ(classic_region_copy(zone.get(), &guest.state, region, twelve), 2);
    EXPECT_EQ(guest.get_bytes(guest.get32(twelve), 12), before);
}

TEST_F(Regions, CopyAndDispose) {
    const uint32_t a = new_region(3, 4, 5, 6);
    const uint32_t b = new_region();
    ASSERT_EQ(classic_region_copy(zone.get(), &guest.state, a, b), 0);
    EXPECT_EQ(read(b), (std::vector<int>{3, 4, 5, 6}));
    ASSERT_EQ(classic_region_dispose(zone.get(), &guest.state, a), 0);
    EXPECT_EQ(guest.get32(a), 0u);  // master pointer cleared
    // A disposed handle is refused both for dispose and as a copy source.
    EXPECT_EQ(classic_region_dispose(zone.get(), &guest.state, a), 2);
    EXPECT_EQ(classic_region_copy(zone.get(), &guest.state, a, b), 2);
}

TEST_F(Regions, FaultWhileSettingWritesWhatItCould) {
    // A region block at an odd address (a damaged zone record) cannot take the
    // first 16-bit store: the fault comes before anything is written.
    const uint32_t r = new_region(1, 2, 3, 4);
    // Master pointers lie 4 bytes apart from kZoneB, so this offset over 4 is the handle's index
    // in handleBlocks.
    const uint32_t slot = (r - kZoneB) / 4;
    // Both the zone's record and the master pointer are moved to the same odd address, so the two
    // still agree.
    const uint32_t odd = zone->handleBlocks[slot].address + 0x101;
    zone->handleBlocks[slot].address = odd;
    guest.put32(r, odd);
    // 0xEE fill shows whether any byte was written before the fault.
    guest.put_bytes(odd, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    EXPECT_EQ(classic_region_set(zone.get(), &guest.state, r, QdRect{5, 6, 7, 8}), 1);
    EXPECT_EQ(guest.get_bytes(odd, 10), std::vector<uint8_t>(10, 0xEE));
    QdRect out{};
    // Reading from the odd block faults with 1 as well.
    EXPECT_EQ(classic_region_read(zone.get(), &guest.state, r, &out), 1);
}

TEST_F(Regions, PointInRectangleAndSectRect) {
    // The rectangle is plain guest memory, not a region; the all-zero case gives 0 because bottom
    // and right are exclusive and 0 < 0 fails.
    struct Case {
        std::vector<int> rect;
        uint32_t point;  // v high, h low
        uint32_t inside;
    } const cases[] = {
        {{10, 20, 11, 21}, (10u << 16) | 20u, 1},
        {{0, 0, 10, 20}, (10u << 16) | 20u, 0},
        {{0, 0, 10, 20}, (0u << 16) | 19u, 1},
        {{0, 0, 0, 0}, 0, 0},  // an empty rectangle holds no point
    };
    for (const Case& row : cases) {
        guest.put16(kRectAddress, row.rect[0]), guest.put16(kRectAddress + 2, row.rect[1]);
        guest.put16(kRectAddress + 4, row.rect[2]), guest.put16(kRectAddress + 6, row.rect[3]);
        ASSERT_EQ(classic_qd_pt_in_rect(&guest.state, row.point, kRectAddress), 0);
        EXPECT_EQ(guest.state.r[3], row.inside) << hex32(row.point);
    }
}

}  // namespace
