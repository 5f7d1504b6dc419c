// BlockMove and GetVol.
#include "toolbox/memory/block_move.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"
#include "toolbox/files/get_vol.h"

namespace {

// A sixteen-byte scratch buffer; each BlockMove case starts with the bytes 1 to 16 in it.
constexpr uint32_t kBuf = 0x10004000u;
// The end of guest memory in these tests: a range that ends exactly here is accepted, and one that
// runs a byte further is refused.
constexpr uint32_t kEnd = 0x11000000u;

class BlockMove : public ::testing::Test {
  protected:
    void SetUp() override {
        for (uint32_t i = 0; i < 16; ++i) guest.put8(kBuf + i, i + 1);
    }
    TestGuest guest;
};

// Each case must act like memmove whichever way the ranges overlap. Up by 2 copies 1..6 to offsets
// 2..7, giving 1, 2, 1, 2, 3, 4, 5, 6, with 9 onward unchanged.
TEST_F(BlockMove, OverlapEitherWayCopiesTheSourceAsItWas) {
    struct Case {
        const char* name;
        uint32_t src, dst, count;
        std::vector<uint8_t> expected;  // the 16 bytes afterwards
    } const cases[] = {
        {"up by 2", kBuf, kBuf + 2, 6, {1, 2, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"down by 2", kBuf + 2, kBuf, 6, {3, 4, 5, 6, 7, 8, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"disjoint", kBuf, kBuf + 8, 4, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 13, 14, 15, 16}},
        {"onto itself", kBuf, kBuf, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // SetUp runs again for each row, so every case starts from 1..16.
        SetUp();
        ASSERT_EQ(ppc_block_move(&guest.state, row.src, row.dst, row.count), 0);
        EXPECT_EQ(guest.get_bytes(kBuf, 16), row.expected) << guest.dump(kBuf, 16);
    }
}

TEST_F(BlockMove, CountAndRangeEdges) {
    const auto before = guest.get_bytes(kBuf, 16);
    EXPECT_EQ(ppc_block_move(&guest.state, 0, 0xFFFFFFF0u, 0), 0);            // count 0: no range check
    EXPECT_EQ(ppc_block_move(&guest.state, kBuf, kBuf + 4, 0xFFFFFFFFu), 1);  // -1
    // A count with the top bit set is refused with status 1 before any byte is copied.
    EXPECT_EQ(ppc_block_move(&guest.state, kBuf, kBuf + 4, 0x80000000u), 1);
    // Ranges that run one byte past kEnd, as source or destination, are refused, as is a source
    // starting just below the guest.
    EXPECT_EQ(ppc_block_move(&guest.state, kEnd - 4, kBuf, 5), 1);
    EXPECT_EQ(ppc_block_move(&guest.state, kBuf, kEnd - 4, 5), 1);
    EXPECT_EQ(ppc_block_move(&guest.state, 0x0FFFFFFFu, kBuf, 2), 1);
    // None of the refused calls changed the buffer.
    EXPECT_EQ(guest.get_bytes(kBuf, 16), before);
    EXPECT_EQ(ppc_block_move(&guest.state, kBuf, kEnd - 4, 4), 0);
    EXPECT_EQ(guest.get_bytes(kEnd - 4, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // A default GuestState has no memory, so only a zero count succeeds.
    GuestState empty{};
    EXPECT_EQ(ppc_block_move(&empty, kBuf, kBuf, 0), 0);
    EXPECT_EQ(ppc_block_move(&empty, kBuf, kBuf, 1), 1);
}

// With no name pointer, the current volume -42 is written at r4 as 0xFFD6, and r3 gets 0.
TEST(GetVol, WritesTheCurrentVolume) {
    TestGuest guest;
    guest.state.current_vref = -42;
    guest.state.r[3] = 0;
    guest.state.r[4] = kBuf;
    ASSERT_EQ(ppc_getvol(&guest.state), 0);
    EXPECT_EQ(guest.get16(kBuf), 0xFFD6u);
    EXPECT_EQ(guest.state.r[3], 0u);
}

// A name pointer or no current volume gives status 2, and a bad result address gives status 1. In
// every case the result slot keeps 0x7777 and r3 is unchanged.
TEST(GetVol, Refusals) {
    struct Case {
        const char* name;
        uint32_t r3, r4;
        int16_t vref;
        int status;
    } const cases[] = {
        {"volume name given", kBuf + 8, kBuf, -42, 2},
        {"no current volume", 0, kBuf, 0, 2},
        {"odd result address", 0, kBuf + 1, -42, 1},
        {"result past memory", 0, kEnd, -42, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestGuest guest;
        guest.put16(kBuf, 0x7777);
        guest.state.current_vref = row.vref;
        guest.state.r[3] = row.r3;
        guest.state.r[4] = row.r4;
        EXPECT_EQ(ppc_getvol(&guest.state), row.status);
        EXPECT_EQ(guest.get16(kBuf), 0x7777u);
        EXPECT_EQ(guest.state.r[3], row.r3);
    }
}

}  // namespace
