// Rectangular regions: every QuickDraw region here is a 10-byte handle block
// (rgnSize 10, then the bounding box top, left, bottom, right as s16) in a
// heap zone, and every region operation works on the boxes. A union whose
// exact result is not a rectangle is refused, so no region ever needs more.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/memory/heap.h"
#include "toolbox/quickdraw/rect.h"

inline constexpr uint32_t kRegionSize = 10u;

// NewRgn: a cleared 10-byte handle with rgnSize 10 and an empty box; the
// handle is left in r3. 2 when the zone cannot make it.
int classic_region_new(ClassicHeap* zone, GuestState* state);

// Reads a region's box. 2 when the handle is not a 10-byte block or rgnSize
// is not 10; 1 on a fault.
int classic_region_read(const ClassicHeap* zone, const GuestState* state, uint32_t handle, QdRect* out);

// Stores a box (an empty one as 0, 0, 0, 0). 2 for a value outside s16 or a
// handle that is not a region block; 1 on a fault, after which what was
// already written stays.
int classic_region_set(const ClassicHeap* zone, GuestState* state, uint32_t handle, const QdRect& rect);

// CopyRgn: the source's read status on failure, else the set's.
int classic_region_copy(const ClassicHeap* zone, GuestState* state, uint32_t source, uint32_t destination);

// SectRgn: the intersection of the boxes, any unreadable source refused (2).
// The destination may be a source.
int classic_region_intersect(const ClassicHeap* zone, GuestState* state, uint32_t a, uint32_t b,
                             uint32_t destination);

// UnionRgn: accepted only when the union is itself a rectangle (an empty
// region unites with anything); otherwise 2 with the destination unchanged.
int classic_region_union(const ClassicHeap* zone, GuestState* state, uint32_t a, uint32_t b,
                         uint32_t destination);

// DisposeRgn: the handle must be a readable region and the zone must free it; else 2.
int classic_region_dispose(ClassicHeap* zone, GuestState* state, uint32_t handle);

// RectRgn(region, &rect): reads the Rect (1 on a fault) and sets the region.
int classic_region_rect_rgn(const ClassicHeap* zone, GuestState* state, uint32_t region, uint32_t rect);

// SetRectRgn(region, left, top, right, bottom): the low 16 bits of each, as s16.
int classic_region_set_rect_rgn(const ClassicHeap* zone, GuestState* state, uint32_t region, uint32_t left,
                                uint32_t top, uint32_t right, uint32_t bottom);
