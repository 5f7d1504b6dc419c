// The main device block, its attribute and next-device queries, and the gamma request.
#include "toolbox/quickdraw/device.h"

#include <gtest/gtest.h>

#include <vector>

#include "guest/core/big_endian.h"
#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"

namespace {

// A is the guest address where the 120-byte main device block is seeded.
constexpr uint32_t A = kMainDeviceBlock;

// The 120 bytes after seeding 640 x 480 x 8, with or without the device-list flags.
std::vector<uint8_t> expected_block(bool listFlags) {
    // Values are big-endian. The two master pointers at A and A + 4 point into the same block: the
    // device record starts at A + 8 and the PixMap record at A + 70. gdPMap holds A + 4, the
    // PixMap's handle.
    std::vector<uint8_t> b(120, 0);
    auto put16 = [&](size_t at, uint32_t v) { write_be16(b.data() + at, v); };
    auto put32 = [&](size_t at, uint32_t v) { write_be32(b.data() + at, v); };
    put32(0, A + 8);   // device master pointer
    put32(4, A + 70);  // PixMap master pointer
    // 0xA801 sets bits 15, 13, 11 and 0. These are exactly the attributes reported as 1 in
    // AttributesFollowTheFlagBits.
    if (listFlags) put16(28, 0xA801);
    put32(30, A + 4);  // gdPMap
    put16(46, 480);    // gdRect bottom
    put16(48, 640);    // gdRect right
    put16(80, 480);    // PixMap bounds bottom
    put16(82, 640);    // PixMap bounds right
    put16(102, 8);     // pixelSize
    return b;
}

class MainDevice : public ::testing::Test {
  protected:
    // Filling A - 8 through A + 127 with 0xEE shows any write outside the block's 120 bytes.
    void SetUp() override { std::fill(guest.at(A - 8), guest.at(A + 128), 0xEE); }
    TestGuest guest;
};

TEST_F(MainDevice, SeedingBuildsTheBlockImage) {
    ASSERT_EQ(classic_qd_seed_device_metadata(&guest.state, A, 640, 480, 8), 0);
    EXPECT_EQ(guest.get_bytes(A, 120), expected_block(false)) << guest.dump(A, 120);
    EXPECT_EQ(guest.get8(A - 1), 0xEEu);
    EXPECT_EQ(guest.get8(A + 120), 0xEEu);
}

TEST_F(MainDevice, DeviceListFlagsAndReseedingClearsThem) {
    ASSERT_EQ(classic_qd_seed_device_metadata(&guest.state, A, 640, 480, 8), 0);
    ASSERT_EQ(classic_qd_mark_device_list(&guest.state, A), 0);
    EXPECT_EQ(guest.get_bytes(A, 120), expected_block(true)) << guest.dump(A, 120);
    // Every GetMainDevice before the window reseeds: the flags go back to 0.
    ASSERT_EQ(classic_qd_seed_device_metadata(&guest.state, A, 640, 480, 8), 0);
    EXPECT_EQ(guest.get_bytes(A, 120), expected_block(false)) << guest.dump(A, 120);
}

// Each refusal returns 1 and leaves all 136 watched bytes as they were. The block must be even,
// must not wrap, and must lie below 0x11000000. Width and height must be between 1 and 0x7FFF, and
// depth 32 is refused. Only the low 16 bits of depth are read, so 0x10008 is accepted as 8.
TEST_F(MainDevice, SeedingRefusalsWriteNothing) {
    struct Case {
        const char* name;
        uint32_t block, width, height, depth;
    } const cases[] = {
        {"odd block", A + 1, 640, 480, 8},
        {"block wraps", 0xFFFFFFA0u, 640, 480, 8},
        {"block past memory", 0x11000000u - 118u, 640, 480, 8},
        {"width 0", A, 0, 480, 8},
        {"height 0x8000", A, 640, 0x8000, 8},
        {"width 0x10000", A, 0x10000, 480, 8},
        {"depth 32", A, 640, 480, 32},
        {"depth 0x10008 is 8 as s16", A, 640, 480, 0x10008},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto before = guest.get_bytes(A - 8, 136);
        const int status =
            classic_qd_seed_device_metadata(&guest.state, row.block, row.width, row.height, row.depth);
        if (row.depth == 0x10008) {
            EXPECT_EQ(status, 0);  // only the low 16 bits count
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(guest.get_bytes(A - 8, 136), before);
    }
}

// Attribute n reads bit n of gdFlags, so only 0, 11, 13 and 15 are 1 after marking. Attribute 16
// returns 1 and leaves the output untouched.
TEST_F(MainDevice, AttributesFollowTheFlagBits) {
    ASSERT_EQ(classic_qd_seed_device_metadata(&guest.state, A, 640, 480, 8), 0);
    ASSERT_EQ(classic_qd_mark_device_list(&guest.state, A), 0);
    for (uint16_t attribute = 0; attribute <= 15; ++attribute) {
        uint32_t bit = 99;
        ASSERT_EQ(classic_qd_device_attribute(&guest.state, A, attribute, &bit), 0);
        const bool set = attribute == 0 || attribute == 11 || attribute == 13 || attribute == 15;
        EXPECT_EQ(bit, set ? 1u : 0u) << "attribute " << attribute;
    }
    uint32_t bit = 99;
    EXPECT_EQ(classic_qd_device_attribute(&guest.state, A, 16, &bit), 1);
    EXPECT_EQ(bit, 99u);
    // Without the flags every attribute is 0.
    ASSERT_EQ(classic_qd_seed_device_metadata(&guest.state, A, 640, 480, 8), 0);
    ASSERT_EQ(classic_qd_device_attribute(&guest.state, A, 0, &bit), 0);
    EXPECT_EQ(bit, 0u);
}

// Each device argument is a handle: the master pointer is read first, then the record it points
// to. At 0x10FFFFFE the handle itself runs past the end. A record at 0x10FFFFF0 puts its fields
// past the end.
TEST_F(MainDevice, QueriesFaultOnUnreadableDevices) {
    uint32_t out = 99;
    guest.put32(0x10002000u, 0x10FFFFF0u);  // master pointer to a record past memory's end
    EXPECT_EQ(classic_qd_device_attribute(&guest.state, 0x10FFFFFEu, 0, &out), 1);
    EXPECT_EQ(classic_qd_device_attribute(&guest.state, 0x10002000u, 0, &out), 1);
    EXPECT_EQ(classic_qd_next_device(&guest.state, 0x10002000u, &out), 1);
    // With an odd record address, the 16-bit gdFlags read returns 1 and leaves out unchanged. The
    // 32-bit gdNextGD at record offset 30 is still read and returned.
    guest.put32(0x10002000u, 0x10003001u);  // odd record: gdFlags unreadable, gdNextGD fine
    EXPECT_EQ(classic_qd_device_attribute(&guest.state, 0x10002000u, 0, &out), 1);
    EXPECT_EQ(out, 99u);
    guest.put32(0x10003001u + 30, 0x12345678u);
    ASSERT_EQ(classic_qd_next_device(&guest.state, 0x10002000u, &out), 0);
    EXPECT_EQ(out, 0x12345678u);
}

// Seeding leaves gdNextGD at 0, so the main device has no successor.
TEST_F(MainDevice, NextDeviceOfTheMainDeviceIsNone) {
    ASSERT_EQ(classic_qd_seed_device_metadata(&guest.state, A, 640, 480, 8), 0);
    uint32_t next = 99;
    ASSERT_EQ(classic_qd_next_device(&guest.state, A, &next), 0);
    EXPECT_EQ(next, 0u);
}

// The parameter block holds refNum at +24 and csCode at +26. Only refNum 0 with csCode 8 gets
// status 0. In that case 0xFFEE is written at +16 and sign-extended into r3 as 0xFFFFFFEE. Other
// requests return 2 and odd or unreadable blocks return 1, and neither changes +16 or r3.
TEST(GammaRequest, OnlyTheGetGammaStatusIsAnsweredWithStatusErr) {
    constexpr uint32_t P = 0x10005000u;
    struct Case {
        const char* name;
        uint32_t block;
        int refNum, csCode;
        int status;
    } const cases[] = {
        {"get gamma", P, 0, 8, 0},
        {"csCode 9", P, 0, 9, 2},
        {"other driver", P, -1, 8, 2},
        {"odd block", P + 1, 0, 8, 1},
        {"block past memory", 0x11000000u - 30u, 0, 8, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestGuest guest;
        // The fields are written only when they lie inside guest memory. The past-memory case is
        // refused before anything is read.
        if (row.block + 28 <= 0x11000000u) {
            guest.put16(row.block + 24, static_cast<uint32_t>(row.refNum));
            guest.put16(row.block + 26, static_cast<uint32_t>(row.csCode));
        }
        guest.put16(P + 16, 0x1111);
        guest.state.r[3] = 0xAAAA;
        EXPECT_EQ(classic_qd_reject_gamma_status(&guest.state, row.block, 0), row.status);
        EXPECT_EQ(guest.get16(P + 16), row.status == 0 ? 0xFFEEu : 0x1111u);
        EXPECT_EQ(guest.state.r[3], row.status == 0 ? 0xFFFFFFEEu : 0xAAAAu);
    }
}

}  // namespace
