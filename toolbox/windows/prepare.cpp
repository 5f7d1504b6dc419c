// Preparing the screen: a 640 x 480 buffer of index 255 attached to the main
// device's PixMap before the game creates its window, which later takes the
// same buffer over.
//
// The device block keeps its GDevice and PixMap at addresses that are 2 mod 4
// (gdPMap at 0x1004B01E, the PixMap at 0x1004B046), so their words are read
// and written with the unaligned accessors.
#include <cstring>

#include "guest/core/guest_memory.h"
#include "toolbox/windows/bridge.h"

namespace {

constexpr uint32_t kGdPMapOffset = 22;
constexpr uint32_t kPixMapBaseAddrOffset = 0;
constexpr uint32_t kPixMapRowBytesOffset = 4;
constexpr uint32_t kPixMapPixelSizeOffset = 32;
constexpr uint32_t kRowBytesPixMapFlag = 0x8000;

// The main device's PixMap, when it is an 8-bit one without pixels yet.
int find_empty_screen_pixmap(const GuestState* state, uint32_t* pixmap) {
    uint32_t device = 0;
    uint32_t pixmap_handle = 0;
    uint32_t address = 0;
    uint32_t pixel_size = 0;
    uint32_t base_addr = 0;
    if (ppc_load32(state, kMainDeviceMaster, &device) != 0 ||
        ppc_load32_unaligned(state, device + kGdPMapOffset, &pixmap_handle) != 0 ||
        ppc_load32(state, pixmap_handle, &address) != 0 ||
        ppc_load16_signed(state, address + kPixMapPixelSizeOffset, &pixel_size) != 0 ||
        ppc_load32_unaligned(state, address + kPixMapBaseAddrOffset, &base_addr) != 0) {
        return 2;
    }
    if ((pixel_size & 0xFFFFu) != 8 || base_addr != 0) return 2;
    *pixmap = address;
    return 0;
}

}  // namespace

int window_exploration_prepare(ClassicWindowState* window, ClassicHeap* zone, GuestState* state) {
    if (window == nullptr || zone == nullptr || state == nullptr || state->bytes == nullptr) return 2;
    if (window->screenPixels.address != 0) return 2;
    uint32_t pixmap = 0;
    if (find_empty_screen_pixmap(state, &pixmap) != 0) return 2;

    PixelBlock screen{};
    if (classic_gworld_pixels_create(&screen, zone, state, 0, 0, kWindowHeight, kWindowWidth) != 0) return 2;
    PixelView view{};
    if (classic_gworld_pixels_view(&screen, zone, state, &view) != 0) {
        classic_gworld_pixels_dispose(&screen, zone, state);
        return 2;
    }
    std::memset(view.pixels, 255, view.size);

    if (ppc_store32_unaligned(state, pixmap + kPixMapBaseAddrOffset, screen.address) != 0 ||
        ppc_store16(state, pixmap + kPixMapRowBytesOffset, screen.rowBytes | kRowBytesPixMapFlag) != 0) {
        classic_gworld_pixels_dispose(&screen, zone, state);
        return 1;
    }
    window->screenPixels = screen;
    return 0;
}
