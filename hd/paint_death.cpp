// The player's death sequence: the ball greys, then dissolves through 49
// holes opening in a scattered order; the eyes follow the game's eye codes.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "hd/colour.h"
#include "hd/paint_art.h"
#include "hd/paint_helpers.h"

using hd_colour::rgb;

namespace {

// Death frames are clamped to 0 to 24. Holes appear from frame 8, on a 7 × 7 grid.
constexpr int kLastDeathFrame = 24;
constexpr int kFirstHoleFrame = 8;
constexpr int kGrid = 7;

struct BallColours {
    QColor start, end;
};
// The same yellow-to-green pair as the player's live ball. greyBall is the colour the ball fades
// to and the colour of the grey lids.
BallColours liveBall() {
    return {rgb(1.0, 1.0, 0.1), rgb(0.18, 0.43, 0.0)};
}
BallColours greyBall() {
    return {rgb(0.96, 0.97, 0.98), rgb(0.28, 0.31, 0.34)};
}

}  // namespace

namespace hd_art {

DeathHole deathHole(int deathFrame, int row, int column) {
    const int d = std::clamp(deathFrame, 0, kLastDeathFrame);
    // A fixed number per cell, the same on every call, so the holes open in the same scattered
    // order each time. For row 0, column 0, h is 19: the centre is (0.35·4, 0.35·3) = (1.4, 1.05)
    // and the delay is 2/17.
    const int h = 71 * row + 137 * column + 19;
    DeathHole hole;
    // Centres step 4.5 units with up to 1.4 units of offset, spreading the 49 holes over about 0
    // to 28 in each axis.
    hole.centre = QPointF(4.5 * column + 0.35 * (h % 5), 4.5 * row + 0.35 * ((h / 5) % 5));
    if (d < kFirstHoleFrame) return hole;
    // t runs from 1/17 at frame 8 to 1 at frame 24.
    const double t = (d - 7) / 17.0;
    const double delay = (h % 17) / 17.0;
    // A larger delay subtracts more, so the hole opens later, and negative results clamp to 0,
    // meaning closed. For example, delay 16/17 needs 5.8t > 2.54, which is first reached at frame
    // 15. A delay of 2/17 gives radius 0.02 at frame 8 and 5.48 at frame 24.
    hole.radius = std::max(0.0, 5.8 * t - 2.7 * delay);
    return hole;
}

int openDeathHoles(int deathFrame) {
    int open = 0;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) open += deathHole(deathFrame, i, j).radius > 0;
    return open;
}

SequenceEyes sequenceEyes(int e) {
    SequenceEyes eyes;
    if (e < 0) {
        eyes.drawn = false;
        return eyes;
    }
    // Eye codes 12 to 17 fade from 1 down to 1/6; for example, code 15 gives 0.5. Codes 19 to 22
    // add lids, half on 19 and 21, closed on 20 and 22, and grey from 21.
    if (e >= 12 && e <= 17) eyes.opacity = (18 - e) / 6.0;
    if (e >= 19 && e <= 22) {
        eyes.lid = e == 19 || e == 21 ? Lid::kHalf : Lid::kClosed;
        eyes.greyLid = e >= 21;
    }
    eyes.pupils = e != 20 && e != 22 && e != 23;
    if (e >= 25 && e <= 28)
        for (int k = 0; k < 2; ++k) eyes.pupilColour[k] = (e - 25 + k) % 4;
    if (e == 30 || e == 31) eyes.look = {-1.5, 0};
    if (e == 32 || e == 33) eyes.look = {1.5, 0};
    if (e == 34 || e == 35) eyes.look = {0, -1.5};
    if (e == 36 || e == 37) eyes.look = {0, 1.5};
    return eyes;
}

QColor pupilColour(int index) {
    switch (index) {
        case 0:
            return rgb(0.15, 1.0, 0.05);
        case 1:
            return rgb(1.0, 0.05, 0.1);
        case 2:
            return rgb(0.7, 0.05, 1.0);
        case 3:
            return rgb(1.0, 0.95, 0.05);
        default:
            return rgb(0.015, 0.025, 0.025);
    }
}

}  // namespace hd_art

void hd_paint_death_frame(QPainter& painter, int deathFrame) {
    const int d = std::clamp(deathFrame, 0, kLastDeathFrame);
    // The fade to grey completes by frame 6; for example, frame 3 is a half mix of live and grey.
    const double grey = std::min(d / 6.0, 1.0);
    const BallColours live = liveBall(), dead = greyBall();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    hd_paint::sphere(painter, hd_paint::blended(live.start, grey, dead.start),
                     hd_paint::blended(live.end, grey, dead.end), QRectF(1, 1, 26, 26));
    if (d >= kFirstHoleFrame) {
        QPainterPath holes;
        // All open holes go into one path. The winding fill clears overlapping holes as a union,
        // and the Clear mode is undone by the restore.
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                const hd_art::DeathHole hole = hd_art::deathHole(d, i, j);
                if (hole.radius > 0) holes.addEllipse(hole.centre, hole.radius, hole.radius);
            }
        // Cleared pixels are transparent in the cached cell: the maze shows through.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        hd_paint::fillShape(painter, holes, QColor(Qt::black));
    }
    painter.restore();
}

void hd_paint_sequence_eyes(QPainter& painter, int eyeCode) {
    const hd_art::SequenceEyes eyes = hd_art::sequenceEyes(eyeCode);
    if (!eyes.drawn) return;
    const BallColours lid = eyes.greyLid ? greyBall() : liveBall();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The opacity applies to everything below, eyeballs, pupils and lids alike.
    painter.setOpacity(eyes.opacity);
    for (int k = 0; k < 2; ++k) {
        const double ex = 4 + 10 * k;
        const QRectF eyeball(ex, 2, 10, 13);
        hd_paint_eye(painter, ex, eyes.look, hd_art::pupilColour(eyes.pupilColour[k]), eyes.pupils);
        if (eyes.lid != hd_art::Lid::kNone) {
            painter.save();
            QPainterPath clip;
            clip.addEllipse(eyeball);
            painter.setClipPath(clip, Qt::IntersectClip);
            // A half lid covers the top 7 of the eyeball's 13 units. The clip to the eyeball's
            // oval keeps the rectangle's corners from showing.
            const QRectF cover(ex, 2, 10, eyes.lid == hd_art::Lid::kClosed ? 13 : 7);
            painter.fillRect(cover, hd_paint::linearAcross(cover, 90, lid.start, lid.end));
            painter.restore();
        }
    }
    painter.restore();
}
