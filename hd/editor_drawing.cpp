// Editor drawing: the level editor's board canvas and tile palette in the
// same vector style as the game. Both load the board into the frame model,
// trace and paint it at the view's pixel density and cache the image, so the
// art is only redrawn when the board's bytes or the scale change.
#include <QPainter>

#include "hd/mazzle_hd_renderer.h"
#include "hd/raster_image.h"
#include "hd/scene_rules.h"

namespace {

constexpr double kCell = MazzleHDRenderer::kEditorCell;
constexpr double kBoardWidth = MazzleHDRenderer::kEditorBoardWidth;

// Composites a cached editor image into the view's rectangle.
void show(QPainter& painter, const QImage& image, const QRectF& bounds) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    hd_raster::composite(painter, image, bounds);
    painter.restore();
}

}  // namespace

int64_t MazzleHDRenderer::editorResolution(const QPainter& painter, const QRectF& bounds,
                                           double logicalWidth) const {
    return hd_raster::rasterScale(painter, bounds, logicalWidth);
}

void MazzleHDRenderer::paintEditorBoard(QPainter& painter) const {
    paintWalls(painter);
    for (int i = 0; i < kBoardCells; ++i) {
        const int code = board_[static_cast<size_t>(i)];
        if (!hd_scene::isItemTile(code)) continue;
        painter.save();
        painter.translate((i % 20) * kCell, (i / 20) * kCell);
        paintTile(painter, code);
        painter.restore();
    }
}

void MazzleHDRenderer::drawEditorBoard(QPainter& painter, const uint8_t* board, const QRectF& bounds) {
    if (board == nullptr) return;
    if (!prepareEditorBoard(board, editorResolution(painter, bounds, kBoardWidth))) return;
    show(painter, editorImage_, bounds);
}

void MazzleHDRenderer::drawEditorTile(QPainter& painter, uint32_t code, const QRectF& bounds) {
    if (code > kMaxTileCode) return;
    const int64_t s = editorResolution(painter, bounds, kCell);
    const QString key = hd_scene::editorTileKey(code, s);
    auto found = editorTiles_.constFind(key);
    if (found == editorTiles_.constEnd()) {
        // A one-tile board: the code alone in cell 0, its mask traced by itself.
        board_.fill(0);
        board_[0] = static_cast<uint8_t>(code);
        originX_ = 0;
        originY_ = 0;
        tileSize_ = kCell;
        if (!rebuildWalls()) return;
        found = editorTiles_.insert(key, hd_raster::rasterImage(
                                             s, [this](QPainter& p) { paintEditorBoard(p); }, kCell, kCell));
    }
    show(painter, *found, bounds);
}
