#include "panels/tile_grid_hd_renderer.h"

#include <fcntl.h>

#include <QDebug>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <string>

#include "hd/raster_image.h"
#include "platform/host_files.h"

namespace {

std::unique_ptr<TileGridRenderer> adapted(std::unique_ptr<MazzleHDRenderer> renderer, const QString& reason) {
    if (!renderer) {
        qWarning().noquote() << "level editor draws from the atlas:" << reason;
        return nullptr;
    }
    return std::make_unique<TileGridHDRenderer>(std::move(renderer));
}

// A folder descriptor closed when the last copy of the factory goes.
struct SharedFolder {
    explicit SharedFolder(int descriptor) : fd(descriptor) {}
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    ~SharedFolder() { host_close(fd); }
    const int fd;
};

// The device pixel size `bounds` covers under the painter's transform, or an
// empty size when it is rotated, flipped or off the pixel grid (the board is
// then drawn straight through the renderer).
QSize device_size(const QPainter& painter, const QRectF& bounds) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) return {};
    const QRectF target = device.mapRect(bounds);
    const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
    if (!whole(target.x()) || !whole(target.y()) || !whole(target.width()) || !whole(target.height()))
        return {};
    return QSize(static_cast<int>(std::lround(target.width())),
                 static_cast<int>(std::lround(target.height())));
}

// The pixels of the device-sized copy that depend on the repainted pixels of
// the renderer's picture: scaled to the copy's size, with two pixels more
// around them for the smooth filter's reach.
QRegion copy_pixels(const QRegion& repainted, const QSize& source, const QSize& copy) {
    const double fx = static_cast<double>(copy.width()) / source.width();
    const double fy = static_cast<double>(copy.height()) / source.height();
    QRegion pixels;
    for (const QRect& r : repainted)
        pixels += QRectF(r.x() * fx, r.y() * fy, r.width() * fx, r.height() * fy)
                      .toAlignedRect()
                      .adjusted(-2, -2, 2, 2);
    return pixels & QRect(QPoint(0, 0), copy);
}

}  // namespace

void TileGridHDRenderer::drawEditorBoard(QPainter& painter, const uint8_t* board, const QRectF& bounds) {
    const QSize size = device_size(painter, bounds);
    if (board == nullptr || size.isEmpty()) {
        renderer_->drawEditorBoard(painter, board, bounds);
        return;
    }
    const bool resized = board_.isNull() || board_.size() != size;
    if (resized || std::memcmp(boardBytes_.data(), board, boardBytes_.size()) != 0) {
        if (resized) {
            board_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
            if (board_.isNull()) return;
        }
        std::memcpy(boardBytes_.data(), board, boardBytes_.size());
        // The copy may be updated in part only while it holds the renderer's
        // picture as it still is (its cache key changes with every repaint).
        const bool mirrored = !resized && mirrored_ == renderer_->editorImage().cacheKey();
        mirrored_.reset();
        // Drawn in the copy's own pixels, so the renderer sees the same
        // pixel density as in the target and the clip is in whole pixels.
        const QRectF local(QPointF(0, 0), QSizeF(size));
        {
            QPainter cache(&board_);
            const bool drawn = renderer_->prepareEditorBoard(
                board, renderer_->editorResolution(cache, local, MazzleHDRenderer::kEditorBoardWidth));
            if (drawn && mirrored)
                cache.setClipRegion(
                    copy_pixels(renderer_->editorRepainted(), renderer_->editorImage().size(), size));
            cache.setCompositionMode(QPainter::CompositionMode_Source);
            cache.fillRect(local, Qt::transparent);
            cache.setCompositionMode(QPainter::CompositionMode_SourceOver);
            cache.setRenderHint(QPainter::SmoothPixmapTransform, true);
            if (drawn) {
                renderer_->drawEditorBoard(cache, board, local);
                mirrored_ = renderer_->editorImage().cacheKey();
            }
        }
    }
    // The image has the target's pixel size, so this is a 1:1 copy.
    hd_raster::composite(painter, board_, bounds);
}

TileGridRendererFactory tileGridHDRenderers(const QByteArray& geometryJson) {
    return [geometryJson]() {
        QString reason;
        return adapted(MazzleHDRenderer::withGeometry(geometryJson, &reason), reason);
    };
}

TileGridRendererFactory tileGridHDRenderersFromFile(int folderFd, const char* name) {
    const int duplicate = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) return {};
    auto folder = std::make_shared<SharedFolder>(duplicate);
    return [folder, file = std::string(name)]() {
        QString reason;
        return adapted(MazzleHDRenderer::withGeometryFile(folder->fd, file.c_str(), &reason), reason);
    };
}
