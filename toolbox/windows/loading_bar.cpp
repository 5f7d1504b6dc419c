// The loading screen's progress control: NewControl makes it (accepted only
// as the game's progress bar), SetControlValue moves it, and the bar is
// drawn straight into the window's pixels.
#include <algorithm>

#include "guest/core/guest_memory.h"
#include "toolbox/windows/bridge.h"

namespace {

// r3..r10 carry NewControl's first eight arguments, so the refCon is loaded from guest memory at
// r1 + 56 instead.
constexpr uint32_t kRefConOffset = 56;  // the ninth argument, in the caller's parameter area
constexpr uint8_t kBarInk = 0;
constexpr uint8_t kBarPaper = 255;

// Accepts only one NewControl: no control yet, owner = window port, visible = 1, value = 0, min =
// 0, max = kProgressMaximum, and procID = kProgressProcID. Any other call returns 2 before
// anything is read from memory.
int new_control(ClassicWindowState* window, ClassicHeap* zone, GuestState* state) {
    const uint32_t* r = state->r;
    if (window->progressControl != 0 || r[3] != window->windowPort || r[6] != 1 || r[7] != 0 || r[8] != 0 ||
        r[9] != static_cast<uint32_t>(kProgressMaximum) || r[10] != kProgressProcID) {
        return 2;
    }
    QdRect bounds{};
    uint32_t title_length = 0;
    uint32_t ref_con = 0;
    // An unreadable rectangle, title or refCon is a memory fault (1); refused values below are 2.
    if (classic_qd_read_rect(state, r[4], &bounds) != 0 || ppc_load8(state, r[5], &title_length) != 0 ||
        ppc_load32(state, r[1] + kRefConOffset, &ref_con) != 0) {
        return 1;
    }
    // The rectangle must lie inside the window and be at least 3 × 3. That leaves room for the
    // one-pixel frame on each side with at least one interior pixel.
    if (title_length != 0 || ref_con != 0 || bounds.top < 0 || bounds.left < 0 ||
        bounds.bottom > kWindowHeight || bounds.right > kWindowWidth || bounds.bottom - bounds.top <= 2 ||
        bounds.right - bounds.left <= 2) {
        return 2;
    }
    const uint32_t maximum = r[9];
    // The handle's address becomes the control's identity. loading_control compares r3 against it
    // for every later control call.
    if (classic_new_handle(zone, state, 1, 1) != 0 || state->r[3] == 0) return 2;
    window->progressControl = state->r[3];
    window->progressRect[0] = bounds.top;
    window->progressRect[1] = bounds.left;
    window->progressRect[2] = bounds.bottom;
    window->progressRect[3] = bounds.right;
    window->progressValue = 0;
    window->progressMaximum = static_cast<int16_t>(maximum);
    // The empty bar is drawn at once, and the draw status becomes the call's status. On a draw
    // failure the control stays recorded.
    return draw_progress(window, zone, state);
}

int set_control_value(ClassicWindowState* window, ClassicHeap* zone, GuestState* state) {
    // Only the low 16 bits count, sign-extended, and the result is clamped to 0..progressMaximum.
    // For example, 0xFFFF gives -1, which becomes 0; 600 becomes 489.
    const int32_t value = static_cast<int16_t>(state->r[4] & 0xFFFFu);
    window->progressValue =
        static_cast<int16_t>(std::max<int32_t>(0, std::min<int32_t>(value, window->progressMaximum)));
    // Counts every SetControlValue, including repeats of the same value.
    window->loadingUpdates += 1;
    return draw_progress(window, zone, state);
}

int dispose_control(ClassicWindowState* window, ClassicHeap* zone, GuestState* state) {
    // If either check fails, progressControl keeps its handle. Clearing it on success lets a later
    // NewControl be accepted.
    if (classic_dispose_handle(zone, state, window->progressControl) != 0 || zone->memError != 0) return 2;
    window->progressControl = 0;
    return 0;
}

}  // namespace

int loading_control(ClassicWindowState* window, ClassicHeap* zone, GuestState* state, uint32_t stub) {
    if (window == nullptr || zone == nullptr || state == nullptr) return 2;
    // NewControl is dispatched before the handle check, because no control exists yet when it is
    // called.
    if (stub == window_stubs::kNewControl) return new_control(window, zone, state);
    if (window->progressControl == 0 || state->r[3] != window->progressControl) return 2;
    switch (stub) {
        case window_stubs::kSetControlValue:
            return set_control_value(window, zone, state);
        case window_stubs::kGetControlValue:
            // The 16-bit value is sign-extended into the full 32-bit r3.
            state->r[3] = static_cast<uint32_t>(int32_t{window->progressValue});
            return 0;
        case window_stubs::kGetControlMaximum:
            state->r[3] = static_cast<uint32_t>(int32_t{window->progressMaximum});
            return 0;
        case window_stubs::kDisposeControl:
            return dispose_control(window, zone, state);
        default:
            return 2;
    }
}

int draw_progress(ClassicWindowState* window, ClassicHeap* zone, GuestState* state) {
    if (window == nullptr || zone == nullptr || state == nullptr) return 2;
    PixelView view{};
    if (classic_gworld_pixels_view(&window->windowPixels, zone, state, &view) != 0) return 2;
    const int32_t top = window->progressRect[0];
    const int32_t left = window->progressRect[1];
    const int32_t bottom = window->progressRect[2];
    const int32_t right = window->progressRect[3];
    // The rectangle was checked against the window when the control was made;
    // the view is checked again so that no write can leave the block.
    if (top < 0 || left < 0 || bottom <= top || right <= left ||
        static_cast<uint32_t>(bottom) > view.height || static_cast<uint32_t>(right) > view.width) {
        return 2;
    }
    // Width of the filled part inside the frame, truncated. For example, a 402-pixel-wide bar with
    // value 100 gives 400 × 100 / 489 = 81. At the maximum value it is 400, so every interior
    // column is ink.
    const int32_t filled = window->progressMaximum == 0
                               ? 0
                               : ((right - left) - 2) * window->progressValue / window->progressMaximum;
    for (int32_t row = top; row < bottom; ++row) {
        // Rows are stepped by rowBytes, which can exceed the window width.
        uint8_t* line = view.pixels + static_cast<size_t>(row) * view.rowBytes;
        for (int32_t column = left; column < right; ++column) {
            const bool border = row == top || row == bottom - 1 || column == left || column == right - 1;
            // `column - left <= filled` is a closed range, so columns left through left + filled
            // are ink.
            line[column] = border || column - left <= filled ? kBarInk : kBarPaper;
        }
    }
    return 0;
}
