/*
 * Checks how actors are drawn: the player's ball and the ghosts. The pure rules in hd_art are
 * checked as plain numbers: mouth opening and heading, eye offset, and when the death frame takes
 * over. Pictures from hd_paint_actor and from the renderer's paintActor are then painted into
 * enlarged cells. Single points are sampled in cell units and sorted by the dark and ball colour
 * tests. The mouth-side checks mirror points through the centre (14, 14).
 */
#include <QPainter>
#include <numbers>

#include "hd/paint_art.h"
#include "tests/hd/hd_paint_support.h"
#include "tests/hd/hd_test_support.h"

namespace {

// paint_cell and sample both take this factor, so every test point is written in cell units. At 8
// pixels per unit, half-unit points such as 5.5 and 8.5 still fall on distinct pixels.
constexpr double kScale = 8;

// Phase defaults to 3. The mouth test passes 7, where hd_art::mouthHalfOpening gives the widest
// mouth in the table below, so the mouth sample points fall inside the gap.
QImage actor_cell(int slot, const HDActor& actor, int phase = 3) {
    return paint_cell([&](QPainter& p) { hd_paint_actor(p, slot, actor, phase); }, kScale);
}

// Base 3000 with frame 4 stays below the frame-32 death hand-over, so slot 0 draws the live ball
// facing the given direction.
HDActor facing(int direction) {
    HDActor actor;
    actor.base = 3000;
    actor.frame = 4;
    actor.direction = direction;
    return actor;
}

// Nearly opaque and almost black: the inside of the mouth and the pupils.
bool dark(QRgb c) {
    return qAlpha(c) > 200 && qGray(c) < 40;
}

// The live ball, from its bright yellow to its dark green end colour.
bool ball(QRgb c) {
    // The blue limit keeps the white eyeball and the black pupil from passing as ball colour.
    return qAlpha(c) > 200 && qGreen(c) > 80 && qBlue(c) < 90;
}

}  // namespace

// The full opening grows from 0.24 at phase 0 to 0.96 at phase 7. Directions 1 to 4 give left,
// right, down and up; with Qt's y axis pointing down, pi/2 is down. Any other direction falls back
// to heading 0, and the eye then gets no look offset.
TEST(ActorRules, MouthOpensWithThePhaseAndFollowsTheDirection) {
    EXPECT_DOUBLE_EQ(2 * hd_art::mouthHalfOpening(0), 0.24);
    EXPECT_DOUBLE_EQ(2 * hd_art::mouthHalfOpening(7), 0.96);
    const std::pair<int, double> headings[] = {{1, std::numbers::pi},
                                               {2, 0},
                                               {3, std::numbers::pi / 2},
                                               {4, -std::numbers::pi / 2},
                                               {0, 0},
                                               {5, 0},
                                               {-1, 0}};
    for (const auto& [direction, heading] : headings)
        EXPECT_DOUBLE_EQ(hd_art::mouthHeading(direction), heading) << direction;
    const std::pair<int, QPointF> looks[] = {{1, {-1.5, 0}}, {2, {1.5, 0}}, {3, {0, 1.5}},
                                             {4, {0, -1.5}}, {0, {0, 0}},   {9, {0, 0}}};
    for (const auto& [direction, look] : looks) EXPECT_EQ(hd_art::lookOffset(direction), look) << direction;
}

// Only slot 0 with base 3000 and a frame of 32 or more shows death. Slot 1, base 128 and frame -1
// all keep the live drawing.
TEST(ActorRules, DeathTakesOverOnlyThePlayersSetFromFrame32) {
    struct Row {
        int slot, base, frame;
        bool death;
    };
    const Row rows[] = {{0, 3000, 31, false}, {0, 3000, 32, true}, {0, 3000, 60, true},
                        {1, 3000, 40, false}, {0, 128, 40, false}, {0, 3000, -1, false}};
    for (const Row& row : rows) {
        HDActor actor;
        actor.base = row.base;
        actor.frame = row.frame;
        EXPECT_EQ(hd_art::showsDeath(row.slot, actor), row.death) << row.slot << " " << row.frame;
    }
}

