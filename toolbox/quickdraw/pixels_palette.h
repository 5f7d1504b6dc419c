// The 256-entry display palette and its writers: SetEntries from a table of
// ColorSpec entries, and the decoding of a whole 'clut' resource.
#pragma once

#include <cstddef>
#include <cstdint>

// Red, green, blue, alpha per 8-bit pixel value. All zero (transparent black)
// until the first SetEntries.
struct DisplayPalette {
    uint8_t rgba[256][4];
};

inline constexpr size_t kColorSpecSize = 8;  // value, red, green, blue (u16 each)

// SetEntries of count + 1 ColorSpec entries (count 0..255) from `table`
// (at least (count + 1) x 8 bytes). Each entry's value is the index; its
// colour's high bytes and alpha 255 go there, a later duplicate winning.
// All or nothing: a value above 255 answers 1 and the palette stays as it was.
int indexed_set_entries(DisplayPalette* palette, const uint8_t* table, size_t tableLength, int32_t count);

// Decodes a 'clut' with 256 entries (ctSize 255, at least 2,056 bytes) whose
// values are 0..255 without repeats, replacing the palette whole; else 1 and
// the palette is unchanged.
int indexed_decode_clut(const uint8_t* data, size_t length, DisplayPalette* palette);
