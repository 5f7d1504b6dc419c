/*
 * Tests of the hd_raster helpers that turn vector drawing into cached bitmaps. rasterScale picks a
 * whole-number scale from a painter's device pixels per unit and the ratio of bounds width to
 * logical width. rasterImage paints a callback into a transparent image at that scale, and
 * cachedImage does the same once per key of a QHash. composite and drawPart put such images back
 * through a painter. device_image makes targets with a device pixel ratio, and image_difference
 * measures how far a composite strays from Qt's own drawImage.
 */
#include "hd/raster_image.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <functional>
#include <limits>

#include "tests/hd/scene_test_support.h"
#include "tests/kit/qt/image_difference.h"

namespace {

// One rasterScale case: the three inputs and the whole scale expected from them.
struct ScaleRow {
    double devicePixelsPerUnit, boundsWidth, logicalWidth;
    int64_t expected;
};

}  // namespace

// Scale is ceil(devicePixelsPerUnit × boundsWidth / logicalWidth) held to 1..6. For example, 2 ×
// 1280 / 640 = 4, and 1 × 641 / 640 ≈ 1.0016 rounds up to 2. Also 2 × 32 / 28 ≈ 2.29 gives 3,
// while 6.01 and 1 × 3841 / 640 are capped at 6. Zero width, NaN, negative and 0.3 inputs all fall
// back to 1.
TEST(RasterScale, CeilingOfDevicePixelsPerUnitLimitedToOneToSix) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ScaleRow rows[] = {
        {2, 640, 640, 2},   {2, 1280, 640, 4}, {1, 960, 640, 2}, {1, 640, 640, 1},   {6.01, 640, 640, 6},
        {0.3, 640, 640, 1}, {1, 3841, 640, 6}, {2, 0, 640, 1},   {nan, 640, 640, 1}, {2, 560, 560, 2},
        {2, 1120, 560, 4},  {2, 32, 28, 3},    {1, 641, 640, 2}, {-3, 640, 640, 1},
    };
    // The inputs are streamed with each failure so the failing row can be told apart.
    for (const ScaleRow& row : rows)
        EXPECT_EQ(hd_raster::rasterScale(row.devicePixelsPerUnit, row.boundsWidth, row.logicalWidth),
                  row.expected)
            << row.devicePixelsPerUnit << " x " << row.boundsWidth << " / " << row.logicalWidth;
}

// device_image(1280, 960, 2) gives the painter a device transform that already scales by 2 before
// any world transform.
TEST(RasterScale, ThePaintersDeviceTransformIncludesTheDevicePixelRatio) {
    QImage image = device_image(1280, 960, 2);
    QPainter painter(&image);
    EXPECT_DOUBLE_EQ(hd_raster::devicePixelsPerUnit(painter), 2);
    // 2 × 640 / 640 = 2, and 2 × 1280 / 640 = 4: the bounds width multiplies the device ratio.
    EXPECT_EQ(hd_raster::rasterScale(painter, QRectF(0, 0, 640, 480), 640), 2);
    EXPECT_EQ(hd_raster::rasterScale(painter, QRectF(0, 0, 1280, 960), 640), 4);
    // A rotation keeps the length of the x axis.
    painter.rotate(30);
    // Near, not equal, because cos and sin of 30 degrees only sum back to length 2 within
    // rounding.
    EXPECT_NEAR(hd_raster::devicePixelsPerUnit(painter), 2, 1e-12);
}

// Width and height are truncated before scaling: 10.9 gives 10 × 3 = 30 and 5.5 gives 5 × 3 = 15.
// The red rect (1, 2, 2, 1) in units covers device x 3..8 and y 6..8.
TEST(RasterImage, TransparentPixelsOfTheTruncatedSizeTimesTheScaleDrawnInUnits) {
    const QImage image = hd_raster::rasterImage(
        3, [](QPainter& p) { p.fillRect(QRectF(1, 2, 2, 1), Qt::red); }, 10.9, 5.5);
    ASSERT_EQ(image.size(), QSize(30, 15));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.pixel(3, 6), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(8, 8), qRgb(255, 0, 0));
    // One pixel right of, then below, the rect's last device pixel (8, 8), showing the rect is not
    // spread by the scale.
    EXPECT_EQ(image.pixel(9, 8), 0u);
    EXPECT_EQ(image.pixel(8, 9), 0u);
}

