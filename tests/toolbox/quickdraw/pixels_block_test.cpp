// Pixel blocks in a zone, their views, and creating and disposing a GWorld-shaped record directly.
#include "toolbox/quickdraw/pixels_block.h"

#include <gtest/gtest.h>

#include "tests/toolbox/quickdraw/gworld_test_zone.h"
#include "toolbox/quickdraw/gworld_create.h"

namespace {

// Fixture joining gtest with GWorldZone, which supplies the zone, guest, gworld, image() and ok
// members used below.
class PixelBlocks : public ::testing::Test, public GWorldZone {
  protected:
    // Every test stops at once if the zone did not come up, so a later failure points at the code
    // under test and not at the fixture.
    void SetUp() override { ASSERT_TRUE(ok); }
};

TEST_F(PixelBlocks, CreateFillsEveryFieldAndKeepsR3) {
    PixelBlock block{};
    // A marker in r3 shows whether create writes the guest's result register; the check after the
    // call expects it unchanged.
    guest.state.r[3] = 0x600DF00Du;
    // Arguments are top, left, bottom, right; left 0x10005 and right 0x20009 carry extra high bits
    // that create drops.
    ASSERT_EQ(classic_gworld_pixels_create(&block, zone.get(), &guest.state, -2, 0x10005, 3, 0x20009), 0);
    EXPECT_EQ(guest.state.r[3], 0x600DF00Du);
    // Bounds are taken as s16: left 5, right 9.
    EXPECT_EQ(block.left, 5);
    EXPECT_EQ(block.right, 9);
    EXPECT_EQ(block.top, -2);
    EXPECT_EQ(block.bottom, 3);
    // Derived sizes: width = right - left = 9 - 5 = 4, height = bottom - top = 3 - (-2) = 5,
    // rowBytes equals the width here, and size = rowBytes x height = 4 x 5 = 20.
    EXPECT_EQ(block.width, 4u);
    EXPECT_EQ(block.height, 5u);
    EXPECT_EQ(block.rowBytes, 4u);
    EXPECT_EQ(block.size, 20u);
    EXPECT_NE(block.address, 0u);
    PixelView view{};
    ASSERT_EQ(classic_gworld_pixels_view(&block, zone.get(), &guest.state, &view), 0);
    // The view points straight into guest memory at the block's address, so writes through it land
    // in the guest.
    EXPECT_EQ(view.pixels, guest.at(block.address));
    EXPECT_EQ(view.size, 20u);
}

// Bad bounds give status 1, a zone without room gives 3, and a block that already holds an address
// gives 2.
TEST_F(PixelBlocks, CreateRefusals) {
    struct Case {
        const char* name;
        int32_t top, left, bottom, right;
        int status;
    } const cases[] = {
        {"empty width", 0, 5, 10, 5, 1},
        {"inverted height", 10, 0, 9, 5, 1},
        {"row of 16,381", 0, 0, 1, 16381, 1},
        {"zone too small", 0, 0, 1000, 2000, 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PixelBlock block{};
        // A snapshot of the whole zone, so a refusal can be checked to leave no allocation behind.
        const ZoneImage before = image();
        EXPECT_EQ(classic_gworld_pixels_create(&block, zone.get(), &guest.state, row.top, row.left,
                                               row.bottom, row.right),
                  row.status);
        EXPECT_EQ(block.address, 0u);
        ZoneImage after = image();
        // memError is copied across, so it is the only zone field a refusal may change.
        after.memError = before.memError;
        EXPECT_TRUE(after == before);
    }
    PixelBlock used{};
    // A nonzero address marks the block as in use, and create refuses it with 2.
    used.address = 0x10090000u;
    EXPECT_EQ(classic_gworld_pixels_create(&used, zone.get(), &guest.state, 0, 0, 1, 1), 2);
    EXPECT_EQ(classic_gworld_pixels_create(nullptr, zone.get(), &guest.state, 0, 0, 1, 1), 1);
}

// view returns 2 unless the block matches the live allocation in both address and size, and after
// these refusals view.pixels is still null.
TEST_F(PixelBlocks, ViewNeedsTheSameLiveBlock) {
    PixelBlock block{};
    ASSERT_EQ(classic_gworld_pixels_create(&block, zone.get(), &guest.state, 0, 0, 4, 4), 0);
    PixelView view{};
    PixelBlock other = block;
    other.size = 12;
    EXPECT_EQ(classic_gworld_pixels_view(&other, zone.get(), &guest.state, &view), 2);
    other = block;
    other.address += 4;
    EXPECT_EQ(classic_gworld_pixels_view(&other, zone.get(), &guest.state, &view), 2);
    const PixelBlock none{};
    EXPECT_EQ(classic_gworld_pixels_view(&none, zone.get(), &guest.state, &view), 2);
    EXPECT_EQ(view.pixels, nullptr);

    // Dispose clears address and size, which is why a second dispose of the same block is refused
    // with 2.
    ASSERT_EQ(classic_gworld_pixels_dispose(&block, zone.get(), &guest.state), 0);
    EXPECT_EQ(block.address, 0u);
    EXPECT_EQ(block.size, 0u);
    EXPECT_EQ(classic_gworld_pixels_dispose(&block, zone.get(), &guest.state), 2);
}

// The last argument is the colour table handle; a zero handle, kZoneCBase + 8 and a handle under 8
// bytes are each refused with 1.
TEST_F(PixelBlocks, CreateRecordRefusalsAndExhaustion) {
    PortWithPixels target{};
    EXPECT_EQ(classic_gworld_create(&target, zone.get(), &guest.state, 0, 0, 4, 4, 0), 1);
    EXPECT_EQ(classic_gworld_create(&target, zone.get(), &guest.state, 0, 0, 4, 4, kZoneCBase + 8), 1);
    // A colour table handle of less than 8 bytes.
    ASSERT_EQ(classic_new_handle(zone.get(), &guest.state, 4, 1), 0);
    // r3 holds the handle just returned by classic_new_handle.
    EXPECT_EQ(classic_gworld_create(&target, zone.get(), &guest.state, 0, 0, 4, 4, guest.state.r[3]), 1);
    PortWithPixels used{};
    // A nonzero pixMapHandle makes create refuse with 2, even with the fixture's own colour table.
    used.pixMapHandle = 4;
    EXPECT_EQ(classic_gworld_create(&used, zone.get(), &guest.state, 0, 0, 4, 4, gworld.colorTable), 2);
    EXPECT_EQ(target.port, 0u);
}

// A zone that holds the port and the PixMap but not the pixels: both are freed again.
TEST(PixelBlocksSmallZone, ExhaustionFreesWhatWasMade) {
    TestGuest guest;
    auto zone = std::make_unique<ClassicHeap>();
    // The zone size is summed so that, after the 8-byte table, a 10 x 10 GWorld's pixels do not
    // fit but 36 bytes of pixels do.
    ASSERT_EQ(classic_heap_init(zone.get(), &guest.state, kZoneCBase, 4096 + 8 + 108 + 52 + 40), 0);
    ASSERT_EQ(classic_new_handle(zone.get(), &guest.state, 8, 1), 0);
    // The table handle is saved before r3 is loaded with a marker.
    const uint32_t table = guest.state.r[3];
    PortWithPixels target{};
    guest.state.r[3] = 0x1234;
    EXPECT_EQ(classic_gworld_create(&target, zone.get(), &guest.state, 0, 0, 10, 10, table), 3);
    EXPECT_EQ(guest.state.r[3], 0x1234u);
    EXPECT_EQ(target.port, 0u);
    // Live blocks are counted over both lists; a count of 1 shows that the port and PixMap made
    // before the pixels failed were released again.
    int live = 0;
    for (const HeapBlock& b : zone->pointerBlocks) live += b.live;
    for (const HeapBlock& b : zone->handleBlocks) live += b.live;
    EXPECT_EQ(live, 1);  // only the colour table
    // Room for 40 bytes of pixels: a 9 x 4 GWorld (rowBytes 12 x 3 = 36) fits.
    EXPECT_EQ(classic_gworld_create(&target, zone.get(), &guest.state, 0, 0, 3, 9, table), 0);
}

}  // namespace
