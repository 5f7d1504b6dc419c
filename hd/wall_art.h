// The pieces of wall drawing, shared by the whole-picture wall painter and
// the editor board, which repaints only the parts of its picture that a
// change touched: the wall path cut into its pieces, their four strokes, and
// the shaded drop at a stub's end.
#pragma once

#include <vector>

#include "hd/mazzle_hd_renderer.h"

class QPainter;

namespace hd_walls {

// The path's subpaths as separate pieces. The raster engine fills the outline
// of one large self-overlapping path many times slower than the outlines of
// its pieces; with opaque strokes of one colour the result is the same.
std::vector<HDWallPiece> pieces(const QPainterPath& walls);

// True when both pieces hold the same elements at exactly the same points.
bool samePiece(const HDWallPiece& a, const HDWallPiece& b);

// How far the strokes reach beyond a piece's centre line, in units, for a
// tile size of 28 x `unit`.
double strokeReach(double unit);

// Strokes the pieces from wide and dark to thin and bright, each stroke over
// every piece before the next, so the brightest line ends on top. With
// `near` set, only pieces whose strokes reach into it (units) are painted.
void strokePieces(QPainter& painter, const std::vector<HDWallPiece>& pieces, double unit,
                  const QRectF* near = nullptr);

// The shaded drop of one wall stub.
void paintCap(QPainter& painter, const HDWallCap& cap, double unit);

}  // namespace hd_walls
