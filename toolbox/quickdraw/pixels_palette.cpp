// Palette writers: ColorSpec tables and 'clut' resources.
#include "toolbox/quickdraw/pixels_palette.h"

#include "guest/core/big_endian.h"

namespace {

constexpr size_t kClutHeader = 8;  // ctSeed, ctFlags, ctSize
constexpr size_t kClutEntries = 256;

// A ColorSpec's colour as the palette keeps it: high byte of each component.
void set_colour(uint8_t (&entry)[4], const uint8_t* colorSpec) {
    // ColorSpec bytes 2, 4 and 6 are the high bytes of the big-endian red, green and blue words,
    // so red 0xABCD is kept as 0xAB and the low bytes are dropped.
    entry[0] = colorSpec[2];
    entry[1] = colorSpec[4];
    entry[2] = colorSpec[6];
    entry[3] = 255;
}

}  // namespace

int indexed_set_entries(DisplayPalette* palette, const uint8_t* table, size_t tableLength, int32_t count) {
    if (palette == nullptr || table == nullptr || count < 0 || count > 255) return 1;
    // count is the last index rather than a length: count 0 means one entry and 255 means all 256.
    const size_t entries = static_cast<size_t>(count) + 1;
    if (tableLength < entries * kColorSpecSize) return 1;

    // Entries go into a copy, which reaches the palette only after every entry has passed, so a
    // bad value in entry 10 leaves entries 0..9 unapplied too.
    DisplayPalette work = *palette;
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* colorSpec = table + i * kColorSpecSize;
        const uint32_t index = read_be16(colorSpec);
        // The value is a 16-bit word, so anything from 256 to 65,535 would index past the 256 rows
        // of rgba.
        if (index > 255) return 1;
        set_colour(work.rgba[index], colorSpec);
    }
    *palette = work;
    return 0;
}

int indexed_decode_clut(const uint8_t* data, size_t length, DisplayPalette* palette) {
    if (data == nullptr || palette == nullptr || length < kClutHeader) return 1;
    if (read_be16(data + 6) != kClutEntries - 1 || length < kClutHeader + kClutEntries * kColorSpecSize)
        return 1;

    DisplayPalette work{};
    // Since 256 distinct values in 0..255 must cover every slot, each row is written once, and
    // none keeps the zero from work{}.
    bool seen[kClutEntries] = {};
    for (size_t i = 0; i < kClutEntries; ++i) {
        const uint8_t* colorSpec = data + kClutHeader + i * kColorSpecSize;
        const uint32_t index = read_be16(colorSpec);
        if (index >= kClutEntries || seen[index]) return 1;
        seen[index] = true;
        set_colour(work.rgba[index], colorSpec);
    }
    *palette = work;
    return 0;
}
