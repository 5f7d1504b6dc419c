// Creation and disposal of a GWorld-shaped port, PixMap and pixel block.
#include "toolbox/quickdraw/gworld_create.h"

#include "guest/core/guest_memory.h"

namespace {

// CGrafPort fields.
constexpr uint32_t kPortPixMap = 2;
// Offset of the port's version word; creation writes kColorPortVersion there.
constexpr uint32_t kPortVersion = 6;
constexpr uint32_t kPortRect = 16;
constexpr uint32_t kColorPortVersion = 0xC000;  // a colour port

// PixMap fields.
constexpr uint32_t kBaseAddr = 0;
constexpr uint32_t kRowBytes = 4;
constexpr uint32_t kBounds = 6;
constexpr uint32_t kHRes = 22;
constexpr uint32_t kVRes = 26;
constexpr uint32_t kPixelSize = 32;
constexpr uint32_t kCmpCount = 34;
constexpr uint32_t kCmpSize = 36;
constexpr uint32_t kPmTable = 42;
constexpr uint32_t kPixMapFlag = 0x8000;         // rowBytes of a PixMap, not a BitMap
constexpr uint32_t kResolution72 = 0x00480000u;  // 72 dpi as Fixed

// One write of the field list: a 16- or 32-bit value at an offset of the port or PixMap.
struct FieldWrite {
    // Selects the base address: true means the port, false means the PixMap.
    bool inPort;
    uint32_t offset;
    // A width of 16 uses ppc_store16; any other width uses the unaligned 32-bit store.
    uint8_t width;
    uint32_t value;
};

// Runs a heap allocation that answers in r3 and gives r3 back to the caller.
template <typename Allocate>
int allocate_keeping_r3(GuestState* state, uint32_t* result, Allocate allocate) {
    // The heap calls answer in r3, which would overwrite the guest caller's r3. The result is
    // taken out and r3 is restored whether or not the call succeeded.
    const uint32_t callerR3 = state->r[3];
    const int status = allocate();
    *result = state->r[3];
    state->r[3] = callerR3;
    return status;
}

// Stops at the first failing store and returns 1; fields already written stay written.
int write_fields(GuestState* state, uint32_t port, uint32_t pixMap, const FieldWrite* fields, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t address = (fields[i].inPort ? port : pixMap) + fields[i].offset;
        const int status = fields[i].width == 16 ? ppc_store16(state, address, fields[i].value)
                                                 : ppc_store32_unaligned(state, address, fields[i].value);
        if (status != 0) return 1;
    }
    return 0;
}

}  // namespace

