// 8-bit indexed pixel blocks that live in guest memory (`PixelBlock`), made
// as cleared nonrelocatable blocks in one heap zone, and the host views of
// them (`PixelView`) that every pixel operation works on.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/memory/heap.h"

struct PixelBlock {
    uint32_t address;   // guest address of the first pixel; 0: no block
    uint32_t size;      // rowBytes x height
    uint32_t width;     // right - left
    uint32_t height;    // bottom - top
    uint32_t rowBytes;  // width rounded up to a multiple of 4
    int16_t top;        // the bounds the block was made for; their top-left
    int16_t left;       // is the origin of rectangles given relative to it
    int16_t bottom;
    int16_t right;
};

// A host view of a block, made fresh for every operation and never stored.
struct PixelView {
    uint8_t* pixels;
    uint64_t size;
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;
};

// Rows of at most this many bytes.
inline constexpr uint32_t kMaxPixelRowBytes = 16380u;

// True when the view has pixels, non-zero dimensions, rows at least as wide
// as the image, and its last pixel inside `size`.
bool indexed_view_valid(const PixelView& view);

// Makes a cleared block for the bounds (taken as s16) in the zone. 1 for a
// missing argument, empty bounds, rows over 16,380 bytes or a failed heap
// call; 2 when the block already has an address; 3 when the zone is full.
// r3 is left as it was.
int classic_gworld_pixels_create(PixelBlock* block, ClassicHeap* zone, GuestState* state, int32_t top,
                                 int32_t left, int32_t bottom, int32_t right);

// Views a block that is still a live pointer block of the zone with the same
// address and size (else 2); 1 when it does not lie in guest memory.
int classic_gworld_pixels_view(const PixelBlock* block, const ClassicHeap* zone, const GuestState* state,
                               PixelView* view);

// Frees the block in the zone (it must still view, else that status) and
// clears the record. 2 when the zone refuses the disposal.
int classic_gworld_pixels_dispose(PixelBlock* block, ClassicHeap* zone, GuestState* state);
