// The GWorld import calls, one small handler per stub.
#include "toolbox/quickdraw/gworld_bridge.h"

#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "toolbox/quickdraw/gworld_create.h"
#include "toolbox/quickdraw/pixels_copy.h"
#include "toolbox/quickdraw/rect.h"

namespace {

// NewGWorld accepts only this depth, and CopyBits later compares the PixMap's pixelSize against
// the same value.
constexpr uint32_t kPixelDepth = 8;
// CopyBits' mode argument must equal this value.
constexpr uint32_t kSrcCopy = 0;
// CopyBits' destination argument must equal the GWorld's port plus this offset, so with a port at
// P it must be P + 2.
constexpr uint32_t kPortPixMapField = 2;  // offset of portPixMap in the port
// 0xFFFFFFD5 + 42 is 0xFFFFFFFF, so none of the PixMap fields read below, up to pmTable at offset
// 42, has an address that wraps past 2^32.
constexpr uint32_t kLastPixMapAddress = 0xFFFFFFD5u;

// Bundles the references that one handler needs; it exists only for the duration of one bridge
// call.
struct Call {
    GWorldState& gworld;
    ClassicHeap& zone;
    GuestState& state;
    // Returns register n as it stands; call arguments begin at r3, so arg(3) is the first argument
    // and arg(8) the sixth.
    uint32_t arg(int n) const { return state.r[n]; }
};

// A zero port is the only sign that no GWorld exists; creation sets it and disposal clears it.
bool has_gworld(const GWorldState& g) {
    return g.port != 0;
}

// Performs a load only to learn, before any store, whether the word at this address can be
// reached; the value is thrown away.
bool word_readable(const GuestState& state, uint32_t address) {
    uint32_t word = 0;
    return ppc_load32(&state, address, &word) == 0;
}

// NewGWorld only tests that its GWorldPtr variable can be read at all; the
// aligned store of the result comes after the GWorld exists.
bool bytes_readable(const GuestState& state, uint32_t address) {
    uint32_t word = 0;
    return ppc_load32_unaligned(&state, address, &word) == 0;
}

// The arguments are r3 for the GWorldPtr variable, r4 for the depth and r5 for the bounds
// rectangle, and r6 to r8 must be zero. Status 2 means unsupported arguments or an existing
// GWorld, and 1 means a memory fault. All of these checks run before anything is allocated.
int new_gworld(Call& c) {
    if (c.arg(4) != kPixelDepth || c.arg(6) != 0 || c.arg(7) != 0 || c.arg(8) != 0) return 2;
    if (c.gworld.colorTable == 0 || has_gworld(c.gworld)) return 2;
    if (!bytes_readable(c.state, c.arg(3))) return 1;
    QdRect bounds{};
    if (classic_qd_read_rect(&c.state, c.arg(5), &bounds) != 0) return 1;

    // The colour table comes from the session, not from an argument; any creation failure is
    // reported as 2.
    if (classic_gworld_create(&c.gworld, &c.zone, &c.state, bounds.top, bounds.left, bounds.bottom,
                              bounds.right, c.gworld.colorTable) != 0) {
        return 2;
    }
    // The result is stored only now; if this store faults, the new GWorld is disposed again so
    // that the refused call leaves no GWorld behind.
    if (ppc_store32(&c.state, c.arg(3), c.gworld.port) != 0) {
        classic_gworld_dispose(&c.gworld, &c.zone, &c.state);
        return 1;
    }
    c.state.r[3] = 0;  // noErr
    return 0;
}

// Both pointers are tested before either store, so an unreadable second pointer is refused with
// nothing written.
int get_gworld(Call& c) {
    if (!word_readable(c.state, c.arg(3)) || !word_readable(c.state, c.arg(4))) return 1;
    if (ppc_store32(&c.state, c.arg(3), c.gworld.currentPort) != 0) return 1;
    if (ppc_store32(&c.state, c.arg(4), c.gworld.currentDevice) != 0) return 1;
    return 0;
}

int set_gworld(Call& c) {
    // The GWorld's own port is accepted only with device 0; otherwise the pair must exactly match
    // the window port and device. Whichever pair passes is what GetGWorld answers next.
    const bool ownPort = has_gworld(c.gworld) && c.arg(3) == c.gworld.port && c.arg(4) == 0;
    const bool windowPort = c.arg(3) == c.gworld.windowPort && c.arg(4) == c.gworld.windowDevice;
    if (!ownPort && !windowPort) return 2;
    c.gworld.currentPort = c.arg(3);
    c.gworld.currentDevice = c.arg(4);
    return 0;
}

// Answers the PixMap handle in r3, and only for the GWorld's own port.
int get_gworld_pixmap(Call& c) {
    if (!has_gworld(c.gworld) || c.arg(3) != c.gworld.port) return 2;
    c.state.r[3] = c.gworld.pixMapHandle;
    return 0;
}

int pixmap_notice(Call& c) {
    // The game hands over the new PixMap once and expects nothing back.
    return has_gworld(c.gworld) && c.arg(3) == c.gworld.pixMapHandle ? 0 : 2;
}

// LockPixels and GetPixBaseAddr: the GWorld's PixMap with pixels that still view.
int locked_pixels(Call& c) {
    // The view is built only to prove that the block is still a live zone block lying in guest
    // memory; the view itself is discarded.
    if (!has_gworld(c.gworld) || c.arg(3) != c.gworld.pixMapHandle) return 2;
    PixelView view{};
    return classic_gworld_pixels_view(&c.gworld.pixels, &c.zone, &c.state, &view);
}

int lock_pixels(Call& c) {
    const int status = locked_pixels(c);
    // Answers 1 (true) once the block has been viewed.
    if (status == 0) c.state.r[3] = 1;
    return status;
}

int get_pix_base_addr(Call& c) {
    const int status = locked_pixels(c);
    // Answers the guest address of the pixels, not the host pointer held in the view.
    if (status == 0) c.state.r[3] = c.gworld.pixels.address;
    return status;
}

// A rectangle made relative to the pixel block's top-left.
QdRect relative_to(const QdRect& r, const PixelBlock& block) {
    // Example: with block bounds top 10 and left 20, the rectangle (15, 25, 35, 45) becomes (5, 5,
    // 25, 25).
    return QdRect{r.top - block.top, r.left - block.left, r.bottom - block.top, r.right - block.left};
}

// Supports only CopyBits from the GWorld onto itself. The GWorld must be the current port, the
// source must be its dereferenced PixMap, the destination must be port + 2, the mode must be
// srcCopy and there must be no mask region. The PixMap is then read back, and if any field differs
// from what creation wrote, the call is refused with 2.
int copy_bits_in_gworld(Call& c) {
    GWorldState& g = c.gworld;
    if (!has_gworld(g) || g.currentPort != g.port || c.arg(4) != g.port + kPortPixMapField ||
        c.arg(7) != kSrcCopy || c.arg(8) != 0) {
        return 2;
    }
    uint32_t pixMap = 0;
    // Dereferences the handle to get the PixMap's current address.
    if (ppc_load32(&c.state, g.pixMapHandle, &pixMap) != 0) return 1;
    if (c.arg(3) != pixMap) return 2;
    if (pixMap > kLastPixMapAddress) return 1;
    uint32_t baseAddr = 0, rowBytes = 0, pixelSize = 0, pmTable = 0;
    if (ppc_load32_unaligned(&c.state, pixMap + 0, &baseAddr) != 0 ||
        ppc_load16_signed(&c.state, pixMap + 4, &rowBytes) != 0 ||
        ppc_load16_signed(&c.state, pixMap + 32, &pixelSize) != 0 ||
        ppc_load32_unaligned(&c.state, pixMap + 42, &pmTable) != 0) {
        return 1;
    }
    // rowBytes was loaded sign-extended, so only its low 16 bits are compared, against the stored
    // row length with the PixMap flag set as creation wrote it.
    if (baseAddr != g.pixels.address || (rowBytes & 0xFFFFu) != (g.pixels.rowBytes | 0x8000u) ||
        static_cast<int16_t>(pixelSize) != kPixelDepth || pmTable != g.colorTable) {
        return 2;
    }
    QdRect source{};
    QdRect destination{};
    if (classic_qd_read_rect(&c.state, c.arg(5), &source) != 0 ||
        classic_qd_read_rect(&c.state, c.arg(6), &destination) != 0) {
        return 1;
    }
    PixelView view{};
    if (classic_gworld_pixels_view(&g.pixels, &c.zone, &c.state, &view) != 0) return 2;
    // Source and destination are the same view; indexed_copy_rect reads the whole source rectangle
    // before it writes anything, so overlapping rectangles copy correctly.
    if (indexed_copy_rect(view, view, relative_to(source, g.pixels), relative_to(destination, g.pixels)) !=
        0) {
        return 2;
    }
    return 0;
}

int dispose_gworld(Call& c) {
    // Disposal is refused while the GWorld is the current port, so currentPort never names a freed
    // port.
    if (!has_gworld(c.gworld) || c.arg(3) != c.gworld.port || c.gworld.currentPort == c.gworld.port) return 2;
    return classic_gworld_dispose(&c.gworld, &c.zone, &c.state) == 0 ? 0 : 2;
}

struct StubRow {
    uint32_t stub;
    int (*serve)(Call&);
};

// Rows are looked up by the stub address where the guest stopped; each address appears once.
constexpr StubRow kStubs[] = {
    {kStubNewGWorld, new_gworld},
    {kStubGetGWorld, get_gworld},
    {kStubSetGWorld, set_gworld},
    {kStubGetGWorldPixMap, get_gworld_pixmap},
    {kStubPixMapNotice, pixmap_notice},
    {kStubLockPixels, lock_pixels},
    {kStubGetPixBaseAddr, get_pix_base_addr},
    {kStubCopyBitsInGWorld, copy_bits_in_gworld},
    {kStubDisposeGWorld, dispose_gworld},
};

}  // namespace

// Returns 2 before looking at the stub when any pointer or the guest memory bytes are missing.
int classic_gworld_bridge(GWorldState* gworld, ClassicHeap* zone, GuestState* state, uint32_t* pc) {
    if (gworld == nullptr || zone == nullptr || state == nullptr || pc == nullptr || state->bytes == nullptr)
        return 2;
    const StubRow* row = nullptr;
    // A linear scan over nine rows; because the addresses are distinct, at most one row matches.
    for (const StubRow& candidate : kStubs) {
        if (candidate.stub == *pc) row = &candidate;
    }
    // A pc that matches no stub gives 2 with nothing changed.
    if (row == nullptr) return 2;
    // The completion's TOC store must be possible before anything is changed.
    if (state->r[1] > 0xFFFFFFEBu || !word_readable(*state, state->r[1] + 20)) return 1;

    Call call{*gworld, *zone, *state};
    const int status = row->serve(call);
    if (status != 0) return status;
    // The call is completed only after the handler succeeds: the caller's TOC is stored and pc
    // moves to the return address. On a refused call, pc stays at the stub.
    if (ppc_store_caller_toc(state) != 0) return 1;
    ppc_return_to_caller(state, pc);
    return 0;
}
