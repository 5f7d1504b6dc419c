#include "toolbox/memory/heap_search.h"

#include <algorithm>

namespace heap_detail {
namespace {

// Calls visit(block) for every live record: handle blocks first, then pointer
// blocks, the order every scan of a zone uses.
template <typename Visit>
void for_each_live(const ClassicHeap* zone, Visit&& visit) {
    for (const HeapBlock& block : zone->handleBlocks) {
        if (block.live) visit(block);
    }
    for (const HeapBlock& block : zone->pointerBlocks) {
        if (block.live) visit(block);
    }
}

// Half-open ranges [a, a + a_len) and [b, b + b_len) share a byte. Sums are
// 64-bit so a damaged record cannot wrap.
bool ranges_meet(uint32_t a, uint32_t a_len, uint32_t b, uint32_t b_len) {
    return uint64_t{a} < uint64_t{b} + b_len && uint64_t{b} < uint64_t{a} + a_len;
}

}  // namespace

bool contains(const GuestState* state, uint32_t address, uint32_t length) {
    return address >= state->base && length <= state->size && address - state->base <= state->size - length;
}

bool state_usable(const GuestState* state) {
    return state != nullptr && state->bytes != nullptr;
}

bool zone_in_memory(const ClassicHeap* zone, const GuestState* state) {
    if (zone == nullptr || !state_usable(state)) return false;
    if (zone->heapEnd < zone->zoneBase) return false;
    return contains(state, zone->zoneBase, zone->heapEnd - zone->zoneBase);
}

bool zone_usable(const ClassicHeap* zone, const GuestState* state) {
    return zone_in_memory(zone, state) && zone->heapStart < zone->heapEnd;
}

uint32_t master_limit(const ClassicHeap* zone) {
    return zone->masterCount < kHeapMaxMasters ? zone->masterCount : kHeapMaxMasters;
}

int index_of(const ClassicHeap* zone, uint32_t handle) {
    if (handle < zone->zoneBase || (handle - zone->zoneBase) % 4 != 0) return -1;
    const uint32_t slot = (handle - zone->zoneBase) / 4;
    if (slot >= master_limit(zone) || !zone->handleBlocks[slot].live) return -1;
    return static_cast<int>(slot);
}

uint32_t capacity_for(uint32_t size) {
    const uint32_t rounded = (size + 3u) & ~3u;
    return rounded == 0 ? 4u : rounded;
}

size_t sorted_live_spans(const ClassicHeap* zone, BlockSpan* spans) {
    size_t count = 0;
    for_each_live(zone, [&](const HeapBlock& block) {
        spans[count++] = BlockSpan{block.address, uint64_t{block.address} + block.capacity};
    });
    std::sort(spans, spans + count,
              [](const BlockSpan& a, const BlockSpan& b) { return a.address < b.address; });
    return count;
}

uint32_t find_space(const ClassicHeap* zone, uint32_t capacity) {
    // First fit: from heapStart, jump past every block that reaches into the
    // candidate run. Walking the blocks in address order finds the lowest free
    // run in one pass, the same place as rescanning all records after each jump.
    BlockSpan spans[kHeapRecordCount];
    const size_t count = sorted_live_spans(zone, spans);
    uint64_t candidate = zone->heapStart;
    for (size_t i = 0; i < count; ++i) {
        if (spans[i].address >= candidate + capacity) break;
        if (spans[i].end > candidate) candidate = spans[i].end;
    }
    if (candidate > zone->heapEnd || zone->heapEnd - candidate < capacity) return 0;
    return static_cast<uint32_t>(candidate);
}

bool overlaps_other(const ClassicHeap* zone, const HeapBlock* except, uint32_t address, uint32_t length) {
    bool overlap = false;
    for_each_live(zone, [&](const HeapBlock& block) {
        if (&block != except && ranges_meet(address, length, block.address, block.capacity)) overlap = true;
    });
    return overlap;
}

}  // namespace heap_detail
