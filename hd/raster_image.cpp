#include "hd/raster_image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace hd_raster {

namespace {

// Qt's raster engine hands a blend of 96 spans or more to its thread pool,
// and an antialiased scaled image gives up to three spans a row. Drawn in
// bands of whole device rows, each with the matching part of the image, the
// blends stay small and run on this thread; the pixels are the same, since
// each band maps the image exactly as the whole draw does.
constexpr double kBandRows = 24;

void drawInBands(QPainter& painter, const QImage& image, const QRectF& rect, const QRectF& source,
                 const QRectF& target) {
    const double unitsPerRow = rect.height() / target.height();
    const double sourceRowsPerUnit = source.height() / rect.height();
    double top = target.top();
    while (top < target.bottom()) {
        const double next = std::min(std::floor(top) + kBandRows, target.bottom());
        const double y0 = rect.top() + (top - target.top()) * unitsPerRow;
        const double y1 =
            next == target.bottom() ? rect.bottom() : rect.top() + (next - target.top()) * unitsPerRow;
        painter.drawImage(QRectF(rect.left(), y0, rect.width(), y1 - y0), image,
                          QRectF(source.left(), source.top() + (y0 - rect.top()) * sourceRowsPerUnit,
                                 source.width(), (y1 - y0) * sourceRowsPerUnit));
        top = next;
    }
}

bool positiveScale(const QTransform& device) {
    return device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
}

}  // namespace

bool onPixelEdge(double deviceCoordinate) {
    return std::abs(deviceCoordinate - std::round(deviceCoordinate)) < 1e-6;
}

int64_t rasterScale(double devicePixelsPerUnit, double boundsWidth, double logicalWidth) {
    const double wanted = devicePixelsPerUnit * boundsWidth / logicalWidth;
    if (!(wanted > static_cast<double>(kMinScale))) return kMinScale;  // also not a number
    if (wanted >= static_cast<double>(kMaxScale)) return kMaxScale;
    return static_cast<int64_t>(std::ceil(wanted));
}

double devicePixelsPerUnit(const QPainter& painter) {
    const QTransform device = painter.deviceTransform();
    return std::hypot(device.m11(), device.m12());
}

int64_t rasterScale(const QPainter& painter, const QRectF& bounds, double logicalWidth) {
    return rasterScale(devicePixelsPerUnit(painter), bounds.width(), logicalWidth);
}

QImage rasterImage(int64_t s, const std::function<void(QPainter&)>& draw, double w, double h) {
    const int width = static_cast<int>(w) * static_cast<int>(s);
    const int height = static_cast<int>(h) * static_cast<int>(s);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(static_cast<double>(s), static_cast<double>(s));
    draw(painter);
    painter.end();
    return image;
}

const QImage& cachedImage(QHash<QString, QImage>& cache, const QString& key, int64_t s,
                          const std::function<void(QPainter&)>& draw, double w, double h) {
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    return *cache.insert(key, rasterImage(s, draw, w, h));
}

void composite(QPainter& painter, const QImage& image, const QRectF& rect) {
    if (image.isNull()) return;
    const QPainter::CompositionMode mode = painter.compositionMode();
    if (mode != QPainter::CompositionMode_SourceOver)
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QTransform device = painter.deviceTransform();
    const QRectF target = device.mapRect(rect);
    if (device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
        onPixelEdge(target.x()) && onPixelEdge(target.y()) &&
        std::abs(target.width() - image.width()) < 1e-6 &&
        std::abs(target.height() - image.height()) < 1e-6) {
        // Qt scales an image whenever the transform scales, even when the
        // result is the image's own size; with the transform undone the draw
        // is a plain blend of the pixels. Smoothing is off for it: with the
        // hint set Qt takes its generic blend path, which hands large images
        // to its thread pool, for the same pixels.
        const QTransform world = painter.worldTransform();
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setWorldTransform(device.inverted() * world);
        painter.drawImage(QPointF(std::round(target.x()), std::round(target.y())), image);
        painter.setWorldTransform(world);
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    } else if (positiveScale(device)) {
        drawInBands(painter, image, rect, QRectF(image.rect()), target);
    } else {
        painter.drawImage(rect, image);
    }
    if (mode != QPainter::CompositionMode_SourceOver) painter.setCompositionMode(mode);
}

void drawPart(QPainter& painter, const QImage& image, const QRectF& rect, const QRectF& source) {
    const QTransform device = painter.deviceTransform();
    if (positiveScale(device)) {
        drawInBands(painter, image, rect, source, device.mapRect(rect));
    } else {
        painter.drawImage(rect, image, source);
    }
}

}  // namespace hd_raster
