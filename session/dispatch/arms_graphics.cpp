// Graphics arms once the window exists: the main device read back from the
// window's pixels, SetGWorld and CopyBits to the window, the GWorld and
// window bridges, SetEntries of the whole palette and the GWorld's colour
// table.
#include "guest/core/guest_memory.h"
#include "session/dispatch/arms.h"
#include "toolbox/quickdraw/gworld_bridge.h"
#include "toolbox/quickdraw/pixels_copy.h"
#include "toolbox/quickdraw/pixels_palette.h"
#include "toolbox/quickdraw/device.h"
#include "toolbox/quickdraw/rect.h"
#include "toolbox/resources/resources.h"
#include "toolbox/windows/bridge.h"

namespace dispatch_arm {

namespace {

// The PixMap's base address inside the main device record. It lies at an
// address 2 mod 4, so it is read with the unaligned accessor.
constexpr uint32_t kMainPixMapBaseAddr = kMainDeviceBlock + 0x46;
// A port's PixMap field, the dstBits CopyBits gets for a window.
constexpr uint32_t kPortPixMapField = 2;
constexpr uint32_t kSrcCopy = 0;
// The last address at which an 8-byte Rect still fits below 2^32.
constexpr uint32_t kLastRectAddress = 0xFFFFFFF8u;
// SetEntries(start -1, count 255, table): 256 ColorSpec entries.
constexpr uint32_t kPaletteEntries = 256;
constexpr int32_t kPaletteCount = 255;
constexpr int16_t kGWorldClut = 128;
constexpr uint32_t kDrawPictureStub = window_stubs::kDrawPicture;

// A rectangle made relative to the pixel block's top-left.
QdRect relative_to(const QdRect& r, const PixelBlock& block) {
    return QdRect{r.top - block.top, r.left - block.left, r.bottom - block.top, r.right - block.left};
}

}  // namespace

uint32_t check_window_device(const Exploration& s, const GuestState& g, uint32_t) {
    uint32_t base = 0;
    if (ppc_load32_unaligned(&g, kMainPixMapBaseAddr, &base) != 0) return 2;
    return base == s.windowState.windowPixels.address && base != 0 ? 0 : 2;
}

uint32_t window_device(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    g.r[3] = kMainDeviceBlock;
    return 0;
}

uint32_t check_window_port(const Exploration&, const GuestState& g, uint32_t) {
    return g.r[4] == 0 ? 0 : 2;
}

uint32_t set_window_port(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    s.gworld.currentPort = g.r[3];
    s.gworld.currentDevice = 0;
    return 0;
}

uint32_t check_copy_to_window(const Exploration& s, const GuestState& g, uint32_t) {
    // CopyBits(srcBits r3, dstBits r4, srcRect r5, dstRect r6, mode r7, maskRgn r8).
    uint32_t pixMap = 0;
    if (g.r[4] != s.windowState.windowPort + kPortPixMapField || g.r[7] != kSrcCopy || g.r[8] != 0 ||
        ppc_load32(&g, s.gworld.pixMapHandle, &pixMap) != 0 || pixMap != g.r[3]) {
        return 2;
    }
    QdRect rect{};
    if (g.r[5] > kLastRectAddress || g.r[6] > kLastRectAddress) return 1;
    if (classic_qd_read_rect(&g, g.r[5], &rect) != 0 || classic_qd_read_rect(&g, g.r[6], &rect) != 0)
        return 1;
    return 0;
}

uint32_t copy_to_window(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    QdRect source{}, destination{};
    if (classic_qd_read_rect(&g, g.r[5], &source) != 0 || classic_qd_read_rect(&g, g.r[6], &destination) != 0)
        return 1;
    PixelView from{}, to{};
    if (classic_gworld_pixels_view(&s.gworld.pixels, &s.zoneC, &g, &from) != 0 ||
        classic_gworld_pixels_view(&s.windowState.windowPixels, &s.zoneB, &g, &to) != 0) {
        return 2;
    }
    return indexed_copy_rect(to, from, relative_to(source, s.gworld.pixels),
                             relative_to(destination, s.windowState.windowPixels)) != 0
               ? 2
               : 0;
}

uint32_t gworld_call(Exploration& s, GuestState& g, uint32_t, uint32_t* pc) {
    return static_cast<uint32_t>(classic_gworld_bridge(&s.gworld, &s.zoneC, &g, pc));
}

uint32_t window_call(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc) {
    // Pictures drawn into the GWorld take their temporary blocks from its zone.
    const bool intoGWorld = s.gworld.port != 0 && s.gworld.currentPort == s.gworld.port;
    ClassicHeap* zone = stub == kDrawPictureStub && intoGWorld ? &s.zoneC : &s.zoneB;
    return static_cast<uint32_t>(
        window_exploration_bridge(&s.windowState, zone, &s.resources, &s.gworld, &s.displayPalette, &g, pc));
}

uint32_t check_palette_table(const Exploration&, const GuestState& g, uint32_t) {
    return guest_range(&g, g.r[5], kPaletteEntries * kColorSpecSize) != nullptr ? 0 : 1;
}

uint32_t set_palette(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    const uint8_t* table = guest_range(&g, g.r[5], kPaletteEntries * kColorSpecSize);
    if (table == nullptr) return 1;
    return indexed_set_entries(&s.displayPalette, table, kPaletteEntries * kColorSpecSize, kPaletteCount) != 0
               ? 2
               : 0;
}

uint32_t colour_table(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(
        classic_res_get(&s.resources, &s.zoneC, &g, resource_type("clut"), kGWorldClut, 0));
}

}  // namespace dispatch_arm
