// The cross-fade: after a screen change, or a level change in gameplay, the
// snapshot of the previous scene fades out over the new one. While gameplay
// frames are unsupported the snapshot is held whole, so the change does not
// flash the game's own picture, but only for a while: a long unsupported
// stretch shows the game's picture rather than a stale scene.
#include <QPainter>
#include <algorithm>

#include "hd/mazzle_hd_renderer.h"
#include "hd/raster_image.h"

namespace {

// The snapshot is drawn at least at scale 2, so it stays sharp on a dense screen.
constexpr int64_t kMinSnapshotScale = 2;

}  // namespace

void MazzleHDRenderer::snapshotPreviousScene(int32_t screen, int32_t levelNumber) {
    if (!supportedFrame_) return;
    const bool changed = screen != screen_ || (screen == hd_screen::kGameplay && levelNumber != level_);
    if (!changed) return;
    const int64_t s = std::max(kMinSnapshotScale, presentationScale_);
    transitionImage_ = hd_raster::rasterImage(
        s, [this](QPainter& p) { drawSceneInBounds(p, QRectF(0, 0, kPictureWidth, kPictureHeight)); },
        kPictureWidth, kPictureHeight);
    transitionStart_ = clock_();
    holdStart_.reset();
}

void MazzleHDRenderer::drawInBounds(QPainter& painter, const QRectF& bounds) {
    presentationScale_ = hd_raster::rasterScale(painter, bounds, kPictureWidth);
    drawSceneInBounds(painter, bounds);
    if (!enabled_ || transitionImage_.isNull()) return;
    const double now = clock_();
    const bool hold = !supportedFrame_ && screen_ == hd_screen::kGameplay;
    if (!hold) holdStart_.reset();
    if (hold && !holdStart_) holdStart_ = now;
    const double elapsed = now - transitionStart_;
    if ((hold && now - *holdStart_ >= kUnsupportedHoldSeconds) || (!hold && elapsed >= kCrossFadeSeconds)) {
        transitionImage_ = QImage();
        holdStart_.reset();
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (hold) {
        // Held whole; the fade starts again with the first supported frame.
        painter.setOpacity(1);
        transitionStart_ = now;
    } else {
        painter.setOpacity(std::max(0.0, 1 - elapsed / kCrossFadeSeconds));
    }
    hd_raster::composite(painter, transitionImage_, bounds);
    painter.restore();
}
