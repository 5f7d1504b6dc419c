// NewCWindow, accepted once and only as the game's full-screen plain box:
// the port and PixMap are built like a GWorld's over the prepared screen
// buffer, with 'clut' 128 of the game's own fork as colour table and three
// rectangular regions (visible, clip and the desktop below the menu bar).
#include "guest/core/guest_memory.h"
#include "toolbox/quickdraw/gworld_create.h"
#include "toolbox/quickdraw/region_rect.h"
#include "toolbox/windows/handlers.h"

namespace {

constexpr uint32_t kClutType = 0x636C7574u;  // 'clut'
constexpr int16_t kWindowClutId = 128;
constexpr uint32_t kPlainBoxProc = 2;
constexpr uint32_t kInFront = 0xFFFFFFFFu;
constexpr uint32_t kPortVisRgnOffset = 24;
constexpr uint32_t kPortClipRgnOffset = 28;

bool arguments_accepted(const WindowCall& call) {
    const GuestState* s = call.state;
    if (call.window->windowCreated != 0 || s->r[3] != 0 || s->r[6] != 1 ||
        (s->r[7] & 0xFFFFu) != kPlainBoxProc || s->r[8] != kInFront || s->r[9] != 0 || s->r[10] != 0) {
        return false;
    }
    QdRect bounds{};
    if (classic_qd_read_rect(s, s->r[4], &bounds) != 0) return false;
    if (bounds.bottom - bounds.top != kWindowHeight || bounds.right - bounds.left != kWindowWidth)
        return false;
    uint32_t title_length = 0;
    return ppc_load8(s, s->r[5], &title_length) == 0 && title_length == 0;
}

// Makes a region with the given box; the handle goes to *handle.
bool make_region(WindowCall& call, uint32_t* handle, const QdRect& box) {
    if (classic_region_new(call.zone, call.state) != 0) return false;
    *handle = call.state->r[3];
    return *handle != 0 && classic_region_set(call.zone, call.state, *handle, box) == 0;
}

// Points the window's PixMap at the screen buffer.
bool attach_screen(WindowCall& call) {
    uint32_t pixmap = 0;
    uint32_t size = 0;
    if (classic_heap_resolve(call.zone, call.state, call.window->windowPixMap, &pixmap, &size) != 0)
        return false;
    return ppc_store32_unaligned(call.state, pixmap, call.window->windowPixels.address) == 0;
}

}  // namespace

int window_new_cwindow(WindowCall& call) {
    ClassicWindowState* window = call.window;
    GuestState* state = call.state;
    if (!arguments_accepted(call)) return 2;

    // What is made below stays made when a later step fails.
    if (call.resources->fileCount == 0) return 2;
    const ResourceFileEntry& game = call.resources->files[0];
    if (classic_resource_load(game.forkBytes, game.forkLength, kClutType, kWindowClutId, call.zone, state) !=
        0) {
        return 2;
    }
    window->clutHandle = state->r[3];
    if (window->screenPixels.address == 0) return 2;

    PortWithPixels port{};
    if (classic_gworld_create(&port, call.zone, state, 0, 0, kWindowHeight, kWindowWidth,
                              window->clutHandle) != 0) {
        return 2;
    }
    window->windowPort = port.port;
    window->windowPixMap = port.pixMapHandle;
    // The fresh pixel block gives way to the prepared screen buffer.
    if (classic_gworld_pixels_dispose(&port.pixels, call.zone, state) != 0) return 2;
    window->windowPixels = window->screenPixels;
    window->screenPixels = PixelBlock{};
    if (!attach_screen(call)) return 1;

    const QdRect whole{0, 0, kWindowHeight, kWindowWidth};
    const QdRect desktop{static_cast<int32_t>(kMenuBarHeight), 0, kWindowHeight, kWindowWidth};
    if (!make_region(call, &window->visRgn, whole) || !make_region(call, &window->clipRgn, whole) ||
        !make_region(call, &window->grayRgn, desktop)) {
        return 2;
    }
    if (ppc_store32(state, window->windowPort + kPortVisRgnOffset, window->visRgn) != 0 ||
        ppc_store32(state, window->windowPort + kPortClipRgnOffset, window->clipRgn) != 0) {
        return 2;
    }
    window->menuBarHeight = kMenuBarHeight;
    window->windowCreated = 1;
    state->r[3] = window->windowPort;
    return 0;
}
