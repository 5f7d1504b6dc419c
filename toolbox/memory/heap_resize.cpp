// SetHandleSize (in place and movable) and HandToHand.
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
using heap_detail::zone_usable;

namespace {

// A negative OSErr as the game reads it from r3.
uint32_t oserr_word(int16_t err) {
    return static_cast<uint32_t>(static_cast<int32_t>(err));
}

}  // namespace

int classic_set_handle_size_fixed(ClassicHeap* zone, GuestState* state, uint32_t handle, uint32_t new_size) {
    if (!zone_usable(zone, state)) return 1;
    const int slot = index_of(zone, handle);
    if (slot < 0) {
        zone->memError = kNilHandleErr;
        return 0;
    }
    if (new_size >= kHeapFirstRefusedSize) return 2;
    const uint32_t new_capacity = capacity_for(new_size);
    HeapBlock& block = zone->handleBlocks[slot];
    uint32_t master = 0;
    if (ppc_load32(state, handle, &master) != 0) return 1;
    if (master != block.address || !contains(state, block.address, block.capacity)) return 1;
    if (new_capacity > block.capacity) {
        // Growth in place needs the bytes after the block to be free up to the zone end.
        if (block.address > zone->heapEnd || zone->heapEnd - block.address < new_capacity) return 2;
        if (heap_detail::overlaps_other(zone, &block, block.address, new_capacity)) return 2;
    }
    // A shrink gives the tail back at once; bytes gained by growth are not cleared.
    block.size = new_size;
    block.capacity = new_capacity;
    zone->memError = 0;
    return 0;
}

int classic_set_handle_size_movable(ClassicHeap* zone, GuestState* state, uint32_t handle,
                                    uint32_t new_size) {
    const int in_place = classic_set_handle_size_fixed(zone, state, handle, new_size);
    if (in_place != 2 || new_size >= kHeapFirstRefusedSize) return in_place;
    // The in-place attempt validated the handle and its master pointer.
    HeapBlock& block = zone->handleBlocks[index_of(zone, handle)];
    const uint32_t new_capacity = capacity_for(new_size);
    // The old block still counts as live, so the new place never overlaps it.
    const uint32_t place = find_space(zone, new_capacity);
    if (place == 0) {
        zone->memError = kMemFullErr;
        return 0;
    }
    uint8_t* to = guest_range(state, place, new_capacity);
    const uint8_t* from = guest_range(state, block.address, block.size);
    if (to == nullptr || from == nullptr) return 1;
    if (ppc_store32(state, handle, place) != 0) return 1;
    std::memmove(to, from, std::min(block.size, new_size));
    block = HeapBlock{place, new_capacity, new_size, 1};
    zone->memError = 0;
    return 0;
}

int classic_hand_to_hand(ClassicHeap* zone, GuestState* state, uint32_t handle_variable) {
    if (zone == nullptr || !state_usable(state)) return 1;
    uint32_t source = 0;
    if (ppc_load32(state, handle_variable, &source) != 0) return 1;
    if (source == 0) {
        zone->memError = kNilHandleErr;
        state->r[3] = oserr_word(kNilHandleErr);
        return 0;
    }
    const int slot = index_of(zone, source);
    if (slot < 0) return 2;
    const HeapBlock block = zone->handleBlocks[slot];
    uint32_t master = 0;
    if (ppc_load32(state, source, &master) != 0 || master != block.address) return 2;
    if (!contains(state, block.address, block.size)) return 2;

    const int allocated = classic_new_handle(zone, state, block.size, 0);
    if (allocated != 0) return allocated;
    if (zone->memError != 0) {
        state->r[3] = oserr_word(zone->memError);
        return 0;
    }
    const uint32_t copy = state->r[3];
    uint32_t copy_address = 0;
    uint8_t* to = nullptr;
    if (ppc_load32(state, copy, &copy_address) == 0) to = guest_range(state, copy_address, block.size);
    if (to == nullptr || ppc_store32(state, handle_variable, copy) != 0) {
        // Not reachable with a sound zone; undo the allocation rather than leak it.
        classic_dispose_handle(zone, state, copy);
        return 1;
    }
    std::memmove(to, guest_range(state, block.address, block.size), block.size);
    state->r[3] = 0;
    return 0;
}
