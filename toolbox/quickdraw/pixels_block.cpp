// Pixel blocks in a heap zone and the views that reach their bytes.
#include "toolbox/quickdraw/pixels_block.h"

#include "guest/core/guest_memory.h"

namespace {

// The address must be a live pointer block of the zone with exactly this size, so a block at the
// same address with another size is refused.
bool live_pointer_block(const ClassicHeap& zone, uint32_t address, uint32_t size) {
    const HeapBlock* block = classic_heap_live_pointer(zone, address);
    return block != nullptr && block->size == size;
}

}  // namespace

bool indexed_view_valid(const PixelView& view) {
    if (view.pixels == nullptr || view.width == 0 || view.height == 0 || view.rowBytes < view.width)
        return false;
    // (height - 1) x rowBytes + width <= size, without 64-bit overflow: the
    // factors are 32-bit, so the product and sum fit in 64 bits.
    const uint64_t last = uint64_t{view.height - 1} * view.rowBytes + view.width;
    // Example: width 10, rowBytes 12 and height 3 need 2 x 12 + 10 = 34 bytes. A 36-byte block
    // passes, and the padding after the last row is not required.
    return last <= view.size;
}

int classic_gworld_pixels_create(PixelBlock* block, ClassicHeap* zone, GuestState* state, int32_t top,
                                 int32_t left, int32_t bottom, int32_t right) {
    if (block == nullptr || zone == nullptr || state == nullptr || state->bytes == nullptr) return 1;
    if (block->address != 0) return 2;
    // Bounds are taken as 16-bit values, so a top of 0x10005 becomes 5.
    const int16_t t = static_cast<int16_t>(top);
    const int16_t l = static_cast<int16_t>(left);
    const int16_t b = static_cast<int16_t>(bottom);
    const int16_t r = static_cast<int16_t>(right);
    // Empty or inverted bounds are refused, so width and height are each at least 1.
    if (l >= r || t >= b) return 1;

    const uint32_t width = static_cast<uint32_t>(r - l);
    const uint32_t height = static_cast<uint32_t>(b - t);
    // Every row starts on a 4-byte boundary.
    const uint32_t rowBytes = (width + 3u) & ~3u;
    if (rowBytes > kMaxPixelRowBytes) return 1;
    const uint64_t size = uint64_t{rowBytes} * height;
    if (size >= 0xFFFFFFFFu) return 1;

    // The heap call answers in r3; the caller's value is put back before any return.
    const uint32_t callerR3 = state->r[3];
    const int status = classic_new_ptr(zone, state, static_cast<uint32_t>(size), 1);
    const uint32_t address = state->r[3];
    state->r[3] = callerR3;
    if (status != 0) return 1;
    // A call that succeeds but yields no memory means the zone is full.
    if (zone->memError != 0 || address == 0) return 3;

    *block = PixelBlock{address, static_cast<uint32_t>(size), width, height, rowBytes, t, l, b, r};
    return 0;
}

int classic_gworld_pixels_view(const PixelBlock* block, const ClassicHeap* zone, const GuestState* state,
                               PixelView* view) {
    if (block == nullptr || zone == nullptr || state == nullptr || view == nullptr || state->bytes == nullptr)
        return 2;
    // A block that is no longer the zone's live block of this size is refused before its bytes are
    // touched.
    if (block->address == 0 || !live_pointer_block(*zone, block->address, block->size)) return 2;
    uint8_t* pixels = guest_range(state, block->address, block->size);
    if (pixels == nullptr) return 1;
    *view = PixelView{pixels, block->size, block->width, block->height, block->rowBytes};
    return 0;
}

int classic_gworld_pixels_dispose(PixelBlock* block, ClassicHeap* zone, GuestState* state) {
    PixelView view{};
    // Viewing first proves the block is still the zone's live block of this size before it is
    // freed; the view's status is returned unchanged.
    const int viewed = classic_gworld_pixels_view(block, zone, state, &view);
    if (viewed != 0) return viewed;
    if (classic_dispose_ptr(zone, state, block->address) != 0 || zone->memError != 0) return 2;
    *block = PixelBlock{};
    return 0;
}
