// The editor board's cached picture. A tile change on the canvas retraces the
// whole board (the tracer's result depends on the neighbours and on how each
// polyline was simplified), but only the picture's pixels that the change can
// have touched are painted again: the changed cells, and the reach of every
// wall piece that the old and the new trace do not share. The repaint paints
// everything that reaches into those pixels, in the same order as a whole
// render, so the picture is the one a whole render would give.
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "hd/layer_repaint.h"
#include "hd/mazzle_hd_renderer.h"
#include "hd/raster_image.h"
#include "hd/scene_rules.h"
#include "hd/wall_art.h"

namespace {

constexpr double kCell = MazzleHDRenderer::kEditorCell;
constexpr double kBoardWidth = MazzleHDRenderer::kEditorBoardWidth;
constexpr double kBoardHeight = MazzleHDRenderer::kEditorBoardHeight;
constexpr double kUnit = 1;  // the editor's tiles are 28 units: tracer pixels are units

QRectF cell_rect(int cell) {
    return QRectF((cell % 20) * kCell, (cell / 20) * kCell, kCell, kCell);
}

QTransform scale_of(int64_t s) {
    return QTransform::fromScale(static_cast<double>(s), static_cast<double>(s));
}

// The device pixels a rectangle of units touches at scale s, with one pixel
// more around it for antialiasing.
QRect device_pixels(const QRectF& units, int64_t s) {
    return hd_layer::devicePixels(units, scale_of(s), 1);
}

// The pixels in which the pictures of two boards can differ: every cell whose
// code changed (item and drop art stays inside its cell) and the strokes'
// reach around each wall piece that only one of the two traces has.
QRegion changed_pixels(const hd_layer::Board& before, const hd_layer::Board& after,
                       const std::vector<HDWallPiece>& was, const std::vector<HDWallPiece>& now, int64_t s) {
    QRegion region = hd_layer::changedCells(before, after, cell_rect, scale_of(s), 1);
    const double reach = hd_walls::strokeReach(kUnit);
    const auto add_piece = [&](const HDWallPiece& piece) {
        region += device_pixels(piece.bounds.adjusted(-reach, -reach, reach, reach), s);
    };
    std::vector<bool> kept(was.size(), false);
    for (const HDWallPiece& piece : now) {
        size_t k = 0;
        while (k < was.size() && (kept[k] || !hd_walls::samePiece(was[k], piece))) ++k;
        if (k < was.size()) {
            kept[k] = true;
        } else {
            add_piece(piece);
        }
    }
    for (size_t k = 0; k < was.size(); ++k)
        if (!kept[k]) add_piece(was[k]);
    return region;
}

QString art_key(const char* kind, int value, int64_t scale) {
    return QStringLiteral("%1:%2:%3").arg(QLatin1String(kind)).arg(value).arg(scale);
}

}  // namespace

bool MazzleHDRenderer::prepareEditorBoard(const uint8_t* board, int64_t scale) {
    editorRepainted_ = QRegion();
    if (board == nullptr || scale < hd_raster::kMinScale || scale > hd_raster::kMaxScale) return false;
    std::array<uint8_t, kBoardCells> bytes{};
    std::memcpy(bytes.data(), board, bytes.size());
    // The cached picture is this board's at this scale, or the base a repaint starts from.
    const bool reusable = !editorImage_.isNull() && editorScale_ == scale && editorBoard_.has_value();
    if (reusable && *editorBoard_ == bytes) return true;
    if (std::any_of(bytes.begin(), bytes.end(), [](uint8_t code) { return code > kMaxTileCode; }))
        return false;
    board_ = bytes;
    originX_ = 0;
    originY_ = 0;
    tileSize_ = kCell;
    if (!rebuildWalls()) return false;
    std::vector<HDWallPiece> pieces = hd_walls::pieces(walls_);
    const QRegion changed =
        reusable ? changed_pixels(*editorBoard_, bytes, editorPieces_, pieces, scale) : QRegion();
    editorPieces_ = std::move(pieces);
    editorBoard_ = bytes;
    editorScale_ = scale;
    const QRect whole(0, 0, static_cast<int>(kBoardWidth * scale), static_cast<int>(kBoardHeight * scale));
    if (!reusable || hd_layer::mostly(changed, whole)) {
        editorImage_ = hd_raster::rasterImage(
            scale, [this, scale](QPainter& p) { paintEditorLayers(p, scale, nullptr); }, kBoardWidth,
            kBoardHeight);
        editorRepainted_ = whole;
        return true;
    }
    editorRepainted_ = changed & whole;
    if (editorRepainted_.isEmpty()) return true;
    hd_layer::repaint(
        editorImage_, editorRepainted_, scale_of(scale),
        [this, scale](QPainter& painter, const QRectF& near) { paintEditorLayers(painter, scale, &near); });
    return true;
}

// The same picture as paintEditorBoard, with the item tiles and the drops
// composited from images painted at this scale instead of painted one by one.
// They land on whole device pixels (cells are 28 units, s pixels each), so
// each copy is a plain blend of the cached pixels.
void MazzleHDRenderer::paintEditorLayers(QPainter& painter, int64_t scale, const QRectF* near) {
    const auto skipped = [near](const QRectF& cell) { return near != nullptr && !near->intersects(cell); };
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRectF(0, 0, kBoardWidth, kBoardHeight), Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    hd_walls::strokePieces(painter, editorPieces_, kUnit, near);
    for (const HDWallCap& cap : caps_) {
        const QRectF cell(cap.point - QPointF(kCell / 2, kCell / 2), QSizeF(kCell, kCell));
        if (skipped(cell)) continue;
        const HDWallCap centred{QPointF(kCell / 2, kCell / 2), cap.angle};
        const QImage& drop = hd_raster::cachedImage(
            editorArt_, art_key("drop", cap.angle, scale), scale,
            [&centred](QPainter& p) { hd_walls::paintCap(p, centred, kUnit); }, kCell, kCell);
        hd_raster::composite(painter, drop, cell);
    }
    for (int i = 0; i < kBoardCells; ++i) {
        const int code = board_[static_cast<size_t>(i)];
        if (!hd_scene::isItemTile(code) || skipped(cell_rect(i))) continue;
        const QImage& item = hd_raster::cachedImage(
            editorArt_, art_key("item", code, scale), scale,
            [this, code](QPainter& p) { paintTile(p, code); }, kCell, kCell);
        hd_raster::composite(painter, item, cell_rect(i));
    }
    painter.restore();
}
