// Rectangle copies and blits through one temporary buffer per call.
#include "toolbox/quickdraw/pixels_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Rectangle sides in 64 bits, so no difference of two i32 values overflows.
int64_t rect_width(const QdRect& r) {
    return int64_t{r.right} - r.left;
}
int64_t rect_height(const QdRect& r) {
    return int64_t{r.bottom} - r.top;
}

// Rectangles are in view coordinates; combined with left < right, this bounds every row and column
// that is read or written.
bool inside_view(const QdRect& r, const PixelView& view) {
    return r.top >= 0 && r.left >= 0 && r.right <= int64_t{view.width} && r.bottom <= int64_t{view.height};
}

// Returns null when the size does not fit a size_t or the allocation fails; each caller turns that
// into its own status.
std::unique_ptr<uint8_t[]> scratch(uint64_t bytes) {
    if (bytes > SIZE_MAX) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
}

// Callers pass only positions already clipped to the view; no bounds check happens here.
uint8_t* pixel_at(const PixelView& view, uint64_t row, uint64_t column) {
    return view.pixels + row * view.rowBytes + column;
}

}  // namespace

// Copies sourceRect of source into a destinationRect of the same size in destination. Status 1
// means an invalid view, 2 an empty, mismatched or out-of-view rectangle, and 3 a buffer that
// cannot be allocated.
int indexed_copy_rect(const PixelView& destination, const PixelView& source, const QdRect& sourceRect,
                      const QdRect& destinationRect) {
    if (!indexed_view_valid(destination) || !indexed_view_valid(source)) return 1;
    if (sourceRect.left >= sourceRect.right || sourceRect.top >= sourceRect.bottom) return 2;
    const int64_t width = rect_width(sourceRect);
    const int64_t height = rect_height(sourceRect);
    // Equal sizes, together with the source's nonempty check, make the destination rectangle
    // nonempty too.
    if (rect_width(destinationRect) != width || rect_height(destinationRect) != height) return 2;
    if (!inside_view(sourceRect, source) || !inside_view(destinationRect, destination)) return 2;

    // Width and height are bounded by the views' 32-bit dimensions.
    const uint64_t rowLength = static_cast<uint64_t>(width);
    const uint64_t rows = static_cast<uint64_t>(height);
    // The whole source rectangle is read before any write, so overlapping rectangles in the same
    // view copy as if from a snapshot.
    std::unique_ptr<uint8_t[]> buffer = scratch(rowLength * rows);
    if (buffer == nullptr) return 3;
    for (uint64_t row = 0; row < rows; ++row) {
        std::memcpy(buffer.get() + row * rowLength, pixel_at(source, sourceRect.top + row, sourceRect.left),
                    rowLength);
    }
    for (uint64_t row = 0; row < rows; ++row) {
        std::memcpy(pixel_at(destination, destinationRect.top + row, destinationRect.left),
                    buffer.get() + row * rowLength, rowLength);
    }
    return 0;
}

// Draws source at (x, y) in destination, clipped to the destination; x and y may be negative. With
// a mask of the source's size, a zero mask byte keeps the destination pixel and any other byte
// copies the source pixel.
int indexed_blit(const PixelView& destination, const PixelView& source, const PixelView* mask, int32_t x,
                 int32_t y) {
    if (!indexed_view_valid(destination) || !indexed_view_valid(source)) return 1;
    if (mask != nullptr &&
        (!indexed_view_valid(*mask) || mask->width != source.width || mask->height != source.height)) {
        return 1;
    }
    // Example: x = -3, a source width of 10 and a destination width of 100 give columns 0 to 7,
    // read from source column 3 onward.
    const int64_t firstColumn = std::max<int64_t>(x, 0);
    const int64_t endColumn = std::min<int64_t>(int64_t{x} + source.width, destination.width);
    const int64_t firstRow = std::max<int64_t>(y, 0);
    const int64_t endRow = std::min<int64_t>(int64_t{y} + source.height, destination.height);
    // A source lying wholly outside the destination draws nothing and still returns 0.
    if (firstColumn >= endColumn || firstRow >= endRow) return 0;

    const uint64_t columns = static_cast<uint64_t>(endColumn - firstColumn);
    const uint64_t rows = static_cast<uint64_t>(endRow - firstRow);
    const uint64_t planes = mask != nullptr ? 2 : 1;
    // rows is at least 1 here, so the division is defined; a buffer size that would overflow
    // returns 1.
    if (columns > UINT64_MAX / rows || columns * rows > UINT64_MAX / planes) return 1;
    const uint64_t area = columns * rows;
    // Holds one plane of source pixels, followed at offset area by a plane of mask bytes.
    std::unique_ptr<uint8_t[]> buffer = scratch(area * planes);
    // An allocation failure is 2 here, unlike 3 in indexed_copy_rect.
    if (buffer == nullptr) return 2;

    // The visible part of the source (and mask) first, then the writes.
    const uint64_t sourceColumn = static_cast<uint64_t>(firstColumn - x);
    const uint64_t sourceRow = static_cast<uint64_t>(firstRow - y);
    for (uint64_t row = 0; row < rows; ++row) {
        std::memcpy(buffer.get() + row * columns, pixel_at(source, sourceRow + row, sourceColumn), columns);
        if (mask != nullptr) {
            std::memcpy(buffer.get() + area + row * columns, pixel_at(*mask, sourceRow + row, sourceColumn),
                        columns);
        }
    }
    for (uint64_t row = 0; row < rows; ++row) {
        uint8_t* out =
            pixel_at(destination, static_cast<uint64_t>(firstRow) + row, static_cast<uint64_t>(firstColumn));
        const uint8_t* in = buffer.get() + row * columns;
        const uint8_t* keep = mask != nullptr ? buffer.get() + area + row * columns : nullptr;
        for (uint64_t column = 0; column < columns; ++column) {
            // Mask bytes are read from the buffered copy, so a mask view that shares bytes with
            // the destination still sees its values from before the writes.
            if (keep == nullptr || keep[column] != 0) out[column] = in[column];
        }
    }
    return 0;
}
