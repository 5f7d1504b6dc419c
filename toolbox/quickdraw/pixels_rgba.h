// Expansion of an 8-bit indexed view into RGBA bytes through the display palette.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolbox/quickdraw/pixels_block.h"
#include "toolbox/quickdraw/pixels_palette.h"

// The frame copy's row stride: 640 pixels of 4 bytes.
inline constexpr size_t kScreenRgbaStride = 2560;

// Writes the palette's four bytes for each pixel at out[y x stride + 4 x].
// 1 for an invalid view, a missing palette or output, a stride below
// 4 x width, or an output shorter than (height - 1) x stride + 4 x width;
// 2 when the temporary buffer cannot be had. Nothing is written on failure.
int indexed_to_rgba(const PixelView& view, const DisplayPalette* palette, uint8_t* out, size_t outLength,
                    size_t stride);
