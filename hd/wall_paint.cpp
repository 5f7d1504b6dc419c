// Wall drawing: the path stroked four times from wide and dark to thin and
// bright, so each wall reads as a shaded tube, and a drop at each stub's end.
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <vector>

#include "hd/colour.h"
#include "hd/mazzle_hd_renderer.h"

namespace {

struct WallStroke {
    double width;  // in tracer pixels: times tileSize / 28
    double grey;
};

// Painted in this order, so the brightest, thinnest line ends on top.
constexpr WallStroke kStrokes[] = {{3.4, 0.22}, {2.6, 0.51}, {1.6, 0.82}, {0.65, 0.98}};

// The drop, pointing up from the cap's centre: (0, -12) is its tip.
QPainterPath drop_path() {
    QPainterPath drop;
    drop.moveTo(0, -12);
    drop.cubicTo(-1, -6, -6, -5, -6, 0);
    drop.cubicTo(-7, 8, 7, 8, 6, 0);
    drop.cubicTo(6, -5, 1, -6, 0, -12);
    drop.closeSubpath();
    return drop;
}

// The path's subpaths as separate paths. The raster engine fills the outline
// of one large self-overlapping path many times slower than the outlines of
// its pieces; with opaque strokes of one colour the result is the same.
std::vector<QPainterPath> subpaths(const QPainterPath& path) {
    std::vector<QPainterPath> pieces;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || pieces.empty()) {
            pieces.emplace_back();
            pieces.back().moveTo(e);
        } else if (e.isLineTo()) {
            pieces.back().lineTo(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            pieces.back().cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    return pieces;
}

}  // namespace

void MazzleHDRenderer::paintWalls(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The wall image is opaque: the fill replaces whatever is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRectF(0, 0, kPictureWidth, kPictureHeight), Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double unit = tileSize_ / 28;
    const std::vector<QPainterPath> pieces = subpaths(walls_);
    for (const WallStroke& stroke : kStrokes) {
        const QPen pen(hd_colour::rgb(stroke.grey, stroke.grey, stroke.grey), stroke.width * unit,
                       Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        for (const QPainterPath& piece : pieces) painter.strokePath(piece, pen);
    }
    const QPainterPath drop = drop_path();
    const QRectF bounds = drop.boundingRect();
    // White at the offset point (-0.4, -0.4 of the half box from the centre),
    // the end colour at the farthest corner of the drop's box.
    const QPointF focus(bounds.center().x() - 0.4 * bounds.width() / 2,
                        bounds.center().y() - 0.4 * bounds.height() / 2);
    const double radius = std::hypot(bounds.right() - focus.x(), bounds.bottom() - focus.y());
    QRadialGradient gradient(focus, radius);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, hd_colour::rgb(0.26, 0.28, 0.29));
    for (const HDWallCap& cap : caps_) {
        painter.save();
        painter.translate(cap.point);
        painter.rotate(cap.angle);
        painter.scale(unit, unit);
        painter.fillPath(drop, gradient);
        painter.restore();
    }
    painter.restore();
}
