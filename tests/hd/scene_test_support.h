// Targets for the scene and editor tests: a transparent image of a logical
// size at a device pixel ratio, as a window of that size would give.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <functional>

inline QImage device_image(double width, double height, double ratio) {
    QImage image(static_cast<int>(width * ratio), static_cast<int>(height * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Runs `draw` with a painter on a fresh width x height target at `ratio`,
// bounds covering the whole target.
inline QImage drawn_on(double width, double height, double ratio,
                       const std::function<void(QPainter&, const QRectF&)>& draw) {
    QImage image = device_image(width, height, ratio);
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, width, height));
    painter.end();
    return image;
}

// The pixel under the logical point (x, y).
inline QRgb pixel_at(const QImage& image, double x, double y) {
    const double r = image.devicePixelRatio();
    return image.pixel(static_cast<int>(x * r), static_cast<int>(y * r));
}
