#include "panels/tile_grid.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "panels/macos_level_editor/level_document.h"
#include "panels/macos_level_editor/level_file.h"
#include "panels/slot_guard.h"

namespace {

// The faint cell frame and the palette's selection frame.
const QColor kCellFrame(255, 255, 255, 31);  // white at alpha 0.12
const QColor kSelectionFrame(0xFF, 0xCC, 0x00);
constexpr double kCellFrameWidth = 0.5;
constexpr double kSelectionFrameWidth = 2;
constexpr double kSelectionInset = 1;

// Strokes a rectangle's outline `width` wide, centred on its edges, as four
// filled bands: the shape of a square-joined pen stroke at a small fraction
// of its cost (a stroked pen takes the stroker's slow path, some 60 ms for a
// canvas's 300 frames at scale 2).
// A band is at least one device pixel wide, as a thin pen's line would be.
void frame_rect(QPainter& painter, const QRectF& rect, const QColor& colour, double requested) {
    const double scale = painter.deviceTransform().m11();
    const double width = scale > 0 ? std::max(requested, 1 / scale) : requested;
    const double half = width / 2;
    const QRectF outer = rect.adjusted(-half, -half, half, half);
    painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), width), colour);
    painter.fillRect(QRectF(outer.left(), outer.bottom() - width, outer.width(), width), colour);
    painter.fillRect(QRectF(outer.left(), outer.top() + width, width, outer.height() - 2 * width), colour);
    painter.fillRect(QRectF(outer.right() - width, outer.top() + width, width, outer.height() - 2 * width),
                     colour);
}

}  // namespace

MazzleTileGrid::MazzleTileGrid(bool palette, QWidget* parent) : QWidget(parent), palette_(palette) {
    if (palette_) {
        setFixedSize(kPaletteColumns * kCell, kPaletteRows * kCell);
    } else {
        setFixedSize(kCanvasColumns * kCell, kCanvasRows * kCell);
    }
}

MazzleTileGrid::~MazzleTileGrid() = default;

QRectF MazzleTileGrid::atlasCell(uint32_t tile) {
    const uint32_t index = tile - 1;
    return QRectF(kAtlasCell * (index % kPaletteColumns), kAtlasCell * (index / kPaletteColumns), kAtlasCell,
                  kAtlasCell);
}

void MazzleTileGrid::drawTile(QPainter& painter, uint32_t tile, const QRectF& rect) {
    if (hdRenderer_) {
        hdRenderer_->drawEditorTile(painter, tile, rect);
        return;
    }
    if (tile == 0 || tile > kHighestCode || atlas_.isNull()) return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    painter.drawImage(rect, atlas_, atlasCell(tile));
}

void MazzleTileGrid::drawRect(QPainter& painter) {
    painter.fillRect(rect(), Qt::black);
    // The renderer's art scales smoothly; the atlas's 16-pixel cells stay
    // sharp at 32 points.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, hdRenderer_ != nullptr);
    if (!palette_ && document_ == nullptr) return;

    const bool boardDrawn = !palette_ && hdRenderer_ != nullptr;
    if (boardDrawn) {
        const uint8_t* board = document_->data().data() + level_file::slot_offset(document_->level());
        hdRenderer_->drawEditorBoard(painter, board, QRectF(rect()));
    }
    const int columns = palette_ ? kPaletteColumns : kCanvasColumns;
    const int rows = palette_ ? kPaletteRows : kCanvasRows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const uint32_t code = palette_ ? static_cast<uint32_t>(row * kPaletteColumns + column)
                                           : document_->tileAtColumn(column, row);
            if (palette_ && code > kHighestCode) continue;
            const QRectF cell(column * kCell, row * kCell, kCell, kCell);
            if (!boardDrawn) drawTile(painter, code, cell);
            frame_rect(painter, cell, kCellFrame, kCellFrameWidth);
            if (palette_ && code == selection_) {
                frame_rect(
                    painter,
                    cell.adjusted(kSelectionInset, kSelectionInset, -kSelectionInset, -kSelectionInset),
                    kSelectionFrame, kSelectionFrameWidth);
            }
        }
    }
}

void MazzleTileGrid::paint(QPointF point, bool erase) {
    if (point.x() < 0 || point.y() < 0) return;
    const auto column = static_cast<uint64_t>(point.x() / kCell);
    const auto row = static_cast<uint64_t>(point.y() / kCell);
    if (palette_) {
        const uint64_t code = row * kPaletteColumns + column;
        if (column >= kPaletteColumns || code > kHighestCode) return;
        selection_ = static_cast<uint32_t>(code);
        update();
        if (selected_) selected_(selection_);
        return;
    }
    if (document_ == nullptr || column >= kCanvasColumns || row >= kCanvasRows) return;
    const uint8_t code = erase ? level_file::kEmptyTile : static_cast<uint8_t>(selection_);
    // The low byte of a selection above 80 would break the document's range.
    if (code > kHighestCode) return;
    document_->setTile(code, column, row);
    update();
    if (changed_) changed_();
}

void MazzleTileGrid::paintEvent(QPaintEvent*) {
    run_guarded("tile grid paint", [&] {
        QPainter painter(this);
        drawRect(painter);
    });
}

void MazzleTileGrid::mousePressEvent(QMouseEvent* event) {
    run_guarded("tile grid press", [&] {
        const bool erase = event->button() == Qt::RightButton;
        if (!erase && event->button() != Qt::LeftButton) return;
        // One press and its drags make one stroke: the only beginEdit.
        if (!palette_ && document_ != nullptr && beginEdit_) beginEdit_();
        paint(event->position(), erase);
    });
}

void MazzleTileGrid::mouseMoveEvent(QMouseEvent* event) {
    run_guarded("tile grid drag", [&] {
        if (event->buttons() & Qt::LeftButton) {
            paint(event->position(), false);
        } else if (event->buttons() & Qt::RightButton) {
            paint(event->position(), true);
        }
    });
}
