/*
 * Tests the static item tiles and the bonus fruit. hd_paint_tile must draw only its item codes,
 * with given positions and colour balance. hd_paint_bonus frames are clamped to 0 to 11, and each
 * fruit is eaten away in its own way. Every picture is painted in a scale-8 cell and read back by
 * sampling points in cell units.
 */
#include <QPainter>

#include "hd/paint_art.h"
#include "tests/hd/hd_paint_support.h"

namespace {

constexpr double kScale = 8;

QImage tile(int code) {
    return paint_cell([&](QPainter& p) { hd_paint_tile(p, code); }, kScale);
}

QImage bonus(int kind, int frame) {
    return paint_cell([&](QPainter& p) { hd_paint_bonus(p, kind, frame); }, kScale);
}

// Alpha at a point given in cell units, using the file's scale.
int alpha_at(const QImage& image, double x, double y) {
    return qAlpha(sample(image, kScale, x, y));
}

}  // namespace

TEST(ItemPaint, OnlyItemCodesDrawAnything) {
    // Codes just outside the two drawn ranges, 44 and 49 and 75 and 81, draw nothing, as do -1, 0,
    // 1 and 255.
    for (int code : {-1, 0, 1, 44, 49, 75, 81, 255}) EXPECT_TRUE(all_transparent(tile(code))) << code;
    for (int code : {45, 46, 47, 48, 76, 77, 78, 79, 80}) EXPECT_FALSE(all_transparent(tile(code))) << code;
}

TEST(ItemPaint, Code45IsFourSmallBallsInAColumn) {
    const QImage image = tile(45);
    const QRectF bounds = opaque_bounds(image, kScale);
    // Each ball is 2.6 wide, from 12.7 to 15.3, and they start 7 apart. Their tops are 4, 11, 18
    // and 25, so the last ends at 27.6.
    EXPECT_NEAR(bounds.left(), 12.7, 0.3);
    EXPECT_NEAR(bounds.right(), 15.3, 0.3);
    EXPECT_NEAR(bounds.top(), 4, 0.3);
    EXPECT_NEAR(bounds.bottom(), 4 + 7 * 3 + 2.6, 0.3);
    for (int k = 0; k < 4; ++k) {
        // Centres fall at 5.3 + 7k, with clear gaps at 8.3 + 7k: for k = 1 that is 12.3 filled and
        // 15.3 clear.
        EXPECT_GT(alpha_at(image, 14, 5.3 + 7 * k), 250) << k;
        EXPECT_EQ(alpha_at(image, 14, 8.3 + 7 * k), 0) << k;  // the gap below each ball
    }
}

TEST(ItemPaint, BallsAndCapsuleColours) {
    enum Channel { kRed, kGreen, kBlue, kNone };
    struct Row {
        int code;
        QPointF point;
        Channel strongest, weakest;  // kNone for both: a grey, all channels about equal
    };
    // Code 48 is sampled at two points mirrored through (14, 14): red at the upper right and grey
    // at the lower left.
    const Row rows[] = {
        {76, {14, 14}, kNone, kNone},   {77, {14, 14}, kRed, kNone},     {78, {14, 14}, kGreen, kNone},
        {79, {14, 14}, kBlue, kGreen},  {80, {14, 14}, kNone, kRed},     {46, {14, 14}, kNone, kBlue},
        {48, {19.1, 7.9}, kRed, kNone}, {48, {8.9, 20.1}, kNone, kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.code << " at " << row.point.x() << "," << row.point.y());
        const QRgb c = sample(tile(row.code), kScale, row.point.x(), row.point.y());
        ASSERT_GT(qAlpha(c), 250);
        const int channels[] = {qRed(c), qGreen(c), qBlue(c)};
        // A grey passes when red is within 40 of both blue and green.
        if (row.strongest == kNone && row.weakest == kNone) {
            EXPECT_LT(std::abs(channels[kRed] - channels[kBlue]), 40);
            EXPECT_LT(std::abs(channels[kRed] - channels[kGreen]), 40);
        }
        // The strongest channel must exceed each of the other two by more than 20, and the weakest
        // must fall below each of them by more than 20.
        for (int other = 0; other < 3; ++other) {
            if (row.strongest != kNone && other != row.strongest) {
                EXPECT_GT(channels[row.strongest], channels[other] + 20);
            }
            if (row.weakest != kNone && other != row.weakest) {
                EXPECT_LT(channels[row.weakest], channels[other] - 20);
            }
        }
    }
    // The small golden ball sits inside the large one's outline.
    EXPECT_LT(opaque_bounds(tile(47), kScale).width(), opaque_bounds(tile(46), kScale).width() - 3);
}

