// Cached pictures kept up to date by repainting only where a change can have
// touched them. The caller names the device pixels a change reaches (cells
// whose codes changed, strokes that moved); the repaint clips to them and
// paints everything that reaches into them, in the order of a whole render,
// so the picture is the one a whole render would give. Used by the editor's
// board picture and by the gameplay board layer.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <array>
#include <cstdint>
#include <functional>

class QPainter;

namespace hd_layer {

inline constexpr int kCells = 300;
using Board = std::array<uint8_t, kCells>;

// The device pixels the unit rectangle touches under `toDevice` (a scale and
// a translation), with `margin` pixels more around it for antialiasing and
// smooth filtering.
QRect devicePixels(const QRectF& units, const QTransform& toDevice, int margin);

// The device pixels of every cell (its unit rectangle from `cell`) whose code
// differs between the two boards.
QRegion changedCells(const Board& before, const Board& after, const std::function<QRectF(int)>& cell,
                     const QTransform& toDevice, int margin);

// Whether the region covers more than half of `whole`: such a repaint costs
// about what a whole one does.
bool mostly(const QRegion& region, const QRect& whole);

// Paints `region` of `layer` again: `paint` gets a painter clipped to it with
// antialiasing on, mapping units to the layer's pixels with `toDevice`, and
// the region's box in units, so it can skip what lies wholly outside.
void repaint(QImage& layer, const QRegion& region, const QTransform& toDevice,
             const std::function<void(QPainter&, const QRectF& near)>& paint);

}  // namespace hd_layer
