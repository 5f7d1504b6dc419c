// Raster caches of the HD renderer: offscreen images painted at an integer
// scale of device pixels per picture unit, and their compositing into the
// current picture. The scale follows the real pixel density of the target, so
// a cached image always has at least as many pixels as the screen shows.
#pragma once

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>

class QPainter;

namespace hd_raster {

inline constexpr int64_t kMinScale = 1;
inline constexpr int64_t kMaxScale = 6;

// Whether a device coordinate lies on a pixel edge (within rounding).
bool onPixelEdge(double deviceCoordinate);

// ceil(devicePixelsPerUnit x boundsWidth / logicalWidth), limited to 1..6
// before it becomes an integer (anything not a number counts as 1).
int64_t rasterScale(double devicePixelsPerUnit, double boundsWidth, double logicalWidth);
// Device pixels per unit along x of the painter's full device transform (the
// device pixel ratio included): hypot(m11, m12).
double devicePixelsPerUnit(const QPainter& painter);
// The raster scale for drawing `logicalWidth` units into `bounds` with `painter`.
int64_t rasterScale(const QPainter& painter, const QRectF& bounds, double logicalWidth);

// A transparent image of trunc(w) x s by trunc(h) x s pixels, premultiplied
// ARGB; `draw` paints it in w x h units (y down) with antialiasing on.
QImage rasterImage(int64_t s, const std::function<void(QPainter&)>& draw, double w, double h);

// The image filed under `key` in `cache`; on a miss rasterImage(s, draw, w, h),
// filed there first. The key must name every input of the drawing.
const QImage& cachedImage(QHash<QString, QImage>& cache, const QString& key, int64_t s,
                          const std::function<void(QPainter&)>& draw, double w, double h);

// Draws the whole image into `rect`, source-over, at the painter's opacity
// and interpolation. When the rectangle lands on whole device pixels at the
// image's own size, the image is copied 1:1 without scaling or smoothing
// (same picture, and no work for Qt's thread pool).
void composite(QPainter& painter, const QImage& image, const QRectF& rect);

// Draws the `source` part of the image into `rect` as QPainter::drawImage
// does, in bands of device rows where the transform only scales, so that Qt
// keeps the work on this thread (composite() draws scaled images the same way).
void drawPart(QPainter& painter, const QImage& image, const QRectF& rect, const QRectF& source);

}  // namespace hd_raster
