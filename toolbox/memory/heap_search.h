// Zone checks and the first-fit search shared by the heap operations. Internal
// to the heap: other services reach a zone through toolbox/memory/heap.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/memory/heap.h"

namespace heap_detail {

// True when [address, address + length) lies inside guest memory; written so
// that no sum can wrap.
bool contains(const GuestState* state, uint32_t address, uint32_t length);

// A register file with guest memory attached.
bool state_usable(const GuestState* state);

// The record and state are present and [zoneBase, heapEnd) lies in guest memory.
bool zone_in_memory(const ClassicHeap* zone, const GuestState* state);

// As zone_in_memory, and the block space is not empty.
bool zone_usable(const ClassicHeap* zone, const GuestState* state);

// Slot index of a valid handle (live slot below masterCount), or -1.
int index_of(const ClassicHeap* zone, uint32_t handle);

// Usable master slots: masterCount, never more than the table holds.
uint32_t master_limit(const ClassicHeap* zone);

// Capacity for a logical size below kHeapFirstRefusedSize: rounded up to a
// multiple of 4, at least 4.
uint32_t capacity_for(uint32_t size);

// A live block as the half-open range [address, end); end is 64-bit so a
// damaged record cannot wrap.
struct BlockSpan {
    uint32_t address;
    uint64_t end;
};
inline constexpr uint32_t kHeapRecordCount = kHeapMaxMasters + kHeapPointerSlots;

// Fills spans (room for kHeapRecordCount) with every live block in address
// order and returns how many there are.
size_t sorted_live_spans(const ClassicHeap* zone, BlockSpan* spans);

// Lowest address from which `capacity` bytes are free of every live block, or
// 0 when the zone has no such run.
uint32_t find_space(const ClassicHeap* zone, uint32_t capacity);

// True when a live block other than `except` overlaps [address, address + length).
bool overlaps_other(const ClassicHeap* zone, const HeapBlock* except, uint32_t address, uint32_t length);

}  // namespace heap_detail
