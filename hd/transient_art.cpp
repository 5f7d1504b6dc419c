// Transient art: some of the game's pictures (effects drawn on the board)
// have no model, so the renderer keeps the game's own pixels of them, but only
// over empty cells and away from the moving figures.
#include <cstring>

#include "hd/mazzle_hd_renderer.h"

namespace {

constexpr int kActorMargin = 6;  // an actor box reaches 6 units around its 28-unit cell
constexpr int kActorBox = 28 + 2 * kActorMargin;

bool in_actor_box(const std::array<HDActor, 6>& actors, int x, int y) {
    for (const HDActor& a : actors)
        if (x >= a.x - kActorMargin && x < a.x - kActorMargin + kActorBox && y >= a.y - kActorMargin &&
            y < a.y - kActorMargin + kActorBox)
            return true;
    return false;
}

bool is_game_picture(const QImage& bitmap) {
    return bitmap.width() == MazzleHDRenderer::kPictureWidth &&
           bitmap.height() == MazzleHDRenderer::kPictureHeight &&
           (bitmap.format() == QImage::Format_RGBA8888 || bitmap.format() == QImage::Format_RGBX8888);
}

}  // namespace

void MazzleHDRenderer::preserveTransientArtFromBitmap(const QImage* bitmap) {
    if (bitmap == nullptr || !is_game_picture(*bitmap)) return;
    if (!enabled_ || !supportedFrame_ || screen_ != 2) return;
    // Allocated once; cleared to transparent on every call.
    if (transientArt_.isNull())
        transientArt_ = QImage(kPictureWidth, kPictureHeight, QImage::Format_RGBA8888);
    if (transientArt_.isNull()) return;
    for (int y = 0; y < kPictureHeight; ++y) std::memset(transientArt_.scanLine(y), 0, kPictureWidth * 4);
    transientArtBox_ = QRect();
    if (ready_ || gameOver_ || nameEntry_ || completed_) return;
    const int tile = static_cast<int>(tileSize_);
    const int left = static_cast<int>(originX_), top = static_cast<int>(originY_);
    for (int i = 0; i < kBoardCells; ++i) {
        if (board_[i] != 0) continue;
        const int x0 = left + (i % 20) * tile, y0 = top + (i / 20) * tile;
        for (int y = y0; y < y0 + tile; ++y) {
            const uchar* source = bitmap->constScanLine(y);
            uchar* target = transientArt_.scanLine(y);
            for (int x = x0; x < x0 + tile; ++x) {
                const uchar* pixel = source + 4 * x;
                if ((pixel[0] | pixel[1] | pixel[2]) == 0 || in_actor_box(actors_, x, y)) continue;
                std::memcpy(target + 4 * x, pixel, 4);
                transientArtBox_ |= QRect(x0, y0, tile, tile);
            }
        }
    }
}
