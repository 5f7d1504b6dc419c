// Rectangle copies between two views, and the clipped, masked blit.
#include "toolbox/quickdraw/pixels_copy.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// A host image: width x height pixels in rows of rowBytes.
struct Image {
    // The buffer is rowBytes x height bytes, filled with values counting up from first (wrapping
    // at 256), so each byte tells where it came from; the view covers the padding past the width
    // as well.
    Image(uint32_t w, uint32_t h, uint32_t rb, uint8_t first) : bytes(size_t{rb} * h) {
        std::iota(bytes.begin(), bytes.end(), first);
        view = PixelView{bytes.data(), bytes.size(), w, h, rb};
    }
    // Rows are indexed by rowBytes, so padding bytes past the width can be read too.
    uint8_t at(uint32_t y, uint32_t x) const { return bytes[size_t{y} * view.rowBytes + x]; }
    std::vector<uint8_t> bytes;
    PixelView view;
};

TEST(IndexedCopyRect, CopiesBetweenViewsWithDifferentRowBytes) {
    Image source(10, 8, 12, 0);
    Image destination(6, 5, 8, 100);
    // A copy taken before the call, to predict every byte the copy must leave alone.
    const Image original = destination;
    // QdRect is top, left, bottom, right: source rows 2..4 and columns 3..6 go to destination rows
    // 1..3 and columns 2..5, so destination (1, 2) gets source (2, 3).
    ASSERT_EQ(indexed_copy_rect(destination.view, source.view, QdRect{2, 3, 5, 7}, QdRect{1, 2, 4, 6}), 0);
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // x runs to the destination's rowBytes of 8, so padding columns 6 and 7 are checked to
            // be unchanged as well.
            const bool inside = y >= 1 && y < 4 && x >= 2 && x < 6;
            const uint8_t want = inside ? source.at(y - 1 + 2, x - 2 + 3) : original.at(y, x);
            EXPECT_EQ(destination.bytes[y * 8 + x], want) << "row " << y << " column " << x;
        }
    }
}

TEST(IndexedCopyRect, Refusals) {
    Image source(10, 8, 12, 0);
    Image destination(6, 5, 8, 100);
    // Each case returns 2 and writes nothing; the last puts a destination of height 2 (same as the
    // source) at the lowest int32 top, where bottom - top and bounds checks must not overflow.
    struct Case {
        const char* name;
        QdRect s, d;
        int status;
    } const cases[] = {
        {"empty source", {2, 2, 2, 4}, {0, 0, 0, 2}, 2},
        {"sizes differ", {0, 0, 2, 2}, {0, 0, 2, 3}, 2},
        {"negative destination", {0, 0, 2, 2}, {-1, 0, 1, 2}, 2},
        {"source past its view", {7, 0, 9, 2}, {0, 0, 2, 2}, 2},
        {"destination past its width", {0, 0, 2, 2}, {0, 5, 2, 7}, 2},
        {"huge rectangles do not overflow", {0, 0, 2, 2}, {-2147483647 - 1, 0, -2147483647 + 1, 2}, 2},
    };
    const std::vector<uint8_t> before = destination.bytes;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(indexed_copy_rect(destination.view, source.view, row.s, row.d), row.status);
        EXPECT_EQ(destination.bytes, before);
    }
    // A rowBytes of 5, below the width of 6, makes the view itself malformed, which gives status 1
    // rather than 2.
    PixelView narrow = destination.view;
    narrow.rowBytes = 5;  // shorter than a row
    EXPECT_EQ(indexed_copy_rect(narrow, source.view, QdRect{0, 0, 1, 1}, QdRect{0, 0, 1, 1}), 1);
    PixelView shortView = destination.view;
    // The view needs 4 x 8 + 6 = 38 bytes to hold its last row; 37 falls one pixel short.
    shortView.size -= 3;  // the last row's last pixel is missing
    EXPECT_EQ(indexed_copy_rect(shortView, source.view, QdRect{0, 0, 1, 1}, QdRect{0, 0, 1, 1}), 1);
    EXPECT_EQ(destination.bytes, before);
}

// The last two arguments are horizontal then vertical placement: the 4 x 2 source at (-2, 1) loses
// columns 0 and 1, and its columns 2 and 3 land in destination columns 0 and 1 of rows 1 and 2.
TEST(IndexedBlit, ClipsAtTheLeftEdge) {
    Image destination(8, 4, 8, 0);
    Image source(4, 2, 4, 200);
    const Image original = destination;
    ASSERT_EQ(indexed_blit(destination.view, source.view, nullptr, -2, 1), 0);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const bool inside = (y == 1 || y == 2) && x < 2;
            const uint8_t want = inside ? source.at(y - 1, x + 2) : original.at(y, x);
            EXPECT_EQ(destination.at(y, x), want) << "row " << y << " column " << x;
        }
    }
}

// Mask bytes {0, 1, 7, 0} select source pixels (0, 1) and (1, 0); the 7 shows that any nonzero
// byte counts as set.
TEST(IndexedBlit, MaskAndPlacementsOutside) {
    Image destination(8, 4, 8, 0);
    Image source(2, 2, 4, 200);
    Image mask(2, 2, 2, 0);
    mask.bytes = {0, 1, 7, 0};
    // Assigning bytes may reallocate the vector, so the view's pointer is taken again.
    mask.view.pixels = mask.bytes.data();
    const std::vector<uint8_t> before = destination.bytes;
    // Placements wholly outside the destination return 0 and write nothing.
    EXPECT_EQ(indexed_blit(destination.view, source.view, &mask.view, 8, 0), 0);   // right of it
    EXPECT_EQ(indexed_blit(destination.view, source.view, &mask.view, -2, 0), 0);  // left of it
    EXPECT_EQ(indexed_blit(destination.view, source.view, &mask.view, 0, -2), 0);  // above it
    EXPECT_EQ(destination.bytes, before);

    // At (6, 2) source (0, 1) lands at destination row 2, column 7 and source (1, 0) at row 3,
    // column 6; the other two are masked off.
    ASSERT_EQ(indexed_blit(destination.view, source.view, &mask.view, 6, 2), 0);
    std::vector<uint8_t> expected = before;
    expected[2 * 8 + 7] = source.at(0, 1);
    expected[3 * 8 + 6] = source.at(1, 0);
    EXPECT_EQ(destination.bytes, expected);

    // A 3 x 2 mask does not match the 2 x 2 source, and an empty source view is malformed; both
    // give 1.
    Image wrongMask(3, 2, 3, 0);
    EXPECT_EQ(indexed_blit(destination.view, source.view, &wrongMask.view, 0, 0), 1);
    PixelView none{};
    EXPECT_EQ(indexed_blit(destination.view, none, nullptr, 0, 0), 1);
}

}  // namespace
