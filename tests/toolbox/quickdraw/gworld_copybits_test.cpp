// CopyBits inside the GWorld: rectangles in the GWorld's own coordinates
// (here not at the origin), overlapping copies and the refusals.
#include <gtest/gtest.h>

#include "tests/toolbox/quickdraw/gworld_test_zone.h"

namespace {

// The GWorld's bounds: 40 x 30 pixels with its top-left at (v 100, h 200).
constexpr int kTop = 100, kLeft = 200, kBottom = 130, kRight = 240;

class GWorldCopyBits : public ::testing::Test, public GWorldZone {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ok);
        // The GWorld is 40 x 30 at (100, 200); 40 is already a multiple of 4, so rowBytes is 40.
        ASSERT_EQ(new_gworld(kTop, kLeft, kBottom, kRight), 0);
        // CopyBits inside the GWorld is refused unless the GWorld is the current port, as
        // RefusedCallsWriteNothing checks.
        gworld.currentPort = gworld.port;
        fill();
        // The handle's master pointer gives the PixMap's address, the only srcBits accepted.
        pixMap = guest.get32(gworld.pixMapHandle);
    }
    void fill() {
        for (uint32_t y = 0; y < 30; ++y) {
            // Each pixel gets (y * 40 + x) & 0xFF, so within any 256 consecutive pixels every
            // value is distinct; for example (1, 0) holds 40, and (6, 16) wraps back to 0.
            for (uint32_t x = 0; x < 40; ++x) guest.put8(pixel(y, x), (y * 40 + x) & 0xFF);
        }
    }
    uint32_t pixel(uint32_t y, uint32_t x) const {
        // y and x are offsets from the GWorld's top-left, not GWorld coordinates.
        return gworld.pixels.address + y * gworld.pixels.rowBytes + x;
    }
    std::vector<uint8_t> pixels() { return guest.get_bytes(gworld.pixels.address, gworld.pixels.size); }

    // CopyBits(srcBits, dstBits, srcRect, dstRect, mode, maskRgn) with the GWorld's own PixMap and port.
    int copy_bits(uint32_t src = 0, uint32_t dst = 0, uint32_t mode = 0, uint32_t mask = 0) {
        // dstBits defaults to port + 2, the address of the port's portPixMap field.
        return call(kStubCopyBitsInGWorld, {src == 0 ? pixMap : src, dst == 0 ? gworld.port + 2 : dst,
                                            kSourceRect, kDestRect, mode, mask});
    }

    uint32_t pixMap = 0;
};

struct CopyCase {
    const char* name;
    int s[4];  // source rect in GWorld coordinates: top, left, bottom, right
    int d[4];
    int status;
};

TEST_F(GWorldCopyBits, CopyTable) {
    // Rectangles are in GWorld coordinates and must lie inside (100, 200)-(130, 240), be non-empty
    // and match in size. For example, {0, 0, 10, 10} is outside the bounds, and a source ending at
    // 131 passes the bottom by one row.
    const CopyCase cases[] = {
        {"overlap, moving right and down", {100, 200, 120, 230}, {103, 205, 123, 235}, 0},
        {"overlap, moving left and up", {105, 210, 130, 240}, {100, 202, 125, 232}, 0},
        {"whole GWorld onto itself", {100, 200, 130, 240}, {100, 200, 130, 240}, 0},
        {"single pixel to the last corner", {100, 200, 101, 201}, {129, 239, 130, 240}, 0},
        {"different sizes", {100, 200, 110, 210}, {100, 200, 110, 211}, 2},
        {"source above the GWorld", {99, 200, 109, 210}, {100, 200, 110, 210}, 2},
        {"destination left of the GWorld", {100, 200, 110, 210}, {100, 199, 110, 209}, 2},
        {"source past the bottom", {121, 200, 131, 210}, {100, 200, 110, 210}, 2},
        {"destination past the right", {100, 200, 110, 210}, {100, 231, 110, 241}, 2},
        {"empty source", {100, 200, 100, 210}, {100, 200, 100, 210}, 2},
        {"inverted source", {110, 200, 100, 210}, {110, 200, 100, 210}, 2},
        {"GWorld coordinates taken as origin-relative", {0, 0, 10, 10}, {0, 0, 10, 10}, 2},
    };
    for (const CopyCase& row : cases) {
        SCOPED_TRACE(row.name);
        fill();
        put_rect(kSourceRect, row.s[0], row.s[1], row.s[2], row.s[3]);
        put_rect(kDestRect, row.d[0], row.d[1], row.d[2], row.d[3]);
        const std::vector<uint8_t> before = pixels();
        std::vector<uint8_t> expected = before;
        // The expected image reads only from the snapshot, so overlapping rows must come out as if
        // the source were copied out first. Indices subtract kTop and kLeft to turn GWorld
        // coordinates into pixel offsets.
        if (row.status == 0) {
            // Every destination pixel takes the source pixel as it was before the copy.
            const uint32_t rb = gworld.pixels.rowBytes;
            for (int y = 0; y < row.s[2] - row.s[0]; ++y) {
                for (int x = 0; x < row.s[3] - row.s[1]; ++x) {
                    expected[(row.d[0] - kTop + y) * rb + (row.d[1] - kLeft + x)] =
                        before[(row.s[0] - kTop + y) * rb + (row.s[1] - kLeft + x)];
                }
            }
        }
        EXPECT_EQ(copy_bits(), row.status);
        EXPECT_EQ(pixels(), expected);
        // Success returns to the caller with the low bits cleared; a refusal leaves pc at the
        // stub.
        EXPECT_EQ(pc, row.status == 0 ? (kReturnAddress & ~3u) : kStubCopyBitsInGWorld);
    }
}

