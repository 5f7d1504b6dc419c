// Item tiles (pills, the golden balls, the capsule, the coloured balls) and
// the four bonus items, eaten away frame by frame.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

#include "hd/colour.h"
#include "hd/paint_art.h"
#include "hd/paint_helpers.h"

using hd_colour::rgb;

namespace {

// Bonus frames are clamped to 0 to 11 by bonusFrame.
constexpr int kLastBonusFrame = 11;

struct Rgb {
    double r, g, b;
};
// Codes 76 to 80.
constexpr std::array<Rgb, 5> kItemBalls = {
    {{0.9, 0.9, 0.9}, {1.0, 0.1, 0.1}, {0.2, 1.0, 0.1}, {0.8, 0.1, 1.0}, {0.1, 0.9, 1.0}}};

// Nine grape centres, drawn in order; grapesLeft decides how many of the first entries still show.
constexpr std::array<QPointF, 9> kGrapes = {
    {{7, 7}, {13, 5}, {18, 8}, {5, 13}, {11, 12}, {18, 13}, {8, 18}, {14, 18}, {12, 23}}};

// Resets to NoPen afterwards, restoring the state that hd_paint_tile and hd_paint_bonus set before
// drawing.
void stroke(QPainter& painter, QPointF from, QPointF to, const QColor& colour) {
    painter.setPen(QPen(colour, 2));
    painter.drawLine(from, to);
    painter.setPen(Qt::NoPen);
}

void paintCapsule(QPainter& painter) {
    painter.save();
    // Rotates 40 degrees about the cell centre. The 10 × 26 capsule is centred on the origin, and
    // its gradient runs across its width in the rotated frame.
    painter.translate(14, 14);
    painter.rotate(40);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(-5, -13, 10, 26), 5, 5);
    hd_paint::fillShape(
        painter, capsule,
        hd_paint::linearAcross(capsule.boundingRect(), 0, rgb(0.95, 0.95, 0.95), rgb(0.24, 0.26, 0.27)));
    // The clip keeps the red top half, y -13 to 0, inside the rounded ends. The restore removes
    // both the clip and the rotation.
    painter.setClipPath(capsule, Qt::IntersectClip);
    const QRectF firstHalf(-5, -13, 10, 13);
    painter.fillRect(firstHalf,
                     hd_paint::linearAcross(firstHalf, 0, rgb(1.0, 0.18, 0.18), rgb(0.5, 0.0, 0.0)));
    painter.restore();
}

void paintGrapes(QPainter& painter, int f) {
    stroke(painter, QPointF(13, 8), QPointF(17, 1), rgb(0.42, 0.25, 0.08));
    const int count = hd_art::grapesLeft(f);
    for (int k = 0; k < count; ++k)
        hd_paint::sphere(painter, rgb(0.7, 0.95, 0.2), rgb(0.08, 0.32, 0.01),
                         QRectF(kGrapes[k].x() - 3, kGrapes[k].y() - 3, 8, 8));
}

void paintMelon(QPainter& painter, int f) {
    QPainterPath rind;
    rind.moveTo(2, 5);
    rind.lineTo(26, 5);
    rind.cubicTo(25, 32, 3, 32, 2, 5);
    rind.closeSubpath();
    rind.setFillRule(Qt::WindingFill);
    hd_paint::fillShape(
        painter, rind,
        hd_paint::linearAcross(rind.boundingRect(), 90, rgb(0.45, 0.83, 0.1), rgb(0.01, 0.28, 0.04)));
    // The clip and the Clear mode set here are never restored inside this function;
    // hd_paint_bonus's restore undoes them.
    painter.setClipPath(rind, Qt::IntersectClip);
    QPainterPath flesh;
    flesh.addEllipse(QRectF(4, -12, 20, 34));
    hd_paint::fillShape(
        painter, flesh,
        hd_paint::linearAcross(flesh.boundingRect(), 90, rgb(1.0, 0.35, 0.3), rgb(0.7, 0.01, 0.03)));
    for (int i = 0; i < 5; ++i)
        hd_paint::oval(painter, QRectF(7 + 3 * i, 9 + 6 * (i % 2), 1.5, 3), rgb(0.18, 0.04, 0.03));
    if (f > 0) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // The cleared oval hangs down from above, its lowest point at y -2 + 2.3f. For example,
        // frame 8 clears the melon's middle down to about y 16.4.
        hd_paint::oval(painter, QRectF(-2, -12, 32, 10 + 2.3 * f), Qt::black);
    }
}

