// The player's ball with its mouth and eye, and the ghosts.
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "hd/colour.h"
#include "hd/paint_art.h"
#include "hd/paint_helpers.h"

using hd_colour::rgb;

namespace {

// The codes compared with actor.direction. Any other value takes the default branch in
// mouthHeading and lookOffset.
enum Direction { kLeft = 1, kRight = 2, kDown = 3, kUp = 4 };

// showsDeath compares this with actor.base. kFirstDeathFrame is subtracted from actor.frame, so
// frame 32 becomes death frame 0 and frame 40 becomes death frame 8, the first with holes.
constexpr int kPlayerSet = 3000;
constexpr int kFirstDeathFrame = 32;
constexpr double kLook = 1.5;

struct Rgb {
    double r, g, b;
};
// Indexed by slot minus one, so ghost slots 1 to 4 use entries 0 to 3. hd_paint_actor only calls
// paintGhost for those slots.
constexpr Rgb kGhostColours[] = {
    {0.95, 0.02, 0.02}, {0.02, 0.15, 1.00}, {0.05, 0.95, 0.02}, {0.74, 0.02, 0.98}};

// Starts at the lower left (2, 25), rises through a dome whose control points reach y -1, comes
// down to (26, 25) and closes with a curve bulging below y 25. The same shape's bounding rect also
// places the gradient's light spot.
QPainterPath ghostBody() {
    QPainterPath body;
    body.moveTo(2, 25);
    body.cubicTo(6, 22, 4, 19, 5, 13);
    body.cubicTo(4, -1, 24, -1, 23, 13);
    body.cubicTo(24, 19, 22, 22, 26, 25);
    body.cubicTo(20, 28, 8, 28, 2, 25);
    body.closeSubpath();
    return body;
}

// Draws the lit ball, then cuts the mouth wedge. The wedge's tips lie 16 units from (15, 14) and
// so reach past the ball's edge, which is why it is clipped to the ball. The save/restore drops
// that clip before the eye is drawn. The mirror transform is left in place and is undone by
// hd_paint_actor's restore.
void paintPlayer(QPainter& painter, const HDActor& actor, int phase) {
    const QRectF ball(1, 1, 26, 26);
    hd_paint::sphere(painter, rgb(1.0, 1.0, 0.1), rgb(0.18, 0.43, 0.0), ball);
    painter.save();
    QPainterPath clip;
    clip.addEllipse(ball);
    painter.setClipPath(clip, Qt::IntersectClip);
    const double heading = hd_art::mouthHeading(actor.direction);
    // For kDown at phase 0 the wedge edges sit at pi/2 ± 0.12, reaching about (16.9, 29.9) and
    // (13.1, 29.9), both below the ball.
    const double half = hd_art::mouthHalfOpening(phase);
    QPainterPath mouth;
    mouth.moveTo(15, 14);
    mouth.lineTo(15 + 16 * std::cos(heading - half), 14 + 16 * std::sin(heading - half));
    mouth.lineTo(15 + 16 * std::cos(heading + half), 14 + 16 * std::sin(heading + half));
    mouth.closeSubpath();
    hd_paint::fillShape(painter, mouth, QColor(Qt::black));
    painter.restore();
    // Facing left, only the eye is mirrored: the mouth already points left.
    if (actor.direction == kLeft) {
        // Maps x to 28 - x, so the eye drawn at x 15 to 25 lands at 3 to 13, on the left side of
        // the ball.
        painter.translate(28, 0);
        painter.scale(-1, 1);
    }
    // One eye whose pupil is raised 1 unit, whatever the direction.
    hd_paint_eyes(painter, false, 0, -1);
}

void paintGhost(QPainter& painter, int slot, const HDActor& actor) {
    // A dead ghost (nonzero dead) skips its body, and only its eyes are drawn below.
    if (actor.dead == 0) {
        const Rgb& c = kGhostColours[slot - 1];
        const QColor body = rgb(c.r, c.g, c.b);
        const QPainterPath shape = ghostBody();
        // A nonzero flag mixes 55% white into the highlight instead of 18%, giving a paler body.
        // The shade always mixes 65% black.
        const QColor start = hd_paint::blended(body, actor.flag != 0 ? 0.55 : 0.18, Qt::white);
        const QColor end = hd_paint::blended(body, 0.65, Qt::black);
        hd_paint::fillShape(painter, shape,
                            hd_paint::relativeRadial(shape.boundingRect(), -0.35, -0.40, start, end));
        // A faint 18% white oval across the lower body.
        hd_paint::oval(painter, QRectF(7, 17, 13, 3), QColor::fromRgbF(1, 1, 1, 0.18f));
    }
    const QPointF look = hd_art::lookOffset(actor.direction);
    hd_paint_eyes(painter, true, look.x(), look.y());
}

}  // namespace

