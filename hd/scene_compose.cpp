// Scene composition: one HD frame. Menus are drawn as vector art directly;
// gameplay is a stack of layers painted into cached images and composited
// every frame, so the vector art costs nothing while it does not change: the
// board layer (walls and item tiles, board_layer.cpp), then the game's
// transient art, the figures from the art cache, the status line and the
// message box. A warm frame allocates nothing: the painter's state is kept
// and put back by hand instead of with save() and restore().
#include <QPainter>

#include "hd/mazzle_hd_renderer.h"
#include "hd/paint_helpers.h"
#include "hd/painter_state.h"
#include "hd/raster_image.h"
#include "hd/scene_rules.h"

using hd_raster::composite;
using hd_raster::rasterImage;

namespace {

constexpr double kCell = 28;  // units of a tile or figure cell
const QRectF kPicture(0, 0, MazzleHDRenderer::kPictureWidth, MazzleHDRenderer::kPictureHeight);

}  // namespace

void MazzleHDRenderer::drawSceneInBounds(QPainter& painter, const QRectF& bounds) {
    if (!enabled_ || !supportedFrame_) return;
    if (screen_ != hd_screen::kGameplay) {
        drawMenuInBounds(painter, bounds);
        return;
    }
    drawGameplay(painter, bounds, hd_raster::rasterScale(painter, bounds, kPictureWidth));
}

void MazzleHDRenderer::prepareWallImage(int64_t scale) {
    if (!wallImage_.isNull() && rasterScale_ == scale) return;
    rasterScale_ = scale;
    artCache_.clear();
    wallImage_ = rasterImage(
        scale, [this](QPainter& p) { paintWalls(p); }, kPictureWidth, kPictureHeight);
}

void MazzleHDRenderer::drawGameplay(QPainter& painter, const QRectF& bounds, int64_t scale) {
    prepareWallImage(scale);
    const hd_paint::KeptPainterState kept(painter);
    painter.setOpacity(1);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const bool layered = drawBoardLayer(painter, bounds, scale);
    painter.translate(bounds.topLeft());
    painter.scale(bounds.width() / kPictureWidth, bounds.height() / kPictureHeight);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!layered) paintBoard(painter, scale, nullptr);
    drawGameplayLayers(painter, scale);
}

void MazzleHDRenderer::paintBoard(QPainter& painter, int64_t scale, const QRectF* near) {
    composite(painter, wallImage_, kPicture);
    const double t = tileSize_;
    for (int i = 0; i < kBoardCells; ++i) {
        const int code = board_[static_cast<size_t>(i)];
        if (!hd_scene::isItemTile(code)) continue;
        const QRectF cell(originX_ + (i % 20) * t, originY_ + (i / 20) * t, t, t);
        if (near != nullptr && !near->intersects(cell)) continue;
        const QImage& tile =
            cachedArt(hd_scene::tileKey(code), scale, [this, code](QPainter& p) { paintTile(p, code); });
        composite(painter, tile, cell);
    }
}

void MazzleHDRenderer::drawGameplayLayers(QPainter& painter, int64_t scale) {
    const double t = tileSize_;
    // The overlay is cleared every frame and usually stays empty; scaling
    // the whole picture for a small effect would cost more than the rest.
    // A transparent margin keeps the smooth filter's edges as the whole picture's.
    if (!transientArtBox_.isEmpty() && !transientArt_.isNull()) {
        const QRectF box = QRectF(transientArtBox_.adjusted(-1, -1, 1, 1)) & kPicture;
        hd_raster::drawPart(painter, transientArt_, box, box);
    }
    // The player last, on top of the others.
    for (int slot = static_cast<int>(actors_.size()) - 1; slot >= 0; --slot) {
        const HDActor& actor = actors_[static_cast<size_t>(slot)];
        if (actor.frame < 0) continue;
        const int phase = slot == 0 ? hd_scene::playerPhase(actor.x, actor.y) : 0;
        const QImage& cell = cachedArt(hd_scene::actorKey(slot, actor, phase), scale,
                                       [this, slot, phase](QPainter& p) { paintActorCell(p, slot, phase); });
        composite(painter, cell, QRectF(actor.x, actor.y, t, t));
    }
    // The status line under the board.
    hd_paint::caption(painter, hudLevel_, 38, 453, 10);
    hd_paint::caption(painter, hudFoodAndLives_, 216, 453, 10);
    hd_paint::caption(painter, hudScore_, 414, 453, 10);
    paintMusicAtY(painter, 2);
    paintTransition(painter);
}

const QImage& MazzleHDRenderer::cachedArt(const HDArtKey& key, int64_t scale,
                                          const std::function<void(QPainter&)>& paint) {
    if (const QImage* found = artCache_.find(key)) return *found;
    return artCache_.insert(key, rasterImage(scale, paint, kCell, kCell));
}

void MazzleHDRenderer::paintActorCell(QPainter& painter, int slot, int phase) const {
    const HDActor& actor = actors_[static_cast<size_t>(slot)];
    if (actor.base == hd_scene::kPopupBase) {
        const QString label = hd_scene::popupLabel(actor.frame);
        if (!label.isEmpty()) hd_paint::menuText(painter, label, 14, 14, 10, Qt::white);
    } else if (slot == hd_scene::kBonusSlot) {
        if (const std::optional<int> kind = hd_scene::bonusKind(actor.base))
            paintBonus(painter, *kind, actor.frame);
    } else {
        paintActor(painter, slot, phase);
    }
}
