// The gameplay board layer: the walls and the item tiles composited once into
// an image at the exact device size of the picture's rectangle, so every
// window size shows the board with one opaque copy, at whole scales and
// between them alike. It is painted by the same composites a frame made
// before (the wall image and the tiles at the raster scale, scaled with
// smoothing where the size is not a whole multiple), so the picture is the
// same; when only items change (food eaten), only their cells are painted
// again.
#include <QPainter>
#include <cmath>

#include "hd/layer_repaint.h"
#include "hd/mazzle_hd_renderer.h"
#include "hd/raster_image.h"

namespace {

const QRectF kPicture(0, 0, MazzleHDRenderer::kPictureWidth, MazzleHDRenderer::kPictureHeight);
// Antialiased edges and the smooth filter reach a pixel beyond a cell's
// rectangle; one more covers the rounding of fractional edges.
constexpr int kCellMargin = 2;

}  // namespace

bool MazzleHDRenderer::drawBoardLayer(QPainter& painter, const QRectF& bounds, int64_t scale) {
    boardRepainted_ = QRegion();
    const QTransform device = painter.deviceTransform();
    const QTransform picture = QTransform(bounds.width() / kPictureWidth, 0, 0,
                                          bounds.height() / kPictureHeight, bounds.x(), bounds.y()) *
                               device;
    const QRectF target = picture.mapRect(kPicture);
    // A layer only where it covers whole device pixels: elsewhere its edges
    // would be partly transparent and the copy would not be opaque.
    if (picture.type() > QTransform::TxScale || picture.m11() <= 0 || picture.m22() <= 0 ||
        !hd_raster::onPixelEdge(target.left()) || !hd_raster::onPixelEdge(target.top()) ||
        !hd_raster::onPixelEdge(target.right()) || !hd_raster::onPixelEdge(target.bottom()))
        return false;
    const QRect area(
        static_cast<int>(std::lround(target.left())), static_cast<int>(std::lround(target.top())),
        static_cast<int>(std::lround(target.width())), static_cast<int>(std::lround(target.height())));
    if (area.isEmpty()) return false;
    const QTransform toLayer = picture * QTransform::fromTranslate(-area.x(), -area.y());
    const auto cell = [this](int i) {
        return QRectF(originX_ + (i % 20) * tileSize_, originY_ + (i / 20) * tileSize_, tileSize_, tileSize_);
    };
    const QRect layerRect(QPoint(0, 0), area.size());
    const bool current = !boardLayer_.isNull() && boardLayer_.size() == area.size() &&
                         boardLayerTransform_ == toLayer && boardLayerWalls_ == wallImage_.cacheKey();
    QRegion changed;
    if (current && boardLayerCells_ != board_) {
        changed = hd_layer::changedCells(boardLayerCells_, board_, cell, toLayer, kCellMargin) & layerRect;
    }
    const auto paint = [this, scale](QPainter& layer, const QRectF* near) {
        layer.setRenderHint(QPainter::SmoothPixmapTransform, true);
        paintBoard(layer, scale, near);
    };
    if (!current || hd_layer::mostly(changed, layerRect)) {
        if (boardLayer_.size() != area.size()) boardLayer_ = QImage(area.size(), QImage::Format_RGB32);
        if (boardLayer_.isNull()) return false;
        QPainter layer(&boardLayer_);
        layer.setRenderHint(QPainter::Antialiasing, true);
        layer.setTransform(toLayer);
        paint(layer, nullptr);
        layer.end();
        boardRepainted_ = layerRect;
    } else if (!changed.isEmpty()) {
        hd_layer::repaint(boardLayer_, changed, toLayer,
                          [&paint](QPainter& layer, const QRectF& near) { paint(layer, &near); });
        boardRepainted_ = changed;
    }
    boardLayerTransform_ = toLayer;
    boardLayerWalls_ = wallImage_.cacheKey();
    boardLayerCells_ = board_;
    // The one opaque copy, in device pixels.
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(device.inverted() * world);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(area.topLeft(), boardLayer_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setWorldTransform(world);
    return true;
}
