// The GWorld calls through the bridge: creation with every guest field,
// refusals that change nothing, port choice, pixel access, CopyBits inside
// the GWorld and disposal.
#include <gtest/gtest.h>

#include <cstring>

#include "guest/core/big_endian.h"
#include "tests/toolbox/quickdraw/gworld_test_zone.h"

namespace {

// Compares every byte of the two states, so a change to any field, including the current port and
// device, is caught.
bool same_gworld(const GWorldState& a, const GWorldState& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class GWorldBridge : public ::testing::Test, public GWorldZone {
  protected:
    void SetUp() override { ASSERT_TRUE(ok); }

    void expect_completed() {
        // On completion pc is the caller's return address with its low two bits cleared, and the
        // word at r1 + 20 holds the game TOC that r2 carried.
        EXPECT_EQ(pc, kReturnAddress & ~3u);
        EXPECT_EQ(guest.get32(kStackTop + 20), kGameToc);
    }
    void create_offset_gworld() {
        // 201 columns by 100 rows; the row rounds up to 204 bytes, a multiple of 4, for 20400
        // pixel bytes.
        ASSERT_EQ(new_gworld(10, 20, 110, 221), 0);  // 201 x 100, not at the origin
    }
};

TEST_F(GWorldBridge, NewGWorldBuildsEveryGuestField) {
    // The port variable is pre-filled so the store of the new port is visible.
    guest.put32(kPortVariable, 0xFFFFFFFFu);
    create_offset_gworld();
    expect_completed();
    EXPECT_EQ(guest.state.r[3], 0u);

    const uint32_t port = gworld.port;
    ASSERT_NE(port, 0u);
    EXPECT_EQ(guest.get32(kPortVariable), port);
    // CGrafPort: portPixMap, portVersion, portRect; the rest 0.
    std::vector<uint8_t> portImage(108, 0);
    auto put16 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) { write_be16(v.data() + at, x); };
    auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) { write_be32(v.data() + at, x); };
    put32(portImage, 2, gworld.pixMapHandle);
    put16(portImage, 6, 0xC000);
    put16(portImage, 16, 10), put16(portImage, 18, 20), put16(portImage, 20, 110), put16(portImage, 22, 221);
    EXPECT_EQ(guest.get_bytes(port, 108), portImage) << guest.dump(port, 108);

    uint32_t pixMap = 0, pixMapSize = 0;
    ASSERT_EQ(classic_heap_resolve(zone.get(), &guest.state, gworld.pixMapHandle, &pixMap, &pixMapSize), 0);
    // The handle's block is exactly the 50-byte PixMap.
    EXPECT_EQ(pixMapSize, 50u);
    std::vector<uint8_t> mapImage(50, 0);
    put32(mapImage, 0, gworld.pixels.address);
    // The top bit of rowBytes marks a PixMap. The later fields are 72 dpi in 16.16 fixed point,
    // pixelSize 8, cmpCount 1, cmpSize 8, and at 42 the zone's colour table handle.
    put16(mapImage, 4, 204 | 0x8000);
    put16(mapImage, 6, 10), put16(mapImage, 8, 20), put16(mapImage, 10, 110), put16(mapImage, 12, 221);
    put32(mapImage, 22, 0x00480000), put32(mapImage, 26, 0x00480000);
    put16(mapImage, 32, 8), put16(mapImage, 34, 1), put16(mapImage, 36, 8);
    put32(mapImage, 42, gworld.colorTable);
    EXPECT_EQ(guest.get_bytes(pixMap, 50), mapImage) << guest.dump(pixMap, 50);

    const PixelBlock& p = gworld.pixels;
    EXPECT_EQ(p.width, 201u);
    EXPECT_EQ(p.height, 100u);
    EXPECT_EQ(p.rowBytes, 204u);
    EXPECT_EQ(p.size, 20400u);
    EXPECT_EQ(p.top, 10);
    EXPECT_EQ(p.left, 20);
    EXPECT_EQ(p.bottom, 110);
    EXPECT_EQ(p.right, 221);
    EXPECT_EQ(guest.get_bytes(p.address, p.size), std::vector<uint8_t>(p.size, 0));
}