TEST(ItemRules, FramesAreLimitedAndGrapesLeaveOneByOne) {
    // Nine grapes remain through frame 1, then one leaves per frame: frame 4 leaves 6 and frame 11
    // leaves 1. Frames below 0 count as 0, and frames above 11 count as 11.
    const std::pair<int, int> grapes[] = {{0, 9}, {1, 9}, {2, 8}, {4, 6}, {11, 1}, {-3, 9}, {40, 1}};
    for (const auto& [frame, left] : grapes) EXPECT_EQ(hd_art::grapesLeft(frame), left) << frame;
    // Kind 4 is included, and as an out-of-range kind it draws the berry. For every kind, frames
    // are clamped the same way, and frame 5 differs from frame 0.
    for (int kind = 0; kind <= 4; ++kind) {
        EXPECT_EQ(bonus(kind, -3), bonus(kind, 0)) << kind;
        EXPECT_EQ(bonus(kind, 40), bonus(kind, 11)) << kind;
        EXPECT_NE(bonus(kind, 5), bonus(kind, 0)) << kind;
    }
    // Any kind outside 0 to 3 is the berry.
    EXPECT_EQ(bonus(7, 2), bonus(3, 2));
    EXPECT_EQ(bonus(-1, 2), bonus(3, 2));
}

TEST(ItemPaint, GrapesLeaveFromTheEndOfTheTable) {
    // The last grape, centre (12, 23), goes at frame 2; the first stays to the end.
    EXPECT_GT(alpha_at(bonus(0, 1), 14, 24), 250);
    // Frame 2 removes the grape covering (14, 24). The grape at (8, 8) and the stalk remain at
    // frame 11.
    EXPECT_EQ(alpha_at(bonus(0, 2), 14, 24), 0);
    EXPECT_GT(alpha_at(bonus(0, 11), 8, 8), 250);
    EXPECT_GT(alpha_at(bonus(0, 11), 15, 4.5), 200);  // the stalk
}

TEST(ItemPaint, MelonBiteIsClearedFromTheTop) {
    const QImage whole = bonus(1, 0);
    EXPECT_GT(alpha_at(whole, 14, 8), 250);
    const QImage eaten = bonus(1, 11);
    // At frame 11 the centre line is cleared from the top down past y 22.9. The green-dominant
    // rind at 24.4 stays.
    EXPECT_EQ(alpha_at(eaten, 14, 8), 0);
    EXPECT_EQ(alpha_at(eaten, 14, 22.9), 0);    // the bite reaches y 23.3 on the centre line
    EXPECT_GT(alpha_at(eaten, 14, 24.4), 250);  // the bottom of the rind remains
    const QRgb rind = sample(eaten, kScale, 14, 24.4);
    EXPECT_GT(qGreen(rind), qRed(rind));
}

TEST(ItemPaint, AppleBitesCloseInAndTheCoreShowsFromFrame7) {
    const QImage six = bonus(2, 6), seven = bonus(2, 7), whole = bonus(2, 0);
    EXPECT_GT(alpha_at(whole, 8, 16), 250);
    // By frame 6 both side bites have cleared x 8 and x 20 at y 16. The middle is still red flesh,
    // and at frame 7 it turns to the pale core.
    EXPECT_EQ(alpha_at(six, 8, 16), 0);   // the left bite
    EXPECT_EQ(alpha_at(six, 20, 16), 0);  // the right bite
    const QRgb flesh = sample(six, kScale, 14, 16), core = sample(seven, kScale, 14, 16);
    EXPECT_GT(qRed(flesh), qGreen(flesh) + 80);
    EXPECT_GT(qGreen(core), 180);
    EXPECT_GT(qRed(core), 180);
    const QImage eleven = bonus(2, 11);
    // The leaf and stalk survive every frame checked.
    for (const QImage* image : {&whole, &six, &seven, &eleven}) {
        EXPECT_GT(alpha_at(*image, 19.5, 3.5), 200);  // the leaf
        EXPECT_GT(alpha_at(*image, 15, 4.5), 200);    // the stalk
    }
}

TEST(ItemPaint, BerryShrinksAboutTheCellCentre) {
    const QRectF whole = opaque_bounds(bonus(3, 0), kScale);
    const QRectF half = opaque_bounds(bonus(3, 7), kScale);
    // An edge e is halved toward 14 as 14 + (e - 14) x 0.5. For example, the calyx top at 1
    // becomes 7.5 at frame 7.
    const auto halved = [](double edge) { return 14 + (edge - 14) * 0.5; };
    EXPECT_NEAR(half.left(), halved(whole.left()), 0.3);
    EXPECT_NEAR(half.right(), halved(whole.right()), 0.3);
    EXPECT_NEAR(half.top(), halved(whole.top()), 0.3);
    EXPECT_NEAR(half.bottom(), halved(whole.bottom()), 0.3);
    EXPECT_NEAR(whole.top(), 1, 0.3);  // the calyx
}