void paintApple(QPainter& painter, int f) {
    QPainterPath body;
    body.moveTo(14, 6);
    body.cubicTo(2, -1, 1, 8, 3, 15);
    body.cubicTo(5, 30, 11, 25, 14, 25);
    body.cubicTo(22, 28, 24, 22, 25, 15);
    body.cubicTo(30, 2, 19, 1, 14, 6);
    body.closeSubpath();
    hd_paint::fillShape(
        painter, body,
        hd_paint::relativeRadial(body.boundingRect(), -0.4, -0.4, rgb(1.0, 0.3, 0.2), rgb(0.45, 0.0, 0.02)));
    if (f > 0) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        QPainterPath bites;
        // The two bites close in from the sides by 0.85 per frame. At frame 7 the left bite ends
        // at x 11.95 and the right one starts at 16.05, leaving the strip where the core is drawn.
        // This save/restore keeps the core, stem and leaf out of the Clear mode.
        bites.addEllipse(QRectF(-18 + 0.85 * f, 4, 24, 25));
        bites.addEllipse(QRectF(22 - 0.85 * f, 4, 24, 25));
        hd_paint::fillShape(painter, bites, QColor(Qt::black));
        painter.restore();
    }
    if (f >= 7) hd_paint::sphere(painter, rgb(1.0, 0.96, 0.7), rgb(0.65, 0.65, 0.2), QRectF(12, 8, 4, 16));
    stroke(painter, QPointF(14, 8), QPointF(16, 1), rgb(0.35, 0.2, 0.05));
    hd_paint::sphere(painter, rgb(0.5, 0.9, 0.1), rgb(0.03, 0.35, 0.02), QRectF(16, 2, 7, 3));
}

void paintBerry(QPainter& painter, int f) {
    // Shrinks about the cell centre (14, 14): frame 7 gives half size, and frame 11 gives 3/14.
    // hd_paint_bonus's restore undoes this transform.
    const double scale = 1 - f / 14.0;
    painter.translate(14, 14);
    painter.scale(scale, scale);
    painter.translate(-14, -14);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Skipping the four corners of the 4 × 4 grid leaves 12 berries, with odd rows shifted
            // 2 units right.
            if ((r == 0 || r == 3) && (c == 0 || c == 3)) continue;
            const QPointF centre(5 + 5 * c + 2 * (r % 2), 6 + 5 * r);
            hd_paint::sphere(painter, rgb(1.0, 0.2, 0.35), rgb(0.42, 0.0, 0.05),
                             QRectF(centre.x() - 3, centre.y() - 3, 8, 8));
        }
    hd_paint::sphere(painter, rgb(0.4, 0.8, 0.1), rgb(0.02, 0.27, 0.01), QRectF(9, 1, 10, 4));
}

}  // namespace

namespace hd_art {

int bonusFrame(int frame) {
    return std::clamp(frame, 0, kLastBonusFrame);
}

int grapesLeft(int frame) {
    // Integer division removes a grape about every 1.33 frames: frame 0 leaves 9, frame 4 leaves 6
    // and frame 11 leaves 1. The count stays between 1 and 9, within kGrapes.
    return 9 - (9 * bonusFrame(frame)) / 12;
}

}  // namespace hd_art

void hd_paint_tile(QPainter& painter, int code) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    if (code >= 76 && code <= 80) {
        // Codes 76 to 80 map to entries 0 to 4. Each ball is lit with 30% white mixed into its
        // colour and shaded with 60% black.
        const Rgb& c = kItemBalls[static_cast<size_t>(code - 76)];
        const QColor colour = rgb(c.r, c.g, c.b);
        hd_paint::sphere(painter, hd_paint::blended(colour, 0.3, Qt::white),
                         hd_paint::blended(colour, 0.6, Qt::black), QRectF(9, 9, 10, 10));
    } else if (code == 45) {
        // Four small balls in a column at y 4, 11, 18 and 25.
        for (int k = 0; k < 4; ++k)
            hd_paint::sphere(painter, Qt::white, rgb(0.4, 0.4, 0.4), QRectF(12.7, 4 + 7 * k, 2.6, 2.6));
    } else if (code == 46) {
        hd_paint::sphere(painter, rgb(1.0, 0.94, 0.28), rgb(0.43, 0.34, 0.01), QRectF(7, 7, 14, 14));
    } else if (code == 47) {
        hd_paint::sphere(painter, rgb(1.0, 0.97, 0.27), rgb(0.42, 0.36, 0.0), QRectF(9, 9, 10, 10));
    } else if (code == 48) {
        paintCapsule(painter);
    }
    painter.restore();
}

void hd_paint_bonus(QPainter& painter, int kind, int frame) {
    // Kinds other than 0, 1 and 2 draw the berry.
    const int f = hd_art::bonusFrame(frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    switch (kind) {
        case 0:
            paintGrapes(painter, f);
            break;
        case 1:
            paintMelon(painter, f);
            break;
        case 2:
            paintApple(painter, f);
            break;
        default:
            paintBerry(painter, f);
            break;
    }
    painter.restore();
}
