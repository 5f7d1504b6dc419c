// Copies between 8-bit pixel views: a rectangle copy (source read whole before
// the destination is written, so overlapping rectangles in one block copy
// correctly) and a clipped, optionally masked blit.
#pragma once

#include "toolbox/quickdraw/pixels_block.h"
#include "toolbox/quickdraw/rect.h"

// Copies the source rectangle of `source` to the destination rectangle of
// `destination`; rectangles are relative to each view's first pixel.
// 1 for an invalid view; 2 for an empty source rectangle, rectangles of
// different sizes, a negative top or left, or a rectangle past its view;
// 3 when the temporary buffer cannot be had. Nothing is written on failure.
int indexed_copy_rect(const PixelView& destination, const PixelView& source, const QdRect& sourceRect,
                      const QdRect& destinationRect);

// Draws `source` with its top-left at (x, y) of `destination`, clipped to it;
// with a mask (same size as the source) only where the mask byte is non-zero.
// 1 for an invalid view or mismatched mask, 2 when the temporary buffer
// cannot be had; 0 without writing when nothing is visible.
int indexed_blit(const PixelView& destination, const PixelView& source, const PixelView* mask, int32_t x,
                 int32_t y);