TEST(ActorPaint, PlayerMouthAndEyeFollowTheHeading) {
    struct Row {
        int direction;
        QPointF mouth;  // black inside the mouth
        QPointF pupil;  // the single eye's pupil
    };
    // Only the left-facing row moves the pupil, to (7, 8). Direction 0 draws like direction 2
    // because its heading is 0.
    const Row rows[] = {
        {1, {4, 14}, {7, 8}},  // left: mouth left, eye mirrored to the upper left
        {2, {24, 14}, {21, 8}}, {3, {15, 24}, {21, 8}}, {4, {15, 3.5}, {21, 8}}, {0, {24, 14}, {21, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.direction);
        const QImage cell = actor_cell(0, facing(row.direction), 7);
        // The third check mirrors the mouth point through (14, 14): for direction 3, (15, 24)
        // becomes (13, 4), which must be plain ball colour.
        EXPECT_TRUE(dark(sample(cell, kScale, row.mouth.x(), row.mouth.y())));
        EXPECT_TRUE(dark(sample(cell, kScale, row.pupil.x(), row.pupil.y())));
        // The opposite side of the ball has no mouth.
        EXPECT_TRUE(ball(sample(cell, kScale, 28 - row.mouth.x(), 28 - row.mouth.y())));
    }
}

TEST(ActorPaint, LeftFacingEyeIsTheMirrorImage) {
    const QImage left = actor_cell(0, facing(1));
    // Eyeball (3, 2, 10, 13) and pupil (5, 5, 4, 6) after the mirror.
    EXPECT_TRUE(dark(sample(left, kScale, 7, 9.5)));
    EXPECT_TRUE(dark(sample(left, kScale, 5.5, 8)));
    EXPECT_TRUE(dark(sample(left, kScale, 8.5, 8)));
    EXPECT_FALSE(dark(sample(left, kScale, 10, 10)));  // eyeball white right of the pupil
    // (11, 8) is inside the eyeball, which reaches x 13, and must be bright white.
    EXPECT_GT(qGray(sample(left, kScale, 11, 8)), 150);
    EXPECT_TRUE(ball(sample(left, kScale, 20, 6)));  // no eye at the upper right
    // Facing right puts the eye at the upper right instead, so the upper left is plain ball.
    const QImage right = actor_cell(0, facing(2));
    EXPECT_TRUE(dark(sample(right, kScale, 20, 10)));
    EXPECT_TRUE(ball(sample(right, kScale, 7, 6)));
}

TEST(ActorPaint, GhostsByFlagDeadAndDirection) {
    HDActor ghost;
    ghost.direction = 0;
    const QImage plain = actor_cell(1, ghost);
    // (14, 22) is low on the ghost body. For slot 1 it must be opaque and clearly red, with red
    // more than 60 above green.
    EXPECT_GT(qAlpha(sample(plain, kScale, 14, 22)), 250);
    EXPECT_GT(qRed(sample(plain, kScale, 14, 22)), qGreen(sample(plain, kScale, 14, 22)) + 60);
    // Pupils centred without a direction, shifted 1.5 left facing left.
    EXPECT_TRUE(dark(sample(plain, kScale, 11.6, 9.5)));
    ghost.direction = 1;
    // After turning left the pupil has left x 11.6 and now covers x 7.
    EXPECT_FALSE(dark(sample(actor_cell(1, ghost), kScale, 11.6, 9.5)));
    EXPECT_TRUE(dark(sample(actor_cell(1, ghost), kScale, 7, 9.5)));

    // For every ghost slot, the flag lightens the body band (4, 16, 20, 8) by more than 15 grey
    // levels. Dead, copied from the flagged ghost, draws only the eyes: the body points are clear,
    // and the opaque area runs only from about y 2 to y 15.
    for (int slot = 1; slot <= 4; ++slot) {
        SCOPED_TRACE(slot);
        HDActor flagged = ghost;
        flagged.flag = 1;
        const QRectF body(4, 16, 20, 8);
        EXPECT_GT(mean_grey(actor_cell(slot, flagged), kScale, body),
                  mean_grey(actor_cell(slot, ghost), kScale, body) + 15);
        HDActor dead = flagged;
        dead.dead = 1;
        const QImage eyesOnly = actor_cell(slot, dead);
        EXPECT_EQ(qAlpha(sample(eyesOnly, kScale, 14, 22)), 0);
        EXPECT_EQ(qAlpha(sample(eyesOnly, kScale, 3, 20)), 0);
        EXPECT_GT(qAlpha(sample(eyesOnly, kScale, 9, 4)), 250);
        const QRectF bounds = opaque_bounds(eyesOnly, kScale);
        EXPECT_NEAR(bounds.top(), 2, 0.3);
        EXPECT_NEAR(bounds.bottom(), 15, 0.3);
    }
}

// HdFrameTest supplies show and renderer_, which are used to load kit presets into the renderer.
class ActorHandOverTest : public HdFrameTest {};

// The ASSERTs confirm that each preset really puts the player at frames 31 and 32. The pictures
// then show the live ball on one side of the showsDeath rule and the death art on the other.
TEST_F(ActorHandOverTest, Frame31IsTheBallAnd32TheFirstDeathFrame) {
    show(kit_hd_preset("death-last-alive"));
    ASSERT_EQ(renderer_->actors()[0].frame, 31);
    const QImage alive = paint_cell([&](QPainter& p) { renderer_->paintActor(p, 0, 7); }, kScale);
    show(kit_hd_preset("death-start"));
    ASSERT_EQ(renderer_->actors()[0].frame, 32);
    const QImage death = paint_cell([&](QPainter& p) { renderer_->paintActor(p, 0, 7); }, kScale);
    // The ball has its mouth to the right and one eye; the death frame has no
    // mouth and two eyes.
    EXPECT_TRUE(dark(sample(alive, kScale, 25, 14)));
    EXPECT_TRUE(ball(sample(death, kScale, 25, 15.5)));
    EXPECT_TRUE(ball(sample(alive, kScale, 8, 5)));
    EXPECT_GT(qBlue(sample(death, kScale, 8, 5)), 180);  // the left eyeball
    // Out-of-range slots draw nothing.
    EXPECT_TRUE(all_transparent(paint_cell([&](QPainter& p) {
        // Slots -1 and 6 through the renderer and slot 5 through hd_paint_actor are all expected
        // to leave the cell fully transparent.
        renderer_->paintActor(p, -1, 0);
        renderer_->paintActor(p, 6, 0);
        hd_paint_actor(p, 5, renderer_->actors()[0], 0);
    })));
}
