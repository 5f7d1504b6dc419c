// Wall drawing: the path stroked four times from wide and dark to thin and
// bright, so each wall reads as a shaded tube, and a drop at each stub's end.
#include <QPainter>
#include <QRadialGradient>

#include "hd/colour.h"
#include "hd/paint_helpers.h"
#include "hd/wall_art.h"

namespace {

struct WallStroke {
    double width;  // in tracer pixels: times tileSize / 28
    double grey;
};

// Painted in this order, so the brightest, thinnest line ends on top.
constexpr WallStroke kStrokes[] = {{3.4, 0.22}, {2.6, 0.51}, {1.6, 0.82}, {0.65, 0.98}};
constexpr double kWidestStroke = kStrokes[0].width;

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

}  // namespace

namespace hd_walls {

std::vector<HDWallPiece> pieces(const QPainterPath& path) {
    std::vector<HDWallPiece> pieces;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || pieces.empty()) {
            pieces.emplace_back();
            pieces.back().path.moveTo(e);
        } else if (e.isLineTo()) {
            pieces.back().path.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            pieces.back().path.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    for (HDWallPiece& piece : pieces) piece.bounds = piece.path.controlPointRect();
    return pieces;
}

bool samePiece(const HDWallPiece& a, const HDWallPiece& b) {
    if (a.bounds != b.bounds || a.path.elementCount() != b.path.elementCount()) return false;
    for (int i = 0; i < a.path.elementCount(); ++i) {
        const QPainterPath::Element e = a.path.elementAt(i), f = b.path.elementAt(i);
        if (e.type != f.type || e.x != f.x || e.y != f.y) return false;
    }
    return true;
}

double strokeReach(double unit) {
    return kWidestStroke * unit / 2;
}

void strokePieces(QPainter& painter, const std::vector<HDWallPiece>& pieces, double unit,
                  const QRectF* near) {
    const double reach = strokeReach(unit);
    for (const WallStroke& stroke : kStrokes) {
        const QPen pen(hd_colour::rgb(stroke.grey, stroke.grey, stroke.grey), stroke.width * unit,
                       Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        for (const HDWallPiece& piece : pieces) {
            if (near && !near->intersects(piece.bounds.adjusted(-reach, -reach, reach, reach))) continue;
            painter.strokePath(piece.path, pen);
        }
    }
}

void paintCap(QPainter& painter, const HDWallCap& cap, double unit) {
    static const QPainterPath drop = drop_path();
    // White up and to the left, the end colour at the drop box's farthest corner.
    static const QRadialGradient gradient = hd_paint::relativeRadial(
        drop.boundingRect(), -0.4, -0.4, Qt::white, hd_colour::rgb(0.26, 0.28, 0.29));
    painter.save();
    painter.translate(cap.point);
    painter.rotate(cap.angle);
    painter.scale(unit, unit);
    painter.fillPath(drop, gradient);
    painter.restore();
}

}  // namespace hd_walls

void MazzleHDRenderer::paintWalls(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The wall image is opaque: the fill replaces whatever is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRectF(0, 0, kPictureWidth, kPictureHeight), Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double unit = tileSize_ / 28;
    hd_walls::strokePieces(painter, hd_walls::pieces(walls_), unit);
    for (const HDWallCap& cap : caps_) hd_walls::paintCap(painter, cap, unit);
    painter.restore();
}
