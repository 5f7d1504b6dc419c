// Drawing pieces shared by the HD painters: the shaded ball, colour mixing,
// gradients over a shape's bounds, and the two text styles (the menu's bold
// display font and the caption font). Sizes are drawing units of the
// painter's current frame, whatever the device's logical DPI.
#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPointF>
#include <QRadialGradient>
#include <QRectF>
#include <QString>

class QPainter;
class QPainterPath;

namespace hd_paint {

// The component-wise mix of `fraction` of `other` into `colour` (alpha too).
QColor blended(const QColor& colour, double fraction, const QColor& other);

// A radial gradient over `bounds`: the start colour at the point displaced
// from the centre by (rx, ry) half extents, the end colour at the farthest
// corner, so the shape looks lit from that side.
QRadialGradient relativeRadial(const QRectF& bounds, double rx, double ry, const QColor& start,
                               const QColor& end);
// A linear gradient over `bounds`: angle 0 runs from the left edge to the
// right edge, any other angle (90) from the top edge to the bottom edge.
QLinearGradient linearAcross(const QRectF& bounds, int angle, const QColor& start, const QColor& end);

// Fills the path (winding rule) with the brush.
void fillShape(QPainter& painter, QPainterPath path, const QBrush& brush);
// The oval inscribed in `rect`, lit from the upper left: start colour at
// (-0.38, -0.45) of the half extents from the centre.
void sphere(QPainter& painter, const QColor& start, const QColor& end, const QRectF& rect);
// A plain filled oval.
void oval(QPainter& painter, const QRectF& rect, const QColor& colour);

// The menu font: "Futura" Bold when installed, else the bold system font; the
// caption font: the system font at semibold. `size` is in drawing units.
QFont menuFont(const QPainter& painter, double size);
QFont captionFont(const QPainter& painter, double size);
// The plain system font, for running text.
QFont systemFont(const QPainter& painter, double size);
// Width and line height of the text in the font, measured for the painter's device.
QPointF measured(const QPainter& painter, const QFont& font, const QString& text);

// The text in the menu font, its measured box (width, line height) centred on (x, y).
void menuText(QPainter& painter, const QString& text, double x, double y, double size, const QColor& colour);
// The text in the caption font with its box's top left corner at (x, y).
void caption(QPainter& painter, const QString& text, double x, double y, double size);

}  // namespace hd_paint
