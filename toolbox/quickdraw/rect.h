// QuickDraw rectangles in guest memory (8 bytes at an even address: s16 top,
// left, bottom, right, big-endian) and the rectangle calls: SetRect,
// OffsetRect, PtInRect and SectRect.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// A rectangle on the host side: top, left, bottom, right.
struct QdRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

// Reads the Rect at an even guest address. 0, or 1 on a fault (out untouched).
int classic_qd_read_rect(const GuestState* state, uint32_t address, QdRect* out);

// Writes a Rect, each value truncated to 16 bits. The address must be even
// and all 8 bytes inside guest memory, else 1 and nothing is written.
int classic_qd_write_rect(GuestState* state, uint32_t address, const QdRect& rect);

// True when top >= bottom or left >= right.
bool classic_qd_rect_empty(const QdRect& rect);

// SetRect(r, left, top, right, bottom): each value's low 16 bits.
int classic_qd_set_rect(GuestState* state, uint32_t rect, uint32_t left, uint32_t top, uint32_t right,
                        uint32_t bottom);

// OffsetRect(r, dh, dv): each field moved modulo 2^16.
int classic_qd_offset_rect(GuestState* state, uint32_t rect, int32_t dh, int32_t dv);

// PtInRect(pt, r): the point packs v in its high and h in its low 16 bits.
// r3 = 1 when left <= h < right and top <= v < bottom, else 0. 1 on a fault.
int classic_qd_pt_in_rect(GuestState* state, uint32_t point, uint32_t rect);

// SectRect(a, b, result): writes the intersection, (0, 0, 0, 0) when empty,
// and sets r3 = 1 for a non-empty one. 1 on a fault, with nothing written.
int classic_qd_sect_rect(GuestState* state, uint32_t a, uint32_t b, uint32_t result);