TEST_F(GWorldBridge, DisposeLeavesZoneCAsItWas) {
    // The snapshot is taken before creation; disposal must return zone C exactly to it: live
    // blocks, error, master count and master pointer bytes.
    const ZoneImage before = image();
    create_offset_gworld();
    guest.state.r[3] = 0;
    ASSERT_EQ(call(kStubDisposeGWorld, {gworld.port}), 0);
    expect_completed();
    EXPECT_TRUE(image() == before) << describe(image()) << " vs " << describe(before);
    EXPECT_EQ(gworld.port, 0u);
    EXPECT_EQ(gworld.pixMapHandle, 0u);
    EXPECT_EQ(gworld.pixels.address, 0u);
    // The colour table is made by the fixture, not by NewGWorld, so it outlives the GWorld.
    EXPECT_NE(gworld.colorTable, 0u);
    // A new GWorld is accepted again.
    EXPECT_EQ(new_gworld(0, 0, 480, 640), 0);
}

struct NewGWorldRefusal {
    const char* name;
    std::vector<uint32_t> args;  // r3..r8
    int status;
};

TEST_F(GWorldBridge, NewGWorldRefusalTable) {
    put_rect(kBoundsRect, 0, 0, 480, 640);
    put_rect(kBoundsRect + 8, 0, 0, 1, 16381);
    put_rect(kBoundsRect + 16, 5, 5, 5, 10);
    // 2000 x 2000 is 4,000,000 pixel bytes.
    put_rect(kBoundsRect + 24, 0, 0, 2000, 2000);  // 4 MB: more than zone C holds
    const uint32_t v = kPortVariable;
    // Status 2 is a refused call and status 1 a memory fault. Pointer rows fault when their
    // operand crosses the end of memory at 0x11000000 or wraps past 2^32. A 16381-pixel row rounds
    // up to 16384 bytes and is refused, while RowLimitsOfTheBounds accepts 16380.
    const NewGWorldRefusal cases[] = {
        {"depth 32", {v, 32, kBoundsRect, 0, 0, 0}, 2},
        {"colour table given", {v, 8, kBoundsRect, 0x10080000, 0, 0}, 2},
        {"device given", {v, 8, kBoundsRect, 0, 1, 0}, 2},
        {"flags given", {v, 8, kBoundsRect, 0, 0, 4}, 2},
        {"port variable outside memory", {0x11000000u - 2, 8, kBoundsRect, 0, 0, 0}, 1},
        {"bounds pointer wraps", {v, 8, 0xFFFFFFFAu, 0, 0, 0}, 1},
        {"bounds odd", {v, 8, kBoundsRect + 1, 0, 0, 0}, 1},
        {"bounds outside memory", {v, 8, 0x11000000u - 6, 0, 0, 0}, 1},
        {"row of 16,381 bytes", {v, 8, kBoundsRect + 8, 0, 0, 0}, 2},
        {"empty bounds", {v, 8, kBoundsRect + 16, 0, 0, 0}, 2},
        {"zone full", {v, 8, kBoundsRect + 24, 0, 0, 0}, 2},
    };
    for (const NewGWorldRefusal& row : cases) {
        SCOPED_TRACE(row.name);
        guest.put32(kPortVariable, 0xABCDEF01u);
        const ZoneImage zoneBefore = image();
        const GWorldState before = gworld;
        EXPECT_EQ(call(kStubNewGWorld, row.args), row.status);
        // A refused call leaves pc at the stub instead of returning to the caller.
        EXPECT_EQ(pc, kStubNewGWorld);
        EXPECT_TRUE(same_gworld(gworld, before));
        EXPECT_EQ(guest.get32(kPortVariable), 0xABCDEF01u);
        ZoneImage after = image();
        after.memError = zoneBefore.memError;  // a failed allocation reports memFullErr
        EXPECT_TRUE(after == zoneBefore) << describe(after);
    }
}

TEST_F(GWorldBridge, NewGWorldNeedsAColourTableAndNoGWorld) {
    const uint32_t table = gworld.colorTable;
    gworld.colorTable = 0;
    // Without a colour table NewGWorld refuses; once one GWorld exists, a second is refused and
    // the first is kept as it was.
    EXPECT_EQ(new_gworld(0, 0, 10, 10), 2);
    gworld.colorTable = table;
    ASSERT_EQ(new_gworld(0, 0, 10, 10), 0);
    const GWorldState first = gworld;
    EXPECT_EQ(new_gworld(0, 0, 10, 10), 2);
    EXPECT_TRUE(same_gworld(gworld, first));
}

