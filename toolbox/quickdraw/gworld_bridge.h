// The game's GWorld calls on the session's single offscreen GWorld:
// NewGWorld, GetGWorld, SetGWorld, GetGWorldPixMap, the PixMap call made once
// after creation, LockPixels, GetPixBaseAddr, CopyBits inside the GWorld and
// DisposeGWorld. Each is accepted only with the arguments the game uses.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/quickdraw/gworld_state.h"
#include "toolbox/memory/heap.h"

// Import stubs of the GWorld calls.
inline constexpr uint32_t kStubNewGWorld = 0x10029878u;
inline constexpr uint32_t kStubGetGWorld = 0x10029890u;
inline constexpr uint32_t kStubSetGWorld = 0x100298A8u;
inline constexpr uint32_t kStubGetGWorldPixMap = 0x10029818u;
inline constexpr uint32_t kStubPixMapNotice = 0x100298C0u;
inline constexpr uint32_t kStubLockPixels = 0x100298D8u;
inline constexpr uint32_t kStubGetPixBaseAddr = 0x100298F0u;
inline constexpr uint32_t kStubCopyBitsInGWorld = 0x100299F8u;
inline constexpr uint32_t kStubDisposeGWorld = 0x10029848u;

// Serves the call stopped at *pc and completes it (r2 stored at r1 + 20,
// *pc = lr & ~3). 2 for a missing argument, absent guest memory, another stub
// or arguments outside the supported subset; 1 for a guest-memory fault.
// A refused call changes nothing, except that a NewGWorld whose port cannot
// be stored disposes the new GWorld again, and a failed disposal leaves what
// it already freed freed.
int classic_gworld_bridge(GWorldState* gworld, ClassicHeap* zone, GuestState* state, uint32_t* pc);
