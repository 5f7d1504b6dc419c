// SetEntries into the display palette, 'clut' decoding, and RGBA expansion of the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "toolbox/quickdraw/pixels_rgba.h"

namespace {

// ColorSpec bytes: value, red, green, blue (u16 each, big-endian).
void put_spec(std::vector<uint8_t>& table, size_t i, uint32_t value, uint32_t r, uint32_t g, uint32_t b) {
    // Spec i takes bytes i*8 .. i*8+7, each of the four words stored high byte first.
    const uint32_t words[4] = {value, r, g, b};
    for (int w = 0; w < 4; ++w) {
        table[i * 8 + w * 2] = static_cast<uint8_t>(words[w] >> 8);
        table[i * 8 + w * 2 + 1] = static_cast<uint8_t>(words[w]);
    }
}

// Compares every byte of the two palettes, alpha included.
bool same_palette(const DisplayPalette& a, const DisplayPalette& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every channel of entry i is set to i, so an entry left untouched is easy to tell apart from a
// written one.
DisplayPalette marked_palette() {
    DisplayPalette p{};
    for (int i = 0; i < 256; ++i)
        p.rgba[i][0] = p.rgba[i][1] = p.rgba[i][2] = p.rgba[i][3] = static_cast<uint8_t>(i);
    return p;
}

TEST(SetEntries, TakesHighBytesWithOpaqueAlpha) {
    std::vector<uint8_t> table(256 * 8);
    // Spec i sets palette index 255 - i to red (i << 8) | 0x77, green 0x3400 and blue 0x56FF; the
    // last argument of the call is the spec count minus one.
    for (size_t i = 0; i < 256; ++i) put_spec(table, i, 255 - i, (i << 8) | 0x77, 0x3400, 0x56FF);
    DisplayPalette palette{};
    ASSERT_EQ(indexed_set_entries(&palette, table.data(), table.size(), 255), 0);
    // Only the high byte of each channel is kept: red 0x0077 becomes 0, green 0x3400 becomes 0x34,
    // blue 0x56FF becomes 0x56, and alpha is always 0xFF.
    EXPECT_EQ(palette.rgba[255][0], 0);  // entry 0 wrote index 255
    EXPECT_EQ(palette.rgba[255][1], 0x34);
    EXPECT_EQ(palette.rgba[255][2], 0x56);
    EXPECT_EQ(palette.rgba[255][3], 0xFF);
    EXPECT_EQ(palette.rgba[0][0], 255);  // entry 255's red 0xFF77
    // Index 10 is written by spec 245, whose red is 0xF577, giving 245.
    EXPECT_EQ(palette.rgba[10][0], 245);
}

TEST(SetEntries, RefusedAsAWhole) {
    std::vector<uint8_t> table(256 * 8);
    for (size_t i = 0; i < 256; ++i) put_spec(table, i, i, 0xFFFF, 0xFFFF, 0xFFFF);
    // Value 256 lies past the last palette index; equality with the marked palette afterwards
    // shows specs 0..199 were not applied either.
    put_spec(table, 200, 256, 0, 0, 0);  // one bad value late in the table
    DisplayPalette palette = marked_palette();
    EXPECT_EQ(indexed_set_entries(&palette, table.data(), table.size(), 255), 1);
    EXPECT_TRUE(same_palette(palette, marked_palette()));
}

TEST(SetEntries, LaterDuplicateWinsAndLimits) {
    std::vector<uint8_t> table(2 * 8);
    put_spec(table, 0, 7, 0x1100, 0x2200, 0x3300);
    put_spec(table, 1, 7, 0xAA00, 0xBB00, 0xCC00);
    DisplayPalette palette = marked_palette();
    // Both specs name index 7 and the second is applied last, so it sets the colour.
    ASSERT_EQ(indexed_set_entries(&palette, table.data(), table.size(), 1), 0);
    EXPECT_EQ(palette.rgba[7][0], 0xAA);
    EXPECT_EQ(palette.rgba[7][1], 0xBB);
    EXPECT_EQ(palette.rgba[7][2], 0xCC);
    EXPECT_EQ(palette.rgba[6][0], 6);  // untouched entries stay

    const DisplayPalette before = palette;
    // Each refusal returns 1 and leaves the palette as it was: 15 bytes for two specs, a negative
    // count, 257 specs in 2048 bytes, and null table or palette.
    EXPECT_EQ(indexed_set_entries(&palette, table.data(), table.size() - 1, 1), 1);  // table one byte short
    EXPECT_EQ(indexed_set_entries(&palette, table.data(), table.size(), -1), 1);
    EXPECT_EQ(indexed_set_entries(&palette, table.data(), 256 * 8, 256), 1);
    EXPECT_EQ(indexed_set_entries(&palette, nullptr, 16, 0), 1);
    EXPECT_EQ(indexed_set_entries(nullptr, table.data(), table.size(), 0), 1);
    EXPECT_TRUE(same_palette(palette, before));
}

TEST(DecodeClut, WholePaletteOrNothing) {
    std::vector<uint8_t> clut(8 + 256 * 8);
    // ctSize is the big-endian word at header bytes 6..7 and holds the entry count minus one, so
    // 255 means 256 specs.
    clut[6] = 0, clut[7] = 255;  // ctSize
    // Spec i gives index i red i << 8, green 0 and blue 0xFF00, so index 9 decodes to 9, 0, 0xFF
    // with alpha 0xFF.
    for (size_t i = 0; i < 256; ++i) put_spec(clut, 1 + i, i, i << 8, 0, 0xFF00);
    // put_spec indexes from the start of the data: shift by the 8-byte header.
    DisplayPalette palette = marked_palette();
    ASSERT_EQ(indexed_decode_clut(clut.data(), clut.size(), &palette), 0);
    EXPECT_EQ(palette.rgba[9][0], 9);
    EXPECT_EQ(palette.rgba[9][1], 0);
    EXPECT_EQ(palette.rgba[9][2], 0xFF);
    EXPECT_EQ(palette.rgba[9][3], 0xFF);

    const DisplayPalette decoded = palette;
    std::vector<uint8_t> repeated = clut;
    // Spec 100 now repeats value 99 and no spec names 100; decoding refuses this with 1, unlike
    // SetEntries, where a later duplicate simply wins.
    put_spec(repeated, 1 + 100, 99, 0, 0, 0);
    EXPECT_EQ(indexed_decode_clut(repeated.data(), repeated.size(), &palette), 1);
    std::vector<uint8_t> small = clut;
    // ctSize 254 gives only 255 entries, and a partial palette is refused.
    small[7] = 254;
    EXPECT_EQ(indexed_decode_clut(small.data(), small.size(), &palette), 1);
    // One byte short of the last spec, then shorter than the 8-byte header.
    EXPECT_EQ(indexed_decode_clut(clut.data(), clut.size() - 1, &palette), 1);
    EXPECT_EQ(indexed_decode_clut(clut.data(), 7, &palette), 1);
    // No refusal wrote anything: the palette still equals the first decode.
    EXPECT_TRUE(same_palette(palette, decoded));
}

class ScreenToRgba : public ::testing::Test {
  protected:
    // A 640 x 480 window block with 640 row bytes; pixel value (x + 3y) mod 256.
    ScreenToRgba() : pixels(640 * 480) {
        for (uint32_t y = 0; y < 480; ++y) {
            // The uint8_t cast keeps x + 3y modulo 256, so e.g. (17, 555) holds 606 - 512 = 94.
            for (uint32_t x = 0; x < 640; ++x) pixels[y * 640 + x] = static_cast<uint8_t>(x + 3 * y);
        }
        view = PixelView{pixels.data(), pixels.size(), 640, 480, 640};
        // Each channel is a different function of the index, so a swapped or shifted channel shows
        // up.
        for (int i = 0; i < 256; ++i) {
            palette.rgba[i][0] = static_cast<uint8_t>(i);
            palette.rgba[i][1] = static_cast<uint8_t>(255 - i);
            palette.rgba[i][2] = static_cast<uint8_t>(i ^ 0x5A);
            palette.rgba[i][3] = 0xFF;
        }
    }
    // Mirrors the fixture's palette for the value stored at (y, x).
    std::vector<uint8_t> expected_pixel(uint32_t y, uint32_t x) {
        const uint8_t v = static_cast<uint8_t>(x + 3 * y);
        return {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v ^ 0x5A), 0xFF};
    }
    std::vector<uint8_t> pixels;
    PixelView view{};
    DisplayPalette palette{};
};

TEST_F(ScreenToRgba, ExactAtFirstLastAndMiddlePixels) {
    std::vector<uint8_t> out(640 * 480 * 4, 0xEE);
    // The offsets below assume this stride is 640 x 4 = 2560 bytes per row.
    ASSERT_EQ(indexed_to_rgba(view, &palette, out.data(), out.size(), kScreenRgbaStride), 0);
    const uint32_t points[][2] = {{0, 0}, {479, 639}, {240, 320}, {17, 555}};
    for (const auto& p : points) {
        // For (17, 555): 17 x 2560 + 555 x 4 = 43520 + 2220 = 45740.
        const size_t at = p[0] * 2560 + p[1] * 4;
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + at, out.begin() + at + 4), expected_pixel(p[0], p[1]))
            << "row " << p[0] << " column " << p[1];
    }
}