TEST_F(GWorldCopyBits, RefusedCallsWriteNothing) {
    put_rect(kSourceRect, 100, 200, 110, 210);
    put_rect(kDestRect, 105, 205, 115, 215);
    const std::vector<uint8_t> before = pixels();
    struct Case {
        const char* name;
        uint32_t src, dst, mode, mask;
        int status;
    } const cases[] = {
        {"source is not the GWorld's PixMap", pixMap + 2, 0, 0, 0, 2},
        {"destination is not the port's PixMap field", 0, gworld.port, 0, 0, 2},
        {"transfer mode srcOr", 0, 0, 1, 0, 2},
        {"mask region", 0, 0, 0, 0x10470000u, 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The source must be the GWorld's PixMap and the destination its port field, with mode 0
        // and no mask region; anything else is refused with the pixels untouched.
        EXPECT_EQ(copy_bits(row.src, row.dst, row.mode, row.mask), row.status);
        EXPECT_EQ(pixels(), before);
    }
    gworld.currentPort = 0;
    EXPECT_EQ(copy_bits(), 2);
    gworld.currentPort = gworld.port;
    // Unreadable rectangles are faults.
    EXPECT_EQ(call(kStubCopyBitsInGWorld, {pixMap, gworld.port + 2, kSourceRect + 1, kDestRect, 0, 0}), 1);
    EXPECT_EQ(call(kStubCopyBitsInGWorld, {pixMap, gworld.port + 2, kSourceRect, 0xFFFFFFFAu, 0, 0}), 1);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(copy_bits(), 0);  // the same call with everything in order goes through
}

TEST_F(GWorldCopyBits, PixMapFieldsMustStillDescribeTheGWorld) {
    put_rect(kSourceRect, 100, 200, 110, 210);
    put_rect(kDestRect, 105, 205, 115, 215);
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t width;
        uint32_t value;
    } const cases[] = {
        {"baseAddr moved", 0, 32, gworld.pixels.address + 4},
        {"rowBytes without the PixMap flag", 4, 16, gworld.pixels.rowBytes},
        {"pixelSize 16", 32, 16, 16},
        {"another colour table", 42, 32, gworld.colorTable + 4},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // row.width is in bits, so 16 or 32 saves 2 or 4 bytes to restore after the case.
        const auto saved = guest.get_bytes(pixMap + row.offset, row.width / 8);
        row.width == 16 ? guest.put16(pixMap + row.offset, row.value)
                        : guest.put32(pixMap + row.offset, row.value);
        const std::vector<uint8_t> before = pixels();
        // CopyBits re-checks the PixMap against the GWorld each call, so changing baseAddr, the
        // rowBytes flag, pixelSize or the colour table handle makes it refuse.
        EXPECT_EQ(copy_bits(), 2);
        EXPECT_EQ(pixels(), before);
        guest.put_bytes(pixMap + row.offset, saved);
    }
}

}  // namespace