// The 1:1 shortcut and Qt's scaled path must put the image in the same place:
// a 4 x 4 image with a red top-left quarter, drawn at several transforms.
TEST(RasterComposite, SameDevicePixelsWhetherCopiedOneToOneOrScaled) {
    // A premultiplied 4 x 4 cell whose top-left 2 x 2 is opaque red and the rest transparent.
    QImage cell(4, 4, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) cell.setPixel(x, y, qRgb(255, 0, 0));
    struct Row {
        double ratio, scale;
        QRectF rect;
        QPoint device;  // where the top-left device pixel of the image lands
    };
    // Size in device pixels is rect width × scale × ratio. The first three rows give 4 × 1 × 1, 2
    // × 1 × 2 and 1 × 2 × 2, all 4 = the cell, so the 1:1 path is taken. The last row gives 8, so
    // it is scaled.
    const Row rows[] = {
        {1, 1, QRectF(3, 5, 4, 4), QPoint(3, 5)},    // 1:1 at ratio 1
        {2, 1, QRectF(3, 5, 2, 2), QPoint(6, 10)},   // 1:1 through the device pixel ratio
        {2, 2, QRectF(1.5, 2, 1, 1), QPoint(6, 8)},  // 1:1 through ratio and scale
        {1, 1, QRectF(3, 5, 8, 8), QPoint(3, 5)},    // scaled up
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.device.x());
        QImage target = device_image(20, 20, row.ratio);
        QPainter painter(&target);
        painter.scale(row.scale, row.scale);
        // Half opacity checks that both paths apply the painter's opacity; the red pixel is
        // expected at about alpha 128.
        painter.setOpacity(0.5);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        hd_raster::composite(painter, cell, row.rect);
        const QTransform world = painter.worldTransform();
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.end();
        // composite must hand the painter back with its world transform and smoothing hint
        // unchanged, whatever it sets while drawing.
        EXPECT_EQ(world, QTransform::fromScale(row.scale, row.scale));  // left as it was
        EXPECT_TRUE(smooth);
        const QRgb inside = target.pixel(row.device);
        EXPECT_NEAR(qAlpha(inside), 128, 1);
        EXPECT_NEAR(qRed(inside), 128, 1);
        // The pixel up and left of `device` stays empty, so the image starts exactly there and not
        // one pixel early.
        EXPECT_EQ(target.pixel(row.device - QPoint(1, 1)), 0u);
        const int size = static_cast<int>(row.rect.width() * row.scale * row.ratio);
        // For the scaled row the size is 8, so (10, 12) must fall in the transparent bottom-right
        // quarter.
        EXPECT_EQ(target.pixel(row.device + QPoint(size - 1, size - 1)), 0u);  // the transparent quarter
    }
}

TEST(RasterCache, PaintsOnceAKeyAndFilesTheImageUnderIt) {
    QHash<QString, QImage> cache;
    int paints = 0;
    const auto red = [&paints](QPainter& painter) {
        ++paints;
        painter.fillRect(QRectF(0, 0, 2, 2), Qt::red);
    };
    // Scale 3 × 4 units gives 12 x 12; the red fill of 2 units covers device pixels 0..5, so (9,
    // 9) stays transparent.
    const QImage& first = hd_raster::cachedImage(cache, QStringLiteral("a"), 3, red, 4, 4);
    EXPECT_EQ(first.size(), QSize(12, 12));
    EXPECT_EQ(first.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(first.pixel(9, 9)), 0);
    // A second call with key "a" returns the stored image (same cacheKey) without calling the
    // painter again.
    EXPECT_EQ(hd_raster::cachedImage(cache, QStringLiteral("a"), 3, red, 4, 4).cacheKey(), first.cacheKey());
    EXPECT_EQ(paints, 1);
    // A new key paints again at its own scale: 2 × 4 = 8.
    hd_raster::cachedImage(cache, QStringLiteral("b"), 2, red, 4, 4);
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(cache.value(QStringLiteral("b")).size(), QSize(8, 8));
}

// Scaled composites and parts are drawn in bands of device rows (so Qt keeps
// each blend on this thread); the picture is the one a single scaled draw gives.
TEST(RasterComposite, ScaledCompositesDrawnInBandsAreTheSingleDrawsPicture) {
    // The ellipse spans the full height of the art, so any seam or lost row where bands meet or at
    // the edges shows up as a pixel difference.
    QImage art(112, 112, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    {
        QPainter painter(&art);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(QRadialGradient(QPointF(40, 40), 80, QPointF(30, 30)));
        painter.setPen(QPen(QColor(250, 200, 20), 3));
        painter.drawEllipse(QRectF(2, 0, 108, 112));  // reaching the top and bottom edges
    }
    // Fractional scales and offsets, a large 3.75 scale, a 0.9 downscale and a non-square rect
    // exercise the scaled path only, never 1:1.
    const struct {
        double scale;
        QRectF rect;
    } rows[] = {{1.6, QRectF(3.3, 7.1, 28, 28)},
                {1.5, QRectF(10, 11, 28, 28)},
                {3.75, QRectF(0.2, 0.7, 28, 28)},
                {0.9, QRectF(5, 5, 40, 56)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scale);
        // Each draw gets a fresh target with the same fill, hints and scale, so the images differ
        // only by how the art was drawn.
        const auto drawn = [&](const std::function<void(QPainter&)>& draw) {
            QImage target(240, 240, QImage::Format_ARGB32_Premultiplied);
            target.fill(QColor(20, 40, 60));
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.scale(row.scale, row.scale);
            draw(painter);
            return target;
        };
        const QImage whole = drawn([&](QPainter& p) { p.drawImage(row.rect, art); });
        // A largest channel difference of 1 allows rounding between the banded draw and Qt's
        // single draw.
        EXPECT_LE(image_difference(drawn([&](QPainter& p) { hd_raster::composite(p, art, row.rect); }), whole)
                      .largest,
                  1);
        // A part of the image, as the transient overlay is drawn.
        const QRectF source(10, 21, 60, 50);
        // The source rect picks a sub-area of the art, as drawPart does for the overlay.
        const QImage part = drawn([&](QPainter& p) { p.drawImage(row.rect, art, source); });
        EXPECT_LE(
            image_difference(drawn([&](QPainter& p) { hd_raster::drawPart(p, art, row.rect, source); }), part)
                .largest,
            1);
    }
}
