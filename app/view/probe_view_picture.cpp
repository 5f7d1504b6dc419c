// The view's picture: the game's frame taken in once per change and kept
// twice, as the RGBA bytes the renderer and the checks read and as RGB32,
// which the raster engine draws (scaled or not) without a conversion pass of
// its own on every paint.
#include <QImage>
#include <cstring>

#include "app/view/probe_view.h"

namespace {

// 0xffRRGGBB from R, G, B and A bytes; the game's frame is opaque.
void rgba_to_rgb32(const uint8_t* rgba, QImage* picture) {
    const int width = picture->width();
    for (int y = 0; y < picture->height(); ++y) {
        const uint8_t* source = rgba + static_cast<size_t>(y) * width * 4;
        auto* target = reinterpret_cast<uint32_t*>(picture->scanLine(y));
        for (int x = 0; x < width; ++x, source += 4)
            target[x] = 0xFF000000u | uint32_t{source[0]} << 16 | uint32_t{source[1]} << 8 | source[2];
    }
}

}  // namespace

bool ProbeView::takeFrame(const uint8_t* rgba) {
    if (bitmap.format() != QImage::Format_RGBA8888 || bitmap.size() != QSize(kPictureWidth, kPictureHeight))
        bitmap = QImage(kPictureWidth, kPictureHeight, QImage::Format_RGBA8888);
    else if (std::memcmp(bitmap.constBits(), rgba, kFrameBytes) == 0)
        return false;
    std::memcpy(bitmap.bits(), rgba, kFrameBytes);
    picture();
    return true;
}

const QImage& ProbeView::picture() {
    if (pictureKey_ == bitmap.cacheKey() && !picture_.isNull()) return picture_;
    if (bitmap.format() != QImage::Format_RGBA8888 || bitmap.size() != QSize(kPictureWidth, kPictureHeight)) {
        picture_ = bitmap.convertToFormat(QImage::Format_RGB32);
    } else {
        if (picture_.size() != bitmap.size() || picture_.format() != QImage::Format_RGB32)
            picture_ = QImage(bitmap.size(), QImage::Format_RGB32);
        rgba_to_rgb32(bitmap.constBits(), &picture_);
    }
    pictureKey_ = bitmap.cacheKey();
    return picture_;
}
