// Zone C with a 'clut' 128 handle, a GWorldState, and a caller for the GWorld
// bridge that sets up the import-call registers, for the GWorld and pixel tests.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "guest/game/address_map.h"
#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"
#include "toolbox/quickdraw/gworld_bridge.h"
#include "toolbox/memory/heap.h"

inline constexpr uint32_t kZoneCBase = kZoneCStart;
inline constexpr uint32_t kZoneCLength = kZoneCSize;
inline constexpr uint32_t kStackTop = 0x10007000u;
inline constexpr uint32_t kReturnAddress = 0x10001237u;  // low bits cleared on return
inline constexpr uint32_t kBoundsRect = 0x10005000u;
inline constexpr uint32_t kSourceRect = 0x10005008u;
inline constexpr uint32_t kDestRect = 0x10005010u;
inline constexpr uint32_t kPortVariable = 0x10005020u;
inline constexpr uint32_t kDeviceVariable = 0x10005024u;

// What of a zone must come back unchanged: the live blocks, the counters and
// the master pointer area in guest memory.
struct ZoneImage {
    std::vector<HeapBlock> live;
    int16_t memError;
    uint16_t masterCount;
    std::vector<uint8_t> masters;

    bool operator==(const ZoneImage& other) const {
        if (live.size() != other.live.size() || memError != other.memError ||
            masterCount != other.masterCount || masters != other.masters) {
            return false;
        }
        for (size_t i = 0; i < live.size(); ++i) {
            if (std::memcmp(&live[i], &other.live[i], sizeof(HeapBlock)) != 0) return false;
        }
        return true;
    }
};

inline std::string describe(const ZoneImage& image) {
    std::string text = "memError " + std::to_string(image.memError) + ", live blocks:";
    for (const HeapBlock& b : image.live)
        text.append(" ").append(hex32(b.address)).append("/").append(std::to_string(b.size));
    return text;
}

class GWorldZone {
  public:
    GWorldZone() : zone(std::make_unique<ClassicHeap>()) {
        ok = classic_heap_init(zone.get(), &guest.state, kZoneCBase, kZoneCLength) == 0;
        ok = ok && classic_new_handle(zone.get(), &guest.state, 2056, 1) == 0 && guest.state.r[3] != 0;
        gworld.colorTable = guest.state.r[3];
        guest.state.r[1] = kStackTop;
        guest.state.r[2] = kGameToc;
        guest.state.lr = kReturnAddress;
    }

    // Calls the bridge at a stub with the given r3..r8; pc is left in `pc`.
    int call(uint32_t stub, std::vector<uint32_t> args = {}) {
        for (size_t i = 0; i < args.size(); ++i) guest.state.r[3 + i] = args[i];
        pc = stub;
        return classic_gworld_bridge(&gworld, zone.get(), &guest.state, &pc);
    }

    void put_rect(uint32_t a, int t, int l, int b, int r) {
        guest.put16(a, t), guest.put16(a + 2, l), guest.put16(a + 4, b), guest.put16(a + 6, r);
    }

    // NewGWorld(&port, 8, bounds, nil, nil, 0).
    int new_gworld(int t, int l, int b, int r) {
        put_rect(kBoundsRect, t, l, b, r);
        return call(kStubNewGWorld, {kPortVariable, 8, kBoundsRect, 0, 0, 0});
    }

    ZoneImage image() {
        ZoneImage out{};
        for (const HeapBlock& b : zone->handleBlocks) {
            if (b.live) out.live.push_back(b);
        }
        for (const HeapBlock& b : zone->pointerBlocks) {
            if (b.live) out.live.push_back(b);
        }
        out.memError = zone->memError;
        out.masterCount = zone->masterCount;
        out.masters = guest.get_bytes(kZoneCBase, 4096);
        return out;
    }

    TestGuest guest;
    std::unique_ptr<ClassicHeap> zone;
    GWorldState gworld{};
    uint32_t pc = 0;
    bool ok = false;
};
