// Ports, text settings, the update cycle, FindWindow and the two stubs the
// game calls around its screen drawing.
#include <algorithm>

#include "guest/core/guest_memory.h"
#include "toolbox/quickdraw/region_rect.h"
#include "toolbox/windows/handlers.h"

namespace {

// The part code returned for every point FindWindow accepts.
constexpr uint32_t kInContent = 3;

// Array order is top, left, bottom, right, the same as invalidRect and progressRect.
void set_rect(int32_t (&target)[4], const QdRect& rect) {
    target[0] = rect.top;
    target[1] = rect.left;
    target[2] = rect.bottom;
    target[3] = rect.right;
}

}  // namespace

int window_get_port(WindowCall& call) {
    // r3 is the address of the caller's port variable, and the current port is written there.
    return ppc_store32_unaligned(call.state, call.state->r[3], call.gworld->currentPort) != 0 ? 1 : 0;
}

int window_set_port(WindowCall& call) {
    const uint32_t port = call.state->r[3];
    // Only two ports are accepted: the window's port or gworld->windowPort.
    if (port != call.window->windowPort && port != call.gworld->windowPort) return 2;
    call.gworld->currentPort = port;
    return 0;
}

int window_set_clip(WindowCall& call) {
    if (!window_port_current(call)) return 2;
    // Copies the caller's region in r3 into the window's clipRgn, using the same argument order as
    // CopyRgn; the port must be current.
    return classic_region_copy(call.zone, call.state, call.state->r[3], call.window->clipRgn);
}

int window_get_gray_rgn(WindowCall& call) {
    // Hands out the window's own gray region handle, not a copy; window_dispose_rgn refuses it.
    call.state->r[3] = call.window->grayRgn;
    return 0;
}

// Text is accepted in the game's one font and size and draws nothing.
int window_text_font(WindowCall& call) {
    return window_port_current(call) && call.state->r[3] == kWindowTextFont ? 0 : 2;
}

int window_text_size(WindowCall& call) {
    return window_port_current(call) && call.state->r[3] == kWindowTextSize ? 0 : 2;
}

int window_inval_rect(WindowCall& call) {
    QdRect rect{};
    if (!window_port_current(call) || classic_qd_read_rect(call.state, call.state->r[3], &rect) != 0)
        return 2;
    // Clamps to the window, ignores an empty result, then merges it with any pending area into one
    // bounding box. For example, pending (10,10,20,20) plus (15,5,30,12) gives (10,5,30,20).
    rect.top = std::max(rect.top, 0);
    rect.left = std::max(rect.left, 0);
    rect.bottom = std::min(rect.bottom, kWindowHeight);
    rect.right = std::min(rect.right, kWindowWidth);
    if (rect.top >= rect.bottom || rect.left >= rect.right) return 0;
    ClassicWindowState* window = call.window;
    if (window->invalidPending != 0) {
        rect.top = std::min(rect.top, window->invalidRect[0]);
        rect.left = std::min(rect.left, window->invalidRect[1]);
        rect.bottom = std::max(rect.bottom, window->invalidRect[2]);
        rect.right = std::max(rect.right, window->invalidRect[3]);
    }
    set_rect(window->invalidRect, rect);
    window->invalidPending = 1;
    return 0;
}

int window_begin_update(WindowCall& call) {
    ClassicWindowState* window = call.window;
    // Needs a pending invalid area and no update in progress.
    if (call.state->r[3] != window->windowPort || window->inUpdate != 0 || window->invalidPending != 1)
        return 2;
    QdRect visible{};
    if (classic_region_read(call.zone, call.state, window->visRgn, &visible) != 0) return 2;
    // Only a visible region covering the whole window is accepted.
    if (visible.top != 0 || visible.left != 0 || visible.bottom != kWindowHeight ||
        visible.right != kWindowWidth) {
        return 2;
    }
    // Makes the window's port current and clears the pending area, so the next InvalRect starts a
    // new box.
    call.gworld->currentPort = window->windowPort;
    window->invalidPending = 0;
    window->inUpdate = 1;
    window->beginUpdates += 1;
    return 0;
}

int window_end_update(WindowCall& call) {
    ClassicWindowState* window = call.window;
    // Accepted only inside a BeginUpdate; completedUpdates counts the closed pairs.
    if (call.state->r[3] != window->windowPort || window->inUpdate != 1) return 2;
    window->inUpdate = 0;
    window->completedUpdates += 1;
    return 0;
}

int window_find_window(WindowCall& call) {
    const uint32_t point = call.state->r[3];
    // The point arrives packed: v in the high half and h in the low half, each sign-extended. For
    // example, 0x00640032 gives v = 100, h = 50.
    const int32_t v = static_cast<int16_t>(point >> 16);
    const int32_t h = static_cast<int16_t>(point & 0xFFFFu);
    if (v < 0 || v >= kWindowHeight || h < 0 || h >= kWindowWidth) return 2;
    // r4 is where the window port is written.
    if (ppc_store32_unaligned(call.state, call.state->r[4], call.window->windowPort) != 0) return 1;
    call.state->r[3] = kInContent;
    return 0;
}

int window_accepts_zero(WindowCall& call) {
    return call.state->r[3] == 0 ? 0 : 2;
}

int window_note_drawn(WindowCall& call) {
    call.window->noteFlag = 1;
    return 0;
}
