// A heap zone over test guest memory, and the zone invariants every test of
// the heap checks after its operations: live blocks inside the block space and
// apart from each other, master pointers naming their blocks, free master
// pointers reading 0, and the largest free gap equal to a brute-force count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/kit/guest_memory_fixture.h"
#include "toolbox/memory/heap.h"

inline constexpr uint32_t kZoneABase = 0x10030000u;
inline constexpr uint32_t kZoneALength = 0x10000u;

inline std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

struct ZoneFixture {
    explicit ZoneFixture(uint32_t base = kZoneABase, uint32_t length = kZoneALength)
        : zone(std::make_unique<ClassicHeap>()) {
        init_status = classic_heap_init(zone.get(), &state(), base, length);
    }
    GuestState& state() { return memory.state(); }
    uint32_t r3() { return state().r[3]; }
    uint32_t master(uint32_t handle) const { return memory.read32(handle); }
    const HeapBlock& block_of(uint32_t handle) const {
        return zone->handleBlocks[(handle - zone->zoneBase) / 4];
    }
    void fill(uint32_t address, uint32_t length, uint8_t value) {
        std::fill_n(memory.memory().begin() + (address - memory.state().base), length, value);
    }

    GuestMemoryFixture memory;
    std::unique_ptr<ClassicHeap> zone;
    int init_status = -1;
};

inline bool same_block(const HeapBlock& a, const HeapBlock& b) {
    return a.live == b.live && a.address == b.address && a.capacity == b.capacity && a.size == b.size;
}

// Field-by-field equality of two zone records (padding bytes do not count).
inline bool same_zone(const ClassicHeap& a, const ClassicHeap& b) {
    if (a.zoneBase != b.zoneBase || a.heapStart != b.heapStart || a.heapEnd != b.heapEnd ||
        a.memError != b.memError || a.masterCount != b.masterCount || a.grown != b.grown) {
        return false;
    }
    for (uint32_t i = 0; i < kHeapMaxMasters; ++i) {
        if (!same_block(a.handleBlocks[i], b.handleBlocks[i])) return false;
    }
    for (uint32_t i = 0; i < kHeapPointerSlots; ++i) {
        if (!same_block(a.pointerBlocks[i], b.pointerBlocks[i])) return false;
    }
    return true;
}

// Every live block of the zone, handle blocks first.
inline std::vector<const HeapBlock*> live_blocks(const ClassicHeap& zone) {
    std::vector<const HeapBlock*> blocks;
    for (const HeapBlock& block : zone.handleBlocks) {
        if (block.live) blocks.push_back(&block);
    }
    for (const HeapBlock& block : zone.pointerBlocks) {
        if (block.live) blocks.push_back(&block);
    }
    return blocks;
}

// Largest run of bytes of the block space covered by no live block, counted
// one 4-byte unit at a time.
inline uint32_t brute_force_largest_free(const ClassicHeap& zone) {
    const uint32_t units = (zone.heapEnd - zone.heapStart) / 4;
    std::vector<bool> used(units, false);
    for (const HeapBlock* block : live_blocks(zone)) {
        for (uint32_t u = 0; u < block->capacity / 4; ++u)
            used.at((block->address - zone.heapStart) / 4 + u) = true;
    }
    uint32_t best = 0;
    uint32_t run = 0;
    for (uint32_t u = 0; u < units; ++u) {
        run = used[u] ? 0 : run + 1;
        best = std::max(best, run);
    }
    return best * 4;
}

// Empty when the zone keeps every invariant; otherwise a description of each violation.
inline std::string heap_invariant_violations(const ClassicHeap& zone, const GuestMemoryFixture& memory) {
    std::string report;
    const std::vector<const HeapBlock*> blocks = live_blocks(zone);
    for (const HeapBlock* block : blocks) {
        if (block->address < zone.heapStart || block->address > zone.heapEnd ||
            block->capacity > zone.heapEnd - block->address) {
            report += "block " + hex(block->address) + "+" + hex(block->capacity) + " outside the zone\n";
        }
        if (block->capacity % 4 != 0 || block->capacity < 4 || block->size > block->capacity ||
            block->address % 4 != 0) {
            report += "block " + hex(block->address) + " has capacity " + hex(block->capacity) + " size " +
                      hex(block->size) + "\n";
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t j = i + 1; j < blocks.size(); ++j) {
            const HeapBlock& a = *blocks[i];
            const HeapBlock& b = *blocks[j];
            if (a.address < b.address + b.capacity && b.address < a.address + a.capacity) {
                report += "blocks " + hex(a.address) + " and " + hex(b.address) + " overlap\n";
            }
        }
    }
    for (uint32_t i = 0; i < kHeapMaxMasters; ++i) {
        const uint32_t handle = zone.zoneBase + 4 * i;
        const uint32_t expected = zone.handleBlocks[i].live ? zone.handleBlocks[i].address : 0;
        if (memory.read32(handle) != expected) {
            report += "master pointer " + hex(handle) + " reads " + hex(memory.read32(handle)) +
                      ", expected " + hex(expected) + "\n";
        }
        if (zone.handleBlocks[i].live && i >= zone.masterCount) report += "live slot above masterCount\n";
    }
    uint32_t largest = 0;
    GuestState state = memory.state();
    if (classic_heap_largest_free(&zone, &state, &largest) != 0) {
        report += "largest free query refused\n";
    } else if (largest != brute_force_largest_free(zone)) {
        report +=
            "largest free " + hex(largest) + ", brute force " + hex(brute_force_largest_free(zone)) + "\n";
    }
    return report;
}
