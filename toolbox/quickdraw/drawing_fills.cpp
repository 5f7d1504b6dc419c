// PaintRect and PaintRgn in the window: solid fills with index 255, clipped
// to the clip region's box.
#include <algorithm>
#include <cstring>

#include "toolbox/quickdraw/region_rect.h"
#include "toolbox/windows/handlers.h"

namespace {

constexpr uint8_t kFillIndex = 255;

// Refuses a rectangle that is not wholly inside the window, then narrows it to the clip region's
// bounding box and to the pixel view.
int fill(WindowCall& call, QdRect rect) {
    if (rect.top < 0 || rect.left < 0 || rect.bottom < rect.top || rect.right < rect.left ||
        rect.bottom > kWindowHeight || rect.right > kWindowWidth) {
        return 2;
    }
    QdRect clip{};
    if (classic_region_read(call.zone, call.state, call.window->clipRgn, &clip) != 0) return 2;
    rect.top = std::max(rect.top, clip.top);
    rect.left = std::max(rect.left, clip.left);
    rect.bottom = std::min(rect.bottom, clip.bottom);
    // Example: top 10, left 10, bottom 50, right 50 clipped by a box whose bottom is 30 fills rows
    // 10..29, 40 bytes each.
    rect.right = std::min(rect.right, clip.right);

    PixelView view{};
    if (classic_gworld_pixels_view(&call.window->windowPixels, call.zone, call.state, &view) != 0) return 2;
    // The clip box may lie outside the window; never write outside the view.
    rect.bottom = std::min<int32_t>(rect.bottom, static_cast<int32_t>(view.height));
    rect.right = std::min<int32_t>(rect.right, static_cast<int32_t>(view.width));
    // Clipping can leave an empty box; this test keeps memset from getting a negative size, and a
    // top at or past bottom runs no rows.
    if (rect.left < rect.right) {
        for (int32_t row = rect.top; row < rect.bottom; ++row) {
            std::memset(view.pixels + static_cast<size_t>(row) * view.rowBytes + rect.left, kFillIndex,
                        static_cast<size_t>(rect.right - rect.left));
        }
    }
    // Counted on every call that gets this far, even when clipping left nothing to fill.
    call.window->paintedCount += 1;
    return 0;
}

}  // namespace

int drawing_paint_rect(WindowCall& call) {
    QdRect rect{};
    if (!window_port_current(call) || classic_qd_read_rect(call.state, call.state->r[3], &rect) != 0)
        return 2;
    return fill(call, rect);
}

int drawing_paint_rgn(WindowCall& call) {
    QdRect box{};
    // Only the region's bounding box is read, so the whole box is filled, not the region's shape.
    if (!window_port_current(call) ||
        classic_region_read(call.zone, call.state, call.state->r[3], &box) != 0) {
        return 2;
    }
    return fill(call, box);
}
