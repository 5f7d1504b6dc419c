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

// The snapshot is drawn at the presentation's scale but at most at 2 (and at
// 2 before anything was presented): it only fades out, over 0.18 s, scaled up
// to the window, and at the largest scales a full-size one would cost tens of
// megabytes and half a second.
constexpr int64_t kMaxSnapshotScale = 2;

}  // namespace

void MazzleHDRenderer::snapshotPreviousScene(int32_t screen, int32_t levelNumber) {
    if (!supportedFrame_) return;
    const bool changed = screen != screen_ || (screen == hd_screen::kGameplay && levelNumber != level_);
    if (!changed) return;
    const int64_t s =
        presentationScale_ >= 1 ? std::min(kMaxSnapshotScale, presentationScale_) : kMaxSnapshotScale;
    transitionImage_ = hd_raster::rasterImage(
        s, [this, s](QPainter& p) { drawSnapshotScene(p, s); }, kPictureWidth, kPictureHeight);
    transitionStart_ = clock_();
    holdStart_.reset();
}

void MazzleHDRenderer::drawSnapshotScene(QPainter& painter, int64_t scale) {
    if (!enabled_ || !supportedFrame_) return;
    const QRectF picture(0, 0, kPictureWidth, kPictureHeight);
    if (screen_ != hd_screen::kGameplay) {
        drawMenuInBounds(painter, picture);
        return;
    }
    // From the caches at the scale they have: painting them again at the
    // snapshot's scale would only make the next frame paint them back.
    drawGameplay(painter, picture, wallImage_.isNull() ? scale : rasterScale_);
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