TEST_F(GWorldBridge, RowLimitsOfTheBounds) {
    ASSERT_EQ(new_gworld(0, 0, 1, 16380), 0);
    EXPECT_EQ(gworld.pixels.rowBytes, 16380u);
    // Disposal is refused while the GWorld is the current port (see DisposeRefusals), so the
    // current port is cleared first.
    gworld.currentPort = 0;
    ASSERT_EQ(call(kStubDisposeGWorld, {gworld.port}), 0);
    // Bounds from (-5, -3) to (0, -2) give 1 x 5 pixels, and the single-byte row still rounds up
    // to 4.
    ASSERT_EQ(new_gworld(-5, -3, 0, -2), 0);
    EXPECT_EQ(gworld.pixels.rowBytes, 4u);
    EXPECT_EQ(gworld.pixels.width, 1u);
}

TEST_F(GWorldBridge, FailedPortStoreDisposesTheNewGWorld) {
    // An odd GWorldPtr variable can be read but not stored to as a word.
    const ZoneImage before = image();
    put_rect(kBoundsRect, 0, 0, 20, 20);
    guest.put32(kPortVariable + 1, 0x11223344u);
    // The GWorld is built, the word store to the odd variable faults, and everything allocated is
    // freed again, so zone C matches the earlier snapshot.
    EXPECT_EQ(call(kStubNewGWorld, {kPortVariable + 1, 8, kBoundsRect, 0, 0, 0}), 1);
    EXPECT_EQ(pc, kStubNewGWorld);
    EXPECT_EQ(guest.get32(kPortVariable + 1), 0x11223344u);
    EXPECT_EQ(gworld.port, 0u);
    EXPECT_EQ(gworld.pixMapHandle, 0u);
    EXPECT_EQ(gworld.pixels.address, 0u);
    EXPECT_TRUE(image() == before) << describe(image());
}

