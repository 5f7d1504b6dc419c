/*
 * Limits a cached layer's repaint to the device pixels a change reaches: changedCells unions the
 * grown pixel boxes of the cells whose codes differ, and repaint clips a painter to that union.
 */
#include "hd/layer_repaint.h"

#include <QPainter>

namespace hd_layer {

QRect devicePixels(const QRectF& units, const QTransform& toDevice, int margin) {
    // toAlignedRect rounds outward, so a cell of 0 to 28 units at scale 2 with margin 1 covers
    // pixels -1 through 56.
    return toDevice.mapRect(units).toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

QRegion changedCells(const Board& before, const Board& after, const std::function<QRectF(int)>& cell,
                     const QTransform& toDevice, int margin) {
    QRegion region;
    for (int i = 0; i < kCells; ++i)
        if (before[static_cast<size_t>(i)] != after[static_cast<size_t>(i)])
            region += devicePixels(cell(i), toDevice, margin);
    return region;
}

bool mostly(const QRegion& region, const QRect& whole) {
    int64_t area = 0;
    // A QRegion's rectangles do not overlap, so their areas add up; 64-bit products keep large
    // layers from overflowing.
    for (const QRect& rect : region) area += static_cast<int64_t>(rect.width()) * rect.height();
    return 2 * area > static_cast<int64_t>(whole.width()) * whole.height();
}

void repaint(QImage& layer, const QRegion& region, const QTransform& toDevice,
             const std::function<void(QPainter&, const QRectF& near)>& paint) {
    if (region.isEmpty()) return;
    QPainter painter(&layer);
    // The clip is set before the transform, so it is taken in device pixels.
    painter.setClipRegion(region);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(toDevice);
    paint(painter, toDevice.inverted().mapRect(QRectF(region.boundingRect())));
}

}  // namespace hd_layer
