// A model of one heap zone for the randomised heap test, written apart from
// the heap: it keeps a map of the block space with one entry per 4-byte unit
// and finds first fits by scanning that map, so it shares no search code with
// the zone it checks. Each operation returns the exact status, r3 and memError
// the zone must give, and updates the model as the zone should change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolbox/memory/heap.h"

inline constexpr uint32_t kUntouchedR3 = 0xA5A5A5A5u;  // r3 before each step: "not written"

struct ModelBlock {
    bool live = false;
    uint32_t address = 0;
    uint32_t capacity = 0;
    uint32_t size = 0;
    std::vector<uint8_t> content;  // the bytes the test knows the block holds
};

struct Prediction {
    int status = 0;
    uint32_t r3 = kUntouchedR3;
    int16_t memError = 0;
    bool refusal = false;  // the zone (all but memError, and memError too for status 2) must not change
};

class HeapModel {
  public:
    HeapModel(uint32_t base, uint32_t length)
        : zoneBase(base), heapStart(base + 4096), heapEnd(base + length), owner((length - 4096) / 4, -1) {}

    uint32_t zoneBase, heapStart, heapEnd;
    int16_t memError = 0;
    uint32_t masterCount = 64;
    std::array<ModelBlock, 1024> handles{};
    std::array<ModelBlock, 256> pointers{};
    std::vector<int> owner;  // per unit: -1 free, else block id (handles 0..1023, pointers 1024..)

    static uint32_t round(uint32_t size) { return size == 0 ? 4 : ((size + 3) & ~3u); }

    int slot_of(uint32_t handle) const {
        if (handle < zoneBase || (handle - zoneBase) % 4 != 0) return -1;
        const uint32_t slot = (handle - zoneBase) / 4;
        return slot < masterCount && handles[slot].live ? static_cast<int>(slot) : -1;
    }

    // Lowest unit-aligned run of free units, scanning the whole map.
    uint32_t first_fit(uint32_t capacity) const {
        const uint64_t need = capacity / 4;
        uint64_t run = 0;
        for (size_t u = 0; u < owner.size(); ++u) {
            run = owner[u] < 0 ? run + 1 : 0;
            if (run == need) return heapStart + 4 * static_cast<uint32_t>(u + 1 - need);
        }
        return 0;
    }

    void mark(uint32_t address, uint32_t capacity, int id) {
        for (uint32_t u = 0; u < capacity / 4; ++u) owner.at((address - heapStart) / 4 + u) = id;
    }

    bool free_units(uint32_t address, uint32_t length) const {
        for (uint32_t u = 0; u < length / 4; ++u) {
            if (owner.at((address - heapStart) / 4 + u) >= 0) return false;
        }
        return true;
    }

    // NewHandle (id_base 0, r3 the handle) or NewPtr (id_base 1024, r3 the address).
    Prediction allocate(ModelBlock* table, size_t limit, int id_base, uint32_t size, int* slot_out) {
        size_t slot = 0;
        while (slot < limit && table[slot].live) ++slot;
        const uint32_t place = (slot == limit || size >= 0xFFFFFFFDu) ? 0 : first_fit(round(size));
        if (place == 0) return full();
        table[slot] = ModelBlock{true, place, round(size), size, {}};
        mark(place, round(size), id_base + static_cast<int>(slot));
        memError = 0;
        *slot_out = static_cast<int>(slot);
        return Prediction{0, id_base == 0 ? zoneBase + 4 * static_cast<uint32_t>(slot) : place, 0, false};
    }

    Prediction full() {
        memError = kMemFullErr;
        return Prediction{0, 0, kMemFullErr, true};
    }
    Prediction nil(uint32_t r3 = kUntouchedR3) {
        memError = kNilHandleErr;
        return Prediction{0, r3, kNilHandleErr, true};
    }
    Prediction refused() { return Prediction{2, kUntouchedR3, memError, true}; }
    Prediction done(uint32_t r3 = kUntouchedR3) {
        memError = 0;
        return Prediction{0, r3, 0, false};
    }
};