namespace hd_art {

double mouthHeading(int direction) {
    switch (direction) {
        case kLeft:
            return std::numbers::pi;
        case kDown:
            return std::numbers::pi / 2;
        case kUp:
            return -std::numbers::pi / 2;
        default:
            return 0;
    }
}

double mouthHalfOpening(int phase) {
    // Grows linearly with phase. For example, phase 4 gives 0.12 + 0.36 · 4 / 7 ≈ 0.33 radians
    // each side of the heading.
    return 0.12 + 0.36 * phase / 7.0;
}

QPointF lookOffset(int direction) {
    switch (direction) {
        case kLeft:
            return {-kLook, 0};
        case kRight:
            return {kLook, 0};
        case kDown:
            return {0, kLook};
        case kUp:
            return {0, -kLook};
        default:
            return {0, 0};
    }
}

bool showsDeath(int slot, const HDActor& actor) {
    // Only the player slot with the player's set and a frame of 32 or more. Ghosts and earlier
    // player frames draw the figure.
    return slot == 0 && actor.base == kPlayerSet && actor.frame >= kFirstDeathFrame;
}

}  // namespace hd_art

void hd_paint_eye(QPainter& painter, double left, QPointF look, const QColor& pupil, bool withPupil) {
    // The eyeball is 10 × 13 at y 2. The 4 × 6 pupil sits 4 units in and the small white
    // catch-light 5 units in, both shifted by look.
    hd_paint::sphere(painter, Qt::white, rgb(0.40, 0.60, 0.62), QRectF(left, 2, 10, 13));
    if (!withPupil) return;
    hd_paint::oval(painter, QRectF(left + 4 + look.x(), 6 + look.y(), 4, 6), pupil);
    hd_paint::oval(painter, QRectF(left + 5 + look.x(), 6 + look.y(), 1.2, 1.5), Qt::white);
}

void hd_paint_eyes(QPainter& painter, bool pair, double dx, double dy) {
    // A pair puts eyes at x 4 and 14; the single eye goes at x 15. Each uses pupilColour(-1), the
    // dark pupil.
    const int count = pair ? 2 : 1;
    for (int k = 0; k < count; ++k)
        hd_paint_eye(painter, pair ? 4 + 10 * k : 15, QPointF(dx, dy), hd_art::pupilColour(-1), true);
}

void hd_paint_actor(QPainter& painter, int slot, const HDActor& actor, int phase) {
    // This branch draws without its own save/restore; hd_paint_death_frame and
    // hd_paint_sequence_eyes each save and restore the painter themselves.
    if (hd_art::showsDeath(slot, actor)) {
        hd_paint_death_frame(painter, actor.frame - kFirstDeathFrame);
        hd_paint_sequence_eyes(painter, actor.eyeFrame);
        return;
    }
    // The restore below also removes paintPlayer's mirror transform and the antialiasing hint.
    // Slots outside 0 to 4 draw nothing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (slot == 0)
        paintPlayer(painter, actor, phase);
    else if (slot >= 1 && slot <= 4)
        paintGhost(painter, slot, actor);
    painter.restore();
}
