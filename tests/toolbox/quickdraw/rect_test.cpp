// SetRect, OffsetRect, PtInRect and SectRect on guest rectangles.
#include "toolbox/quickdraw/rect.h"

#include <gtest/gtest.h>

#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"

namespace {

// TestGuest maps 0x10000000 .. 0x10FFFFFF, so kEndOfMemory is one past the last byte; the three
// rectangles sit 16 bytes apart.
constexpr uint32_t kRect = 0x10002000u;
constexpr uint32_t kOther = 0x10002010u;
constexpr uint32_t kResult = 0x10002020u;
constexpr uint32_t kEndOfMemory = 0x11000000u;

class QuickDrawRect : public ::testing::Test {
  protected:
    // A guest Rect is four big-endian 16-bit words in top, left, bottom, right order.
    void put_rect(uint32_t a, int t, int l, int b, int r) {
        guest.put16(a, t), guest.put16(a + 2, l), guest.put16(a + 4, b), guest.put16(a + 6, r);
    }
    std::vector<int> rect_at(uint32_t a) {
        // gets16 sign-extends, so 0xFFFF reads back as -1.
        return {guest.gets16(a), guest.gets16(a + 2), guest.gets16(a + 4), guest.gets16(a + 6)};
    }
    TestGuest guest;
};

TEST_F(QuickDrawRect, SetRectTakesLowHalvesInTopLeftBottomRightOrder) {
    // SetRect(r, left, top, right, bottom).
    ASSERT_EQ(classic_qd_set_rect(&guest.state, kRect, 0xABCD0004u, 3, 0xFFFFFFFFu, 0x00018000u), 0);
    // Low halves: top 3, left 0xABCD0004 gives 4, right 0xFFFFFFFF gives -1, bottom 0x00018000
    // gives -32768.
    EXPECT_EQ(rect_at(kRect), (std::vector<int>{3, 4, -32768, -1}));
}

TEST_F(QuickDrawRect, RectWritersRefuseBadAddressesWithoutWriting) {
    // A misaligned address, a rectangle running two bytes past the end, one starting just below
    // the base, and one far above memory.
    const uint32_t addresses[] = {kRect + 1, kEndOfMemory - 6, 0x0FFFFFFEu, 0xFFFFFFFEu};
    for (uint32_t a : addresses) {
        SCOPED_TRACE(hex32(a));
        // Only addresses inside memory can be seeded; the writers must return 1 and leave both
        // watched areas as they were.
        if (a >= 0x10000000u && a < kEndOfMemory) guest.put_bytes(a, {1, 2, 3, 4, 5, 6});
        const auto before = guest.get_bytes(kEndOfMemory - 16, 16);
        const auto beforeOdd = guest.get_bytes(kRect, 16);
        EXPECT_EQ(classic_qd_set_rect(&guest.state, a, 1, 2, 3, 4), 1);
        EXPECT_EQ(classic_qd_offset_rect(&guest.state, a, 1, 1), 1);
        EXPECT_EQ(guest.get_bytes(kEndOfMemory - 16, 16), before);
        EXPECT_EQ(guest.get_bytes(kRect, 16), beforeOdd);
    }
}

struct OffsetCase {
    const char* name;
    std::vector<int> rect;
    int32_t dh, dv;
    std::vector<int> expected;
};

TEST_F(QuickDrawRect, OffsetRectWrapsEachFieldTo16Bits) {
    // dh moves left and right, dv moves top and bottom; 0x10001 keeps low half 1, and -0x10001
    // (0xFFFEFFFF) keeps 0xFFFF, which is -1.
    const OffsetCase cases[] = {
        {"left wraps to -32768", {0, 32767, 10, 10}, 1, 0, {0, -32768, 10, 11}},
        {"vertical only", {1, 2, 3, 4}, 0, -5, {-4, 2, -2, 4}},
        {"large offsets keep the low 16 bits", {0, 0, 0, 0}, 0x10001, -0x10001, {-1, 1, -1, 1}},
    };
    for (const OffsetCase& row : cases) {
        SCOPED_TRACE(row.name);
        put_rect(kRect, row.rect[0], row.rect[1], row.rect[2], row.rect[3]);
        ASSERT_EQ(classic_qd_offset_rect(&guest.state, kRect, row.dh, row.dv), 0);
        EXPECT_EQ(rect_at(kRect), row.expected);
    }
}

TEST_F(QuickDrawRect, PtInRectIncludesTopLeftAndExcludesBottomRight) {
    struct Case {
        std::vector<int> rect;
        uint32_t point;  // v high, h low
        uint32_t inside;
    } const cases[] = {
        {{10, 20, 11, 21}, (10u << 16) | 20u, 1}, {{0, 0, 10, 20}, (10u << 16) | 20u, 0},
        {{0, 0, 10, 20}, (9u << 16) | 19u, 1},    {{-10, -10, 0, 0}, 0xFFFFFFFFu, 1},  // v -1, h -1
        {{0, 0, 10, 20}, (5u << 16) | 20u, 0},
    };
    for (const Case& row : cases) {
        put_rect(kRect, row.rect[0], row.rect[1], row.rect[2], row.rect[3]);
        ASSERT_EQ(classic_qd_pt_in_rect(&guest.state, row.point, kRect), 0);
        EXPECT_EQ(guest.state.r[3], row.inside) << hex32(row.point);
    }
    // A misaligned rectangle returns 1 and leaves r3 at its marker.
    guest.state.r[3] = 7;
    EXPECT_EQ(classic_qd_pt_in_rect(&guest.state, 0, kRect + 1), 1);
    EXPECT_EQ(guest.state.r[3], 7u);
}

TEST_F(QuickDrawRect, SectRectWritesTheIntersectionOrZeros) {
    struct Case {
        std::vector<int> a, b, result;
        uint32_t r3;
    } const cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, 0},  // touching edges only
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, 1},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, 0},
        {{-5, -5, 5, 5}, {-10, 0, 0, 10}, {-5, 0, 0, 5}, 1},
    };
    for (const Case& row : cases) {
        put_rect(kRect, row.a[0], row.a[1], row.a[2], row.a[3]);
        put_rect(kOther, row.b[0], row.b[1], row.b[2], row.b[3]);
        // The result is prefilled with 99s so that writing zeros for an empty intersection can be
        // seen.
        put_rect(kResult, 99, 99, 99, 99);
        ASSERT_EQ(classic_qd_sect_rect(&guest.state, kRect, kOther, kResult), 0);
        EXPECT_EQ(rect_at(kResult), row.result);
        EXPECT_EQ(guest.state.r[3], row.r3);
    }
}

TEST_F(QuickDrawRect, SectRectFaultsWriteNothing) {
    put_rect(kResult, 99, 99, 99, 99);
    guest.state.r[3] = 5;
    EXPECT_EQ(classic_qd_sect_rect(&guest.state, kRect + 1, kOther, kResult), 1);
    // The second rectangle runs past the end of memory; with each fault the result and r3 stay as
    // they were.
    EXPECT_EQ(classic_qd_sect_rect(&guest.state, kRect, kEndOfMemory - 4, kResult), 1);
    EXPECT_EQ(classic_qd_sect_rect(&guest.state, kRect, kOther, kResult + 1), 1);
    EXPECT_EQ(rect_at(kResult), (std::vector<int>{99, 99, 99, 99}));
    EXPECT_EQ(guest.state.r[3], 5u);
}

}  // namespace
