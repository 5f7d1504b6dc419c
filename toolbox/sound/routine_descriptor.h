// Routine descriptors made for the game's two double-back procedures.
//
// A descriptor handed to the game is an opaque 4-byte block of zone C; the
// runtime never executes it. The table below tells which guest procedure
// (transition vector) each descriptor stands for, and counts the pins that a
// playing double-buffer stream holds on it.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "guest/game/address_map.h"
#include "toolbox/memory/heap.h"

inline constexpr uint32_t kRoutineDescriptorCount = 32;

// uppSndDoubleBackProcInfo: Pascal convention, two 4-byte arguments (channel,
// buffer), no result.
inline constexpr uint32_t kDoubleBackProcInfo = 0x3C0;
inline constexpr uint32_t kInstructionSetPowerPC = 1;
inline constexpr uint32_t kRoutineDescriptorBlockSize = 4;

// The game's double-back vectors and the {code, TOC} pair each must hold.
inline constexpr uint32_t kDoubleBackVectorA = 0x1002AF58u;
inline constexpr uint32_t kDoubleBackVectorB = 0x1002AF48u;
inline constexpr uint32_t kDoubleBackCodeA = 0x1001B620u;
inline constexpr uint32_t kDoubleBackCodeB = 0x1001639Cu;

// Import stubs of the two descriptor calls.
inline constexpr uint32_t kNewRoutineDescriptorStub = 0x100285D0u;
inline constexpr uint32_t kDisposeRoutineDescriptorStub = 0x100284C8u;

struct RoutineDescriptorEntry {
    uint32_t upp;        // guest address of the descriptor block handed to the game
    uint32_t procedure;  // the transition vector it stands for
    uint32_t procInfo;   // 0x3C0
    uint32_t live;       // 1 while the entry is in use
    int32_t useCount;    // pins held by a playing stream; 0 when free to dispose
};

// Every function below takes the session's table of kRoutineDescriptorCount entries.

// The code word a double-back vector must hold, or 0 for any other address.
uint32_t classic_double_back_code(uint32_t vector);

// NewRoutineDescriptor(procedure r3, procInfo r4, ISA r5) for a double-back
// procedure. 2 for any other vector, procInfo or instruction set, or a vector
// whose words are not the game's; 1 when they cannot be read or the zone is
// unusable. A full table or a full zone answers 0 with r3 = 0 (a nil
// descriptor) and records nothing; otherwise r3 = the new descriptor.
int classic_upp_new_audio(RoutineDescriptorEntry* table, ClassicHeap* zone, GuestState* state);

// DisposeRoutineDescriptor: 2 unless a live, unpinned entry has this upp and
// the zone disposes its block cleanly; then the entry is cleared.
int classic_upp_dispose(RoutineDescriptorEntry* table, ClassicHeap* zone, GuestState* state, uint32_t upp);

// 0 with the procedure of the live double-back entry for `upp`, else 2.
int classic_upp_resolve_audio(const RoutineDescriptorEntry* table, uint32_t upp, uint32_t* procedure);

// Resolves and adds a pin. 2 when the upp is unknown, does not resolve, or
// its count cannot grow further.
int classic_upp_pin_audio(RoutineDescriptorEntry* table, uint32_t upp, uint32_t* procedure);

// Removes a pin. 2 when the upp is unknown or holds no pin.
int classic_upp_unpin_audio(RoutineDescriptorEntry* table, uint32_t upp);

// The descriptor calls completed by the service itself: accepts only the
// NewRoutineDescriptor and DisposeRoutineDescriptor stubs (else 2), stores
// r2 at r1 + 20 (1 on a fault), runs the call, passes a failure through and
// on success resumes the caller at lr & ~3.
int classic_upp_bridge(RoutineDescriptorEntry* table, ClassicHeap* zone, GuestState* state, uint32_t* pc);
