// Memory arms of the later stages: free space over the three zones, MaxMem,
// the music loader's MemError, pointers made during an update and for sound
// buffers, pointer disposal in zones B and C, and the resizing of the game's
// level catalog and song list.
#include <initializer_list>

#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "guest/game/game_globals.h"
#include "session/dispatch/arms.h"
#include "session/dispatch/gates.h"
#include "toolbox/memory/heap.h"

namespace dispatch_arm {

namespace {

// Bytes the zone's live blocks take, or false when its record does not add
// up (its end below its start, or more used than it spans). A zone not yet
// made is all zeros and spans nothing.
bool zone_free(const ClassicHeap& zone, uint64_t* free_bytes) {
    if (zone.heapEnd < zone.heapStart) return false;
    uint64_t used = 0;
    for (const HeapBlock& block : zone.handleBlocks) used += block.live != 0 ? block.capacity : 0;
    for (const HeapBlock& block : zone.pointerBlocks) used += block.live != 0 ? block.capacity : 0;
    const uint64_t span = zone.heapEnd - zone.heapStart;
    if (used > span) return false;
    *free_bytes = span - used;
    return true;
}

// The three zones in the order FreeMem adds them.
uint32_t free_total(const Exploration& s, uint64_t* total) {
    *total = 0;
    for (const ClassicHeap* zone : {&s.zoneA, &s.zoneC, &s.zoneB}) {
        uint64_t free_bytes = 0;
        if (!zone_free(*zone, &free_bytes)) return 2;
        *total += free_bytes;
    }
    return 0;
}

// A fresh cleared pointer; a zero address is a failure too.
uint32_t new_cleared_pointer(ClassicHeap& zone, GuestState& g) {
    const int status = classic_new_ptr(&zone, &g, g.r[3], 1);
    return status != 0 || g.r[3] == 0 ? 2 : 0;
}

}  // namespace

uint32_t check_zones_consistent(const Exploration& s, const GuestState&, uint32_t) {
    uint64_t total = 0;
    return free_total(s, &total);
}

uint32_t free_memory(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    uint64_t total = 0;
    if (free_total(s, &total) != 0 || total > 0xFFFFFFFFu) return 1;
    g.r[3] = static_cast<uint32_t>(total);
    return 0;
}

uint32_t update_pointer(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    const uint32_t status = new_cleared_pointer(s.zoneB, g);
    return status != 0 || s.zoneB.memError != 0 ? 2 : 0;
}

uint32_t check_list_handle(const Exploration& s, const GuestState& g, uint32_t) {
    // Only the level catalog, and once music restarts the song list, may grow.
    uint32_t catalog = 0, songs = 0;
    if (ppc_load32(&g, game_globals::levelCatalog.address, &catalog) != 0) return 1;
    if (s.audioRestartEnabled != 0 && ppc_load32(&g, game_globals::songList.address, &songs) != 0) return 1;
    const bool listed = g.r[3] == catalog || (s.audioRestartEnabled != 0 && g.r[3] == songs);
    return listed ? 0 : 2;
}

uint32_t resize_list(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_set_handle_size_movable(&s.zoneA, &g, g.r[3], g.r[4]));
}

uint32_t max_memory(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    // MaxMem(&grow): the zone never grows, so grow is 0.
    uint32_t largest = 0;
    if (classic_heap_largest_free(&s.zoneA, &g, &largest) != 0) return 1;
    if (ppc_store_caller_toc(&g) != 0) return 1;
    if (ppc_store32(&g, g.r[3], 0) != 0) return 1;
    g.r[3] = largest;
    s.zoneA.memError = 0;
    return 0;
}

uint32_t music_mem_error(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    g.r[3] = static_cast<uint32_t>(static_cast<int32_t>(s.zoneA.memError));
    return 0;
}

uint32_t sound_buffer(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return new_cleared_pointer(s.zoneC, g);
}

uint32_t dispose_zone_b_c_ptr(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    ClassicHeap& zone = dispatch_choose::live_pointer(s.zoneC, g.r[3]) ? s.zoneC : s.zoneB;
    const int status = classic_dispose_ptr(&zone, &g, g.r[3]);
    return status != 0 || zone.memError != 0 ? 1 : 0;
}

}  // namespace dispatch_arm
