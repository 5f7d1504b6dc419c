// Indexed pixels to RGBA.
#include "toolbox/quickdraw/pixels_rgba.h"

#include <cstring>
#include <memory>
#include <new>

int indexed_to_rgba(const PixelView& view, const DisplayPalette* palette, uint8_t* out, size_t outLength,
                    size_t stride) {
    if (!indexed_view_valid(view) || palette == nullptr || out == nullptr) return 1;
    const uint64_t rowOut = uint64_t{view.width} * 4;
    if (stride < rowOut) return 1;
    // Only the last row may be shorter than the stride: width 640, height 480 and stride 2560 need
    // 479 x 2560 + 2560 = 1,228,800 bytes.
    const uint64_t rowsBefore = view.height - 1;
    // The multiplication is tested by division so it cannot wrap; the stride != 0 guard matters
    // only when width, and so rowOut, is 0.
    if (stride != 0 && rowsBefore > (UINT64_MAX - rowOut) / stride) return 1;
    if (rowsBefore * stride + rowOut > outLength) return 1;
    const uint64_t pixels = uint64_t{view.width} * view.height;  // 32-bit factors: no overflow
    if (pixels > SIZE_MAX) return 1;

    // Packed copy of the pixels first, so the output may even share memory
    // with the view.
    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[static_cast<size_t>(pixels)]);
    if (packed == nullptr) return 2;
    for (uint64_t y = 0; y < view.height; ++y) {
        // Each row is packed to width bytes, dropping the padding between width and rowBytes.
        std::memcpy(packed.get() + y * view.width, view.pixels + y * view.rowBytes, view.width);
    }
    for (uint64_t y = 0; y < view.height; ++y) {
        uint8_t* row = out + y * stride;
        const uint8_t* in = packed.get() + y * view.width;
        // A pixel byte selects one of exactly 256 palette rows, so no value can index outside
        // rgba.
        for (uint64_t x = 0; x < view.width; ++x) std::memcpy(row + 4 * x, palette->rgba[in[x]], 4);
    }
    return 0;
}
