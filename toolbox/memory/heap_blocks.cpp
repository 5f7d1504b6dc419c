// Creating zones, allocating and disposing handles and pointers, and the zone
// queries (MaxApplZone, MoreMasters, MaxMem, handle resolution).
#include <algorithm>
#include <cstring>

#include "guest/core/guest_memory.h"
#include "toolbox/memory/heap.h"
#include "toolbox/memory/heap_search.h"

using heap_detail::capacity_for;
using heap_detail::contains;
using heap_detail::find_space;
using heap_detail::index_of;
using heap_detail::state_usable;
using heap_detail::zone_in_memory;
using heap_detail::zone_usable;

namespace {

// Every failed allocation reports memFullErr with a NIL result.
int report_full(ClassicHeap* zone, GuestState* state) {
    // Status 0 because a full zone is a serviced call: the failure reaches the game through
    // memError and the NIL in r3, not as a service fault.
    zone->memError = kMemFullErr;
    state->r[3] = 0;
    return 0;
}

void clear_block(GuestState* state, uint32_t address, uint32_t size, int clear) {
    // Only the logical size is cleared; the up to 3 bytes of capacity padding keep whatever they
    // held.
    if (clear == 0 || size == 0) return;
    std::memset(guest_range(state, address, size), 0, size);
}

// Lowest free slot of a table, or -1.
template <size_t N>
int lowest_free(const HeapBlock (&table)[N], uint32_t limit) {
    // The limit stops the handle search at masterCount, and i < N keeps a larger limit inside the
    // table.
    for (uint32_t i = 0; i < limit && i < N; ++i) {
        if (!table[i].live) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int classic_heap_init(ClassicHeap* zone, GuestState* state, uint32_t base, uint32_t length) {
    if (zone == nullptr || !state_usable(state)) return 1;
    // The last test rejects ranges that wrap: base 0xFFFFF000 with length 0x2000 would end past
    // 2^32. Because length is at least 4,096 and base + length cannot wrap, heapStart is never 0,
    // so 0 can mean "no place" in find_space.
    if ((base & 3u) != 0 || length < kHeapMasterAreaBytes || length > 0xFFFFFFFFu - base) return 1;
    if (!contains(state, base, length)) return 1;
    // The watch is saved around the memset so the owner's registration outlives a
    // re-initialisation.
    const HeapDisposalWatch watch = zone->watch;
    std::memset(zone, 0, sizeof *zone);
    zone->watch = watch;
    zone->zoneBase = base;
    zone->heapStart = base + kHeapMasterAreaBytes;
    zone->heapEnd = base + length;
    zone->masterCount = kHeapMastersPerGrowth;
    // Every master pointer reads 0 until a handle takes its slot.
    std::memset(guest_range(state, base, kHeapMasterAreaBytes), 0, kHeapMasterAreaBytes);
    return 0;
}

int classic_new_handle(ClassicHeap* zone, GuestState* state, uint32_t size, int clear) {
    if (!zone_in_memory(zone, state)) return 1;
    // Only slots below masterCount are handed out: with the initial 64, the 65th live handle fails
    // with -108 until MoreMasters raises the limit.
    const int slot = lowest_free(zone->handleBlocks, heap_detail::master_limit(zone));
    // The size test comes first because capacity_for would wrap: 0xFFFFFFFD + 3 is 2^32, which
    // rounds to 0 and then becomes 4.
    if (slot < 0 || size >= kHeapFirstRefusedSize) return report_full(zone, state);
    const uint32_t capacity = capacity_for(size);
    const uint32_t place = find_space(zone, capacity);
    if (place == 0) return report_full(zone, state);
    // Slot 3, for example, gives the handle zoneBase + 12; the handle is the guest address of its
    // master pointer.
    const uint32_t handle = zone->zoneBase + 4u * static_cast<uint32_t>(slot);
    // The master pointer is written before the record so a refused store leaves the zone as it was.
    if (ppc_store32(state, handle, place) != 0) return 1;
    zone->handleBlocks[slot] = HeapBlock{place, capacity, size, 1};
    clear_block(state, place, size, clear);
    zone->memError = 0;
    state->r[3] = handle;
    return 0;
}

int classic_dispose_handle(ClassicHeap* zone, GuestState* state, uint32_t handle) {
    if (zone == nullptr || !state_usable(state)) return 1;
    const int slot = index_of(zone, handle);
    if (slot < 0) {
        zone->memError = kNilHandleErr;
        return 0;
    }
    // The master pointer is zeroed before the record is freed, so a refused store leaves the
    // handle live and valid.
    if (ppc_store32(state, handle, 0) != 0) return 1;
    zone->handleBlocks[slot].live = 0;
    zone->memError = 0;
    // The watch runs after the slot is free, and lowest_free means the very next NewHandle may
    // return this same handle value.
    if (zone->watch.disposed != nullptr) zone->watch.disposed(zone->watch.context, handle);
    return 0;
}

int classic_get_handle_size(ClassicHeap* zone, GuestState* state, uint32_t handle) {
    if (zone == nullptr || !state_usable(state)) return 1;
    const int slot = index_of(zone, handle);
    if (slot < 0) {
        zone->memError = kNilHandleErr;
        state->r[3] = 0;
        return 0;
    }
    zone->memError = 0;
    // The logical size, not the rounded capacity: a 5-byte handle reports 5, not 8.
    state->r[3] = zone->handleBlocks[slot].size;
    return 0;
}

int classic_max_appl_zone(ClassicHeap* zone, GuestState* state) {
    if (!zone_usable(zone, state)) return 1;
    zone->grown = 1;
    zone->memError = 0;
    return 0;
}

int classic_more_masters(ClassicHeap* zone, GuestState* state) {
    if (!zone_usable(zone, state)) return 1;
    // 960 + 64 = 1,024, so 15 calls take the count from 64 to the table size; any later call only
    // sets -108.
    if (zone->masterCount <= kHeapMaxMasters - kHeapMastersPerGrowth) {
        zone->masterCount = static_cast<uint16_t>(zone->masterCount + kHeapMastersPerGrowth);
        zone->memError = 0;
    } else {
        zone->memError = kMemFullErr;
    }
    return 0;
}

int classic_new_ptr(ClassicHeap* zone, GuestState* state, uint32_t size, int clear) {
    if (!zone_usable(zone, state)) return 1;
    // Pointer blocks have no master pointer, so r3 gets the block address itself and nothing in
    // guest memory is written before the record.
    const int slot = lowest_free(zone->pointerBlocks, kHeapPointerSlots);
    if (slot < 0 || size >= kHeapFirstRefusedSize) return report_full(zone, state);
    const uint32_t capacity = capacity_for(size);
    const uint32_t place = find_space(zone, capacity);
    if (place == 0) return report_full(zone, state);
    zone->pointerBlocks[slot] = HeapBlock{place, capacity, size, 1};
    clear_block(state, place, size, clear);
    zone->memError = 0;
    state->r[3] = place;
    return 0;
}

int classic_dispose_ptr(ClassicHeap* zone, GuestState* state, uint32_t address) {
    // Only null is checked, because this path never touches guest memory.
    if (zone == nullptr || state == nullptr) return 1;
    for (HeapBlock& block : zone->pointerBlocks) {
        // Only the block's first byte matches; an address inside a block gets -109.
        if (block.live && block.address == address) {
            block.live = 0;
            zone->memError = 0;
            return 0;
        }
    }
    zone->memError = kNilHandleErr;
    return 0;
}

const HeapBlock* classic_heap_live_pointer(const ClassicHeap& zone, uint32_t address) {
    for (const HeapBlock& block : zone.pointerBlocks) {
        if (block.live != 0 && block.address == address) return &block;
    }
    return nullptr;
}

int classic_heap_largest_free(const ClassicHeap* zone, const GuestState* state, uint32_t* out) {
    if (out == nullptr || !zone_usable(zone, state)) return 1;
    // Every record is validated first, so the gap walk below can trust them.
    bool records_sound = true;
    // A live record must start within [heapStart, heapEnd] and its capacity must fit before
    // heapEnd.
    auto check = [&](const HeapBlock& block) {
        if (!block.live) return;
        if (block.address < zone->heapStart || block.address > zone->heapEnd ||
            block.capacity > zone->heapEnd - block.address) {
            records_sound = false;
        }
    };
    for (const HeapBlock& block : zone->handleBlocks) check(block);
    for (const HeapBlock& block : zone->pointerBlocks) check(block);
    if (!records_sound) return 1;

    // Walk the blocks in address order: a gap ends where the next block starts,
    // and the cursor jumps to the furthest end of the blocks that cover it.
    heap_detail::BlockSpan spans[heap_detail::kHeapRecordCount];
    // Example: heapStart 0x1000, heapEnd 0x3000, blocks [0x1000,0x1100) and [0x1800,0x1900): the
    // cursor moves to 0x1100, a gap of 0x700 is seen, the cursor reaches 0x1900, and the tail gap
    // 0x1700 wins.
    const size_t count = heap_detail::sorted_live_spans(zone, spans);
    uint32_t cursor = zone->heapStart;
    uint32_t best = 0;
    for (size_t i = 0; i < count; ++i) {
        if (spans[i].address > cursor) {
            best = std::max(best, spans[i].address - cursor);
            cursor = spans[i].address;
        }
        // The check above bounds every end by heapEnd, so narrowing to 32 bits keeps its value.
        cursor = std::max(cursor, static_cast<uint32_t>(spans[i].end));
    }
    // The space after the last block counts as a gap too; with no blocks at all it is the whole
    // block space.
    best = std::max(best, zone->heapEnd - cursor);
    *out = best;
    return 0;
}

int classic_heap_resolve(const ClassicHeap* zone, const GuestState* state, uint32_t handle,
                         uint32_t* out_address, uint32_t* out_size) {
    // Every failure here is status 2, including missing arguments, and neither memError nor r3 is
    // written.
    if (zone == nullptr || !state_usable(state) || out_address == nullptr || out_size == nullptr) return 2;
    const int slot = index_of(zone, handle);
    if (slot < 0) return 2;
    const HeapBlock& block = zone->handleBlocks[slot];
    uint32_t master = 0;
    // The guest's master pointer must still match the record; a handle whose master pointer the
    // game overwrote is refused.
    if (ppc_load32(state, handle, &master) != 0 || master != block.address) return 2;
    if (!contains(state, block.address, block.size)) return 2;
    *out_address = master;
    *out_size = block.size;
    return 0;
}
