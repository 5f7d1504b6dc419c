// Pictures of the HD painters for the tests: a transparent raster of w x h
// units at a scale, samples in units, and PNGs for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cmath>
#include <functional>

// Draws into a transparent w x h unit raster, `scale` pixels a unit.
inline QImage paint_raster(double scale, int width, int height, const std::function<void(QPainter&)>& draw) {
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
    return image;
}

inline QImage paint_cell(const std::function<void(QPainter&)>& draw, double scale = 8) {
    return paint_raster(scale, 28, 28, draw);
}

// The pixel under the point (x, y) in units.
inline QRgb sample(const QImage& image, double scale, double x, double y) {
    return image.pixel(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale)));
}

// Bounds, in units, of the pixels whose alpha is above `minAlpha`.
inline QRectF opaque_bounds(const QImage& image, double scale, int minAlpha = 16) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > minAlpha) box |= QRect(x, y, 1, 1);
    return box.isNull() ? QRectF()
                        : QRectF(box.x() / scale, box.y() / scale, box.width() / scale, box.height() / scale);
}

// Mean of qGray over the pixels of the unit rectangle whose alpha is above 128.
inline double mean_grey(const QImage& image, double scale, const QRectF& units) {
    double sum = 0;
    int count = 0;
    const QRect pixels(static_cast<int>(units.x() * scale), static_cast<int>(units.y() * scale),
                       static_cast<int>(units.width() * scale), static_cast<int>(units.height() * scale));
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                sum += qGray(image.pixel(x, y));
                ++count;
            }
    return count ? sum / count : 0;
}

inline bool all_transparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
}

// For a person to look at: PNGs land in the folder $MAZZLE_HD_PNG_DIR names.
inline void keep_png(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("MAZZLE_HD_PNG_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}