int classic_gworld_create(PortWithPixels* target, ClassicHeap* zone, GuestState* state, int32_t top,
                          int32_t left, int32_t bottom, int32_t right, uint32_t colorTable) {
    // A zero colour table is refused as if it were a missing argument.
    if (target == nullptr || zone == nullptr || state == nullptr || colorTable == 0) return 1;
    // Any nonzero member means the target still holds records, and creation will not overwrite
    // them.
    if (target->port != 0 || target->pixMapHandle != 0 || target->pixels.address != 0) return 2;
    uint32_t tableAddress = 0;
    uint32_t tableSize = 0;
    // The table handle must resolve to a block of at least 8 bytes.
    if (classic_heap_resolve(zone, state, colorTable, &tableAddress, &tableSize) != 0 || tableSize < 8)
        return 1;

    uint32_t port = 0;
    if (allocate_keeping_r3(state, &port, [&] { return classic_new_ptr(zone, state, kCGrafPortSize, 1); }) !=
        0) {
        return 1;
    }
    // A successful call that yields a null pointer or sets memError means the zone is full, which
    // gives 3; any block obtained is freed first.
    if (port == 0 || zone->memError != 0) {
        if (port != 0) classic_dispose_ptr(zone, state, port);
        return 3;
    }

    uint32_t handle = 0;
    const int handleStatus =
        allocate_keeping_r3(state, &handle, [&] { return classic_new_handle(zone, state, kPixMapSize, 1); });
    // On failure the port made above is freed too; the status is 1 when the heap call itself
    // failed and 3 when it returned no memory.
    if (handleStatus != 0 || handle == 0 || zone->memError != 0) {
        if (handle != 0) classic_dispose_handle(zone, state, handle);
        classic_dispose_ptr(zone, state, port);
        return handleStatus != 0 ? 1 : 3;
    }

    PixelBlock pixels{};
    // The bounds are truncated to 16 bits inside this call; its status is passed on unchanged
    // after the handle and port are freed.
    const int pixelStatus = classic_gworld_pixels_create(&pixels, zone, state, top, left, bottom, right);
    if (pixelStatus != 0) {
        classic_dispose_handle(zone, state, handle);
        classic_dispose_ptr(zone, state, port);
        return pixelStatus;
    }

    uint32_t pixMap = 0;
    uint32_t pixMapSize = 0;
    // The handle is resolved to its current block address just before the writes; failing to
    // resolve counts the same as a failed write.
    int written = classic_heap_resolve(zone, state, handle, &pixMap, &pixMapSize) == 0 ? 0 : 1;
    if (written == 0) {
        // Keeps the 16-bit pattern of a signed value, so -1 becomes 0xFFFF.
        const auto s16 = [](int16_t v) { return static_cast<uint32_t>(static_cast<uint16_t>(v)); };
        // The port rectangle and the PixMap bounds both come from the pixel block's stored bounds,
        // so they agree with the block that the bridge later checks.
        const FieldWrite fields[] = {
            {true, kPortPixMap, 32, handle},
            {true, kPortVersion, 16, kColorPortVersion},
            {true, kPortRect + 0, 16, s16(pixels.top)},
            {true, kPortRect + 2, 16, s16(pixels.left)},
            {true, kPortRect + 4, 16, s16(pixels.bottom)},
            {true, kPortRect + 6, 16, s16(pixels.right)},
            {false, kBaseAddr, 32, pixels.address},
            {false, kRowBytes, 16, pixels.rowBytes | kPixMapFlag},
            {false, kBounds + 0, 16, s16(pixels.top)},
            {false, kBounds + 2, 16, s16(pixels.left)},
            {false, kBounds + 4, 16, s16(pixels.bottom)},
            {false, kBounds + 6, 16, s16(pixels.right)},
            {false, kHRes, 32, kResolution72},
            {false, kVRes, 32, kResolution72},
            {false, kPixelSize, 16, 8},
            {false, kCmpCount, 16, 1},
            {false, kCmpSize, 16, 8},
            {false, kPmTable, 32, colorTable},
        };
        written =
            write_fields(state, port, pixMap, fields, static_cast<int>(sizeof fields / sizeof fields[0]));
    }

    // All three records are stored even when writing failed, so that classic_gworld_dispose can
    // free them through the target.
    target->port = port;
    target->pixMapHandle = handle;
    target->pixels = pixels;
    if (written != 0) {
        classic_gworld_dispose(target, zone, state);
        return 1;
    }
    return 0;
}

int classic_gworld_dispose(PortWithPixels* target, ClassicHeap* zone, GuestState* state) {
    if (target == nullptr || zone == nullptr || state == nullptr) return 2;
    // All three members must be set; a partly filled target is refused without anything being
    // freed.
    if (target->port == 0 || target->pixMapHandle == 0 || target->pixels.address == 0) return 2;
    // Each step returns 2 as soon as it fails and leaves the target's members unchanged, including
    // those whose records are already freed.
    if (classic_gworld_pixels_dispose(&target->pixels, zone, state) != 0) return 2;
    if (classic_dispose_handle(zone, state, target->pixMapHandle) != 0 || zone->memError != 0) return 2;
    if (classic_dispose_ptr(zone, state, target->port) != 0 || zone->memError != 0) return 2;
    // The members are cleared only after all three frees succeed.
    target->port = 0;
    target->pixMapHandle = 0;
    target->pixels = PixelBlock{};
    return 0;
}