TEST_F(GWorldBridge, SetAndGetGWorld) {
    create_offset_gworld();
    struct Case {
        const char* name;
        uint32_t port, device;
        int status;
    } const cases[] = {
        {"GWorld, no device", gworld.port, 0, 0}, {"GWorld with device 1", gworld.port, 1, 2},
        {"no port, no device", 0, 0, 0},          {"no port, device 1", 0, 1, 2},
        {"another port", gworld.port + 4, 0, 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Sentinels 0x55 and 0x66 show whether SetGWorld wrote anything. Only the GWorld's own
        // port or 0 is taken, and only with device 0.
        gworld.currentPort = 0x55, gworld.currentDevice = 0x66;
        EXPECT_EQ(call(kStubSetGWorld, {row.port, row.device}), row.status);
        EXPECT_EQ(gworld.currentPort, row.status == 0 ? row.port : 0x55u);
        EXPECT_EQ(gworld.currentDevice, row.status == 0 ? row.device : 0x66u);
    }
    gworld.currentPort = gworld.port, gworld.currentDevice = 0;
    ASSERT_EQ(call(kStubGetGWorld, {kPortVariable, kDeviceVariable}), 0);
    EXPECT_EQ(guest.get32(kPortVariable), gworld.port);
    EXPECT_EQ(guest.get32(kDeviceVariable), 0u);
    EXPECT_EQ(guest.state.r[3], kPortVariable);  // unchanged

    guest.put32(kPortVariable, 7);
    // The device variable lies at the end of memory, so the call faults before either variable is
    // written; the port variable keeps 7.
    EXPECT_EQ(call(kStubGetGWorld, {kPortVariable, 0x11000000u}), 1);
    EXPECT_EQ(guest.get32(kPortVariable), 7u);
    EXPECT_EQ(pc, kStubGetGWorld);
}

TEST_F(GWorldBridge, PixMapAndPixelCalls) {
    EXPECT_EQ(call(kStubGetGWorldPixMap, {0}), 2);  // no GWorld yet
    EXPECT_EQ(call(kStubLockPixels, {0}), 2);
    create_offset_gworld();
    ASSERT_EQ(call(kStubGetGWorldPixMap, {gworld.port}), 0);
    EXPECT_EQ(guest.state.r[3], gworld.pixMapHandle);
    // GetGWorldPixMap takes the port and answers the handle; PixMapNotice, LockPixels and
    // GetPixBaseAddr take the handle. Passing the other one is refused.
    EXPECT_EQ(call(kStubGetGWorldPixMap, {gworld.pixMapHandle}), 2);

    ASSERT_EQ(call(kStubPixMapNotice, {gworld.pixMapHandle}), 0);
    EXPECT_EQ(guest.state.r[3], gworld.pixMapHandle);
    EXPECT_EQ(call(kStubPixMapNotice, {gworld.port}), 2);

    ASSERT_EQ(call(kStubLockPixels, {gworld.pixMapHandle}), 0);
    // LockPixels answers 1 in r3.
    EXPECT_EQ(guest.state.r[3], 1u);
    ASSERT_EQ(call(kStubGetPixBaseAddr, {gworld.pixMapHandle}), 0);
    EXPECT_EQ(guest.state.r[3], gworld.pixels.address);
    EXPECT_EQ(call(kStubGetPixBaseAddr, {gworld.port}), 2);

    // Pixels that are no longer a live block of the zone do not lock.
    const PixelBlock pixels = gworld.pixels;
    // Growing the recorded size by 4 makes the pixel block no longer match its live heap block.
    gworld.pixels.size += 4;
    EXPECT_EQ(call(kStubLockPixels, {gworld.pixMapHandle}), 2);
    gworld.pixels = pixels;
}

TEST_F(GWorldBridge, BridgeRefusesOtherStubsAndAnUnusableStack) {
    EXPECT_EQ(call(0x10029860u, {}), 2);
    // r1 + 20 wraps to 0 here. In the next case it lands exactly at the end of memory, and after
    // that it is misaligned; all three fault before a GWorld is made.
    guest.state.r[1] = 0xFFFFFFECu;
    EXPECT_EQ(new_gworld(0, 0, 10, 10), 1);
    guest.state.r[1] = 0x11000000u - 20;
    EXPECT_EQ(new_gworld(0, 0, 10, 10), 1);
    guest.state.r[1] = kStackTop + 2;  // r1 + 20 not word-aligned
    EXPECT_EQ(new_gworld(0, 0, 10, 10), 1);
    EXPECT_EQ(gworld.port, 0u);
    uint32_t at = kStubNewGWorld;
    // A null GWorld state, null pc pointer or guest state without memory bytes is refused.
    EXPECT_EQ(classic_gworld_bridge(nullptr, zone.get(), &guest.state, &at), 2);
    EXPECT_EQ(classic_gworld_bridge(&gworld, zone.get(), &guest.state, nullptr), 2);
    GuestState empty = guest.state;
    empty.bytes = nullptr;
    EXPECT_EQ(classic_gworld_bridge(&gworld, zone.get(), &empty, &at), 2);
}

TEST_F(GWorldBridge, DisposeRefusals) {
    create_offset_gworld();
    const GWorldState before = gworld;
    EXPECT_EQ(call(kStubDisposeGWorld, {gworld.port + 4}), 2);
    gworld.currentPort = gworld.port;
    EXPECT_EQ(call(kStubDisposeGWorld, {gworld.port}), 2);  // still the current port
    EXPECT_EQ(pc, kStubDisposeGWorld);
    gworld.currentPort = 0;
    EXPECT_TRUE(same_gworld(gworld, before));
    PixelView view{};
    // The pixel view still resolves, so the refused disposals freed nothing.
    EXPECT_EQ(classic_gworld_pixels_view(&gworld.pixels, zone.get(), &guest.state, &view), 0);
}

TEST_F(GWorldBridge, FailedDisposalKeepsWhatItFreed) {
    create_offset_gworld();
    const uint32_t port = gworld.port;
    const uint32_t handle = gworld.pixMapHandle;
    const uint32_t pixels = gworld.pixels.address;
    // Something else freed the PixMap: the pixels go, then the handle fails.
    ASSERT_EQ(classic_dispose_handle(zone.get(), &guest.state, handle), 0);
    // Disposal frees the pixels first, then fails on the dead handle and stops before the port. It
    // keeps what it freed, so the pixel address is cleared and the port stays live.
    EXPECT_EQ(call(kStubDisposeGWorld, {port}), 2);
    EXPECT_EQ(pc, kStubDisposeGWorld);
    EXPECT_EQ(gworld.pixels.address, 0u);  // freed and cleared
    EXPECT_EQ(gworld.port, port);          // not reached
    EXPECT_EQ(gworld.pixMapHandle, handle);
    bool portLive = false, pixelsLive = false;
    for (const HeapBlock& b : zone->pointerBlocks) {
        if (b.live && b.address == port) portLive = true;
        if (b.live && b.address == pixels) pixelsLive = true;
    }
    EXPECT_TRUE(portLive);
    EXPECT_FALSE(pixelsLive);
}

}  // namespace
