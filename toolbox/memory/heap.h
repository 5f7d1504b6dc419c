// Public interface of the Memory Manager heap zones (ClassicHeap).
//
// A zone is a fixed range of guest memory: 4,096 bytes of master pointers at
// its base, then block space. All bookkeeping lives in this host record; guest
// memory holds only the master pointers and the block contents (no headers, no
// free list, no compaction). Blocks are placed first fit and move only when
// classic_set_handle_size_movable relocates them.
//
// Every operation returns a service status: 0 serviced, 1 guest memory fault
// or unusable record, 2 outside the supported subset. Toolbox results go into
// the zone's memError and, where the game reads a function result, into r3.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

inline constexpr uint32_t kHeapMasterAreaBytes = 4096;
inline constexpr uint32_t kHeapMaxMasters = 1024;
inline constexpr uint32_t kHeapMastersPerGrowth = 64;
inline constexpr uint32_t kHeapPointerSlots = 256;
// Sizes from this value on cannot be rounded to a capacity without wrapping.
inline constexpr uint32_t kHeapFirstRefusedSize = 0xFFFFFFFDu;

inline constexpr int16_t kMemFullErr = -108;
inline constexpr int16_t kNilHandleErr = -109;

// One block of a zone. A record with live 0 is free and its other fields mean nothing.
struct HeapBlock {
    uint32_t address;   // guest address of the block's first byte
    uint32_t capacity;  // bytes reserved: size rounded up to a multiple of 4, at least 4
    uint32_t size;      // logical size the guest asked for
    uint8_t live;       // 1 while the block exists
};

// Told of each handle a zone disposes of, whoever disposes of it, once it is
// gone. The next new handle reuses the master pointer, so a table kept by
// handle elsewhere (locks, loaded resources) must let the handle go here.
struct HeapDisposalWatch {
    void (*disposed)(void* context, uint32_t handle);  // null: nobody watches
    void* context;
};

struct ClassicHeap {
    uint32_t zoneBase;     // guest address of the zone and of its master pointer area
    uint32_t heapStart;    // zoneBase + 4,096: first address available to blocks
    uint32_t heapEnd;      // end of the zone, exclusive
    int16_t memError;      // result of the last Memory Manager operation: 0, -108 or -109
    uint16_t masterCount;  // usable master pointers: 64, +64 per MoreMasters, at most 1,024
    uint8_t grown;         // 1 once MaxApplZone was called; nothing consults it
    HeapBlock handleBlocks[kHeapMaxMasters];     // slot i belongs to handle zoneBase + 4 * i
    HeapBlock pointerBlocks[kHeapPointerSlots];  // nonrelocatable blocks, in slot order
    HeapDisposalWatch watch;                     // set by the zone's owner; kept by classic_heap_init
};

// Zeroes the record (all but its watch) and the master pointer area and sets up a zone over
// [base, base + length). 1 when an argument is missing, base is not 4-aligned,
// length < 4,096, the range wraps or lies outside guest memory.
int classic_heap_init(ClassicHeap* zone, GuestState* state, uint32_t base, uint32_t length);

// NewHandle (with clear != 0: NewHandleClear). r3 = handle, or 0 with memError -108.
int classic_new_handle(ClassicHeap* zone, GuestState* state, uint32_t size, int clear);
// DisposeHandle: memError 0, or -109 for an invalid handle (0 included). r3
// untouched. The zone's watch hears of every handle disposed of.
int classic_dispose_handle(ClassicHeap* zone, GuestState* state, uint32_t handle);
// GetHandleSize: r3 = size with memError 0, or r3 = 0 with memError -109.
int classic_get_handle_size(ClassicHeap* zone, GuestState* state, uint32_t handle);
// SetHandleSize in place: growth that collides or passes the zone end is status 2.
int classic_set_handle_size_fixed(ClassicHeap* zone, GuestState* state, uint32_t handle, uint32_t new_size);
// SetHandleSize that may move the block to the first fit (memError -108 when none).
int classic_set_handle_size_movable(ClassicHeap* zone, GuestState* state, uint32_t handle, uint32_t new_size);
// HandToHand: reads the handle from the guest variable at handle_variable,
// copies it into a new handle of the same zone and writes that back.
// r3 = OSErr 0, -108 or -109.
int classic_hand_to_hand(ClassicHeap* zone, GuestState* state, uint32_t handle_variable);
// MaxApplZone: sets grown; the zone keeps its size.
int classic_max_appl_zone(ClassicHeap* zone, GuestState* state);
// MoreMasters: masterCount += 64, or memError -108 once above 960.
int classic_more_masters(ClassicHeap* zone, GuestState* state);
// NewPtr (with clear != 0: NewPtrClear). r3 = block address, or 0 with memError -108.
int classic_new_ptr(ClassicHeap* zone, GuestState* state, uint32_t size, int clear);
// DisposePtr: memError 0, or -109 when no live pointer block starts there.
int classic_dispose_ptr(ClassicHeap* zone, GuestState* state, uint32_t address);
// The live pointer block that starts at `address`, or null.
const HeapBlock* classic_heap_live_pointer(const ClassicHeap& zone, uint32_t address);
// Largest free gap of the block space in bytes (MaxMem).
int classic_heap_largest_free(const ClassicHeap* zone, const GuestState* state, uint32_t* out);
// The validated way to reach a handle's bytes: 0 with *out_address = the
// master pointer and *out_size = the logical size, else 2. Never touches
// memError or r3.
int classic_heap_resolve(const ClassicHeap* zone, const GuestState* state, uint32_t handle,
                         uint32_t* out_address, uint32_t* out_size);
