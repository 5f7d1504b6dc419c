/*
 * Shared drawing pieces for the actor, death, item and menu painters. Every filled shape, whether
 * sphere, oval or caller path, goes through fillShape with a gradient or colour brush, and the
 * gradients are placed from each shape's own bounding rect. Fonts are built from a family chosen
 * once on first use, then copied and sized per call, with drawing units converted to points
 * through the device's DPI. menuText and caption fetch a laid-out line from hd_text and position
 * it from that line's width, height and ascent.
 */
#include "hd/paint_helpers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "hd/text_cache.h"

namespace hd_paint {

namespace {

// Fonts are sized in points, which the device turns into pixels at its
// logical DPI (96 for a QImage); drawing units are pixels of the painter's
// frame, so the point size is scaled back.
void setUnitSize(QFont& font, const QPainter& painter, double size) {
    const QPaintDevice* device = painter.device();
    // Falls back to 72 when there is no device or it reports no positive DPI, so the size passes
    // through unscaled. Sizes below 0.01 are raised to 0.01. For example, size 20 on a 96 DPI
    // image becomes 15 points, which the device renders as 20 pixels.
    const int dpi = device != nullptr && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    font.setPointSizeF(std::max(size, 0.01) * 72.0 / dpi);
}

// Chosen once: installed fonts do not change while the program runs.
const QFont& menuFamily() {
    // A function-local static, built once on the first call; C++ makes that first initialisation
    // thread-safe. When no exact Futura match is found, the bold general system font is used
    // instead.
    static const QFont family = [] {
        QFont futura(QStringLiteral("Futura"));
        futura.setBold(true);
        if (QFontInfo(futura).exactMatch()) return futura;
        QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        system.setBold(true);
        return system;
    }();
    return family;
}

const QFont& captionFamily() {
    // The system font's digits (DejaVu Sans here) already share one width, so
    // columns of numbers line up without a tabular-figures switch.
    static const QFont family = [] {
        QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        system.setWeight(QFont::DemiBold);
        return system;
    }();
    return family;
}

}  // namespace

QColor blended(const QColor& colour, double fraction, const QColor& other) {
    // A fraction of 0 returns the colour and 1 returns other. For example, yellow (1, 1, 0.1)
    // mixed 0.5 toward white gives (1, 1, 0.55).
    const double keep = 1.0 - fraction;
    return QColor::fromRgbF(static_cast<float>(colour.redF() * keep + other.redF() * fraction),
                            static_cast<float>(colour.greenF() * keep + other.greenF() * fraction),
                            static_cast<float>(colour.blueF() * keep + other.blueF() * fraction),
                            static_cast<float>(colour.alphaF() * keep + other.alphaF() * fraction));
}

QRadialGradient relativeRadial(const QRectF& bounds, double rx, double ry, const QColor& start,
                               const QColor& end) {
    const QPointF centre = bounds.center();
    // For sphere's rect (1, 1, 26, 26), the centre is (14, 14) and the light falls at (9.06,
    // 8.15). far_x is max(8.06, 17.94) and far_y is max(7.15, 18.85), so the radius is about 26,
    // reaching the far corner.
    const QPointF light(centre.x() + rx * bounds.width() / 2, centre.y() + ry * bounds.height() / 2);
    const double far_x = std::max(light.x() - bounds.left(), bounds.right() - light.x());
    const double far_y = std::max(light.y() - bounds.top(), bounds.bottom() - light.y());
    // The tiny floor keeps the radius positive when the bounds are empty.
    QRadialGradient gradient(light, std::max(std::hypot(far_x, far_y), 1e-6));
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    return gradient;
}

QLinearGradient linearAcross(const QRectF& bounds, int angle, const QColor& start, const QColor& end) {
    // Only angle 0 is tested; every other value gives the top-to-bottom gradient.
    QLinearGradient gradient = angle == 0 ? QLinearGradient(bounds.topLeft(), bounds.topRight())
                                          : QLinearGradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    return gradient;
}

void fillShape(QPainter& painter, QPainterPath path, const QBrush& brush) {
    // The path is taken by value, so setting its fill rule leaves the caller's path untouched. The
    // winding rule fills overlapping subpaths as a union, which the death holes and the apple
    // bites rely on.
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, brush);
}

void sphere(QPainter& painter, const QColor& start, const QColor& end, const QRectF& rect) {
    QPainterPath ball;
    ball.addEllipse(rect);
    fillShape(painter, ball, relativeRadial(rect, -0.38, -0.45, start, end));
}

void oval(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath shape;
    shape.addEllipse(rect);
    fillShape(painter, shape, colour);
}

QFont menuFont(const QPainter& painter, double size) {
    QFont font = menuFamily();
    setUnitSize(font, painter, size);
    return font;
}

QFont captionFont(const QPainter& painter, double size) {
    QFont font = captionFamily();
    setUnitSize(font, painter, size);
    return font;
}

QFont systemFont(const QPainter& painter, double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setUnitSize(font, painter, size);
    return font;
}

QPointF measured(const QPainter& painter, const QFont& font, const QString& text) {
    // Measured against the painter's device, so the widths follow that device's DPI.
    const QFontMetricsF metrics(font, painter.device());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

void menuText(QPainter& painter, const QString& text, double x, double y, double size, const QColor& colour) {
    const hd_text::Line& line = hd_text::line(painter, hd_text::Face::kMenu, size, text);
    // The box's top sits half a line above y; the baseline is one ascent below it.
    hd_text::draw(painter, line, x - line.width / 2, y - line.height / 2 + line.ascent, colour);
}

void caption(QPainter& painter, const QString& text, double x, double y, double size) {
    const hd_text::Line& line = hd_text::line(painter, hd_text::Face::kCaption, size, text);
    // y is the box's top; adding the ascent gives the baseline. The colour is always this fixed
    // off-white.
    hd_text::draw(painter, line, x, y + line.ascent, QColor::fromRgbF(0.94f, 0.95f, 0.91f));
}

}  // namespace hd_paint