TEST_F(ScreenToRgba, PaddedRowsAndUnsetPaletteIsTransparentBlack) {
    // Twelve padding bytes per row; the buffer needs padding only between rows, so the last row
    // takes just its 2560 bytes.
    const size_t stride = 2560 + 12;
    std::vector<uint8_t> out(stride * 479 + 2560, 0xEE);
    const DisplayPalette blank{};
    ASSERT_EQ(indexed_to_rgba(view, &blank, out.data(), out.size(), stride), 0);
    // An all-zero palette expands to transparent black, alpha 0 included.
    EXPECT_EQ(out[0], 0u);
    // The last padding byte after row 0 keeps its 0xEE fill.
    EXPECT_EQ(out[2560 + 11], 0xEEu);  // padding between rows untouched
    // The last byte of the last row, alpha of pixel (479, 639).
    EXPECT_EQ(out[stride * 479 + 2559], 0u);
}

TEST_F(ScreenToRgba, RefusalsWriteNothing) {
    std::vector<uint8_t> out(640 * 480 * 4, 0xEE);
    const std::vector<uint8_t> untouched = out;
    // Each refusal returns 1: the buffer one byte short, a stride below 2560, null palette or
    // output, and a view one byte smaller than its rows.
    EXPECT_EQ(indexed_to_rgba(view, &palette, out.data(), out.size() - 1, kScreenRgbaStride), 1);
    EXPECT_EQ(indexed_to_rgba(view, &palette, out.data(), out.size(), 2556), 1);
    EXPECT_EQ(indexed_to_rgba(view, nullptr, out.data(), out.size(), kScreenRgbaStride), 1);
    EXPECT_EQ(indexed_to_rgba(view, &palette, nullptr, out.size(), kScreenRgbaStride), 1);
    PixelView invalid = view;
    invalid.size -= 1;
    EXPECT_EQ(indexed_to_rgba(invalid, &palette, out.data(), out.size(), kScreenRgbaStride), 1);
    // 479 rows of this stride exceed SIZE_MAX, and the call refuses with 1 without writing
    // anything.
    EXPECT_EQ(indexed_to_rgba(view, &palette, out.data(), out.size(), SIZE_MAX / 2), 1);
    EXPECT_EQ(out, untouched);
}

}  // namespace
