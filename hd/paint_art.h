// The gameplay art drawn into one 28 x 28 cell: the player and the ghosts,
// the player's death sequence, the item tiles and the bonus items. Each
// painter draws with the painter it is given and keeps no state; any input
// value draws something defined. The rules beside them are pure and tested
// on their own.
#pragma once

#include <QColor>
#include <QPointF>
#include <array>

#include "hd/mazzle_hd_renderer.h"

class QPainter;

namespace hd_art {

// The player's mouth: heading in radians in the y-down cell (pi left, pi/2
// down, -pi/2 up, 0 right and for any other direction) and half-opening,
// 0.12 at phase 0 to 0.48 at phase 7.
double mouthHeading(int direction);
double mouthHalfOpening(int phase);
// The pupils' look offset: 1.5 toward the direction, none for other values.
QPointF lookOffset(int direction);
// Whether slot `slot` shows the death sequence instead of the figure.
bool showsDeath(int slot, const HDActor& actor);

// One of the 49 holes of death frame d (limited to 0..24) at row i, column j
// of the 7 x 7 grid; its radius is 0 while the hole is closed.
struct DeathHole {
    QPointF centre;
    double radius = 0;
};
DeathHole deathHole(int deathFrame, int row, int column);
int openDeathHoles(int deathFrame);

// What an eye code of the death sequence draws.
enum class Lid { kNone, kHalf, kClosed };
struct SequenceEyes {
    bool drawn = true;
    double opacity = 1;
    QPointF look;
    bool pupils = true;
    Lid lid = Lid::kNone;
    bool greyLid = false;
    std::array<int, 2> pupilColour{-1, -1};  // index of the colour list per eye; -1 the dark pupil
};
SequenceEyes sequenceEyes(int eyeCode);
// Entry `index` (0 to 3) of the coloured pupils' list; the dark pupil otherwise.
QColor pupilColour(int index);

// Bonus items: the frame limited to 0..11, and how many grapes remain.
int bonusFrame(int frame);
int grapesLeft(int frame);

}  // namespace hd_art

// Figures: slot 0 the player, 1 to 4 the ghosts, phase 0 to 7 the mouth.
void hd_paint_actor(QPainter& painter, int slot, const HDActor& actor, int phase);
// One eye with its left edge at x: the eyeball, and unless `withPupil` is
// false the pupil in its colour with the catch-light, offset by `look`.
void hd_paint_eye(QPainter& painter, double left, QPointF look, const QColor& pupil, bool withPupil);
// Two ghost eyes (pair) or the player's one eye, pupils offset by (dx, dy).
void hd_paint_eyes(QPainter& painter, bool pair, double dx, double dy);
// The dying player's ball at death frame d, and its eyes for eye code e.
void hd_paint_death_frame(QPainter& painter, int deathFrame);
void hd_paint_sequence_eyes(QPainter& painter, int eyeCode);
// Item tiles 45 to 48 and 76 to 80 (nothing for other codes); bonus kinds 0
// grapes, 1 melon, 2 apple, any other the berry, eaten by the frame.
void hd_paint_tile(QPainter& painter, int code);
void hd_paint_bonus(QPainter& painter, int kind, int frame);
