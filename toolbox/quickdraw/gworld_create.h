// Building and freeing a port with its PixMap and pixel block in a heap zone:
// the GWorld of NewGWorld, and the same shape for the window port.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/quickdraw/gworld_state.h"
#include "toolbox/memory/heap.h"

// Makes a 108-byte cleared CGrafPort (pointer block), a 50-byte cleared PixMap
// (handle) and a pixel block for the bounds (s16 each), writes the port and
// PixMap fields and records all three in `target`. The caller's r3 is kept.
// 1 for a missing argument, a zero or unresolvable colour table, a failed heap
// call or a failed field write (the new records are freed again); 2 when the
// target already holds a port; 3 when the zone is full; the pixel block's own
// failure status otherwise.
int classic_gworld_create(PortWithPixels* target, ClassicHeap* zone, GuestState* state, int32_t top,
                          int32_t left, int32_t bottom, int32_t right, uint32_t colorTable);

// Frees the pixel block, the PixMap handle and the port, in that order, and
// clears the three members. 2 on any failure; what was freed stays freed.
int classic_gworld_dispose(PortWithPixels* target, ClassicHeap* zone, GuestState* state);
