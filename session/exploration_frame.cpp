// The frame copy-out: the game window's 8-bit pixels expanded through the
// display palette into the host's RGBA buffer, and the cheap test whether
// they changed since the last look.
#include <cstring>

#include "session/exploration.h"
#include "toolbox/quickdraw/pixels_rgba.h"

static_assert(kFrameRgbaStride == kScreenRgbaStride);

int exploration_frame_rgba(Exploration* session, GuestState* state, uint8_t* output, size_t output_length) {
    if (session == nullptr || state == nullptr || session->windowState.windowCreated == 0) return 2;
    // The view checks that the block is still the live zone B block it was
    // made as and that it lies in guest memory.
    PixelView view{};
    if (classic_gworld_pixels_view(&session->windowState.windowPixels, &session->zoneB, state, &view) != 0)
        return 2;
    return indexed_to_rgba(view, &session->displayPalette, output, output_length, kFrameRgbaStride);
}

int exploration_frame_source_changed(Exploration* session, GuestState* state, uint8_t* last,
                                     size_t last_length) {
    if (session == nullptr || state == nullptr || last == nullptr || session->windowState.windowCreated == 0)
        return 2;
    PixelView view{};
    if (classic_gworld_pixels_view(&session->windowState.windowPixels, &session->zoneB, state, &view) != 0 ||
        !indexed_view_valid(view))
        return 2;
    const size_t palette = sizeof session->displayPalette.rgba;
    const uint64_t pixels = uint64_t{view.width} * view.height;  // 32-bit factors: no overflow
    if (last_length < palette || pixels > last_length - palette) return 2;
    bool changed = std::memcmp(last, session->displayPalette.rgba, palette) != 0;
    if (changed) std::memcpy(last, session->displayPalette.rgba, palette);
    uint8_t* row = last + palette;
    for (uint32_t y = 0; y < view.height; ++y, row += view.width) {
        const uint8_t* source = view.pixels + uint64_t{y} * view.rowBytes;
        if (!changed && std::memcmp(row, source, view.width) == 0) continue;
        changed = true;
        std::memcpy(row, source, view.width);
    }
    return changed ? 1 : 0;
}
