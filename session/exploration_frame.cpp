// The frame copy-out: the game window's 8-bit pixels expanded through the
// display palette into the host's RGBA buffer.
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
