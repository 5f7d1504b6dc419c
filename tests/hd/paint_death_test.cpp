/*
 * Tests the player's death animation, the eyes drawn over it by code, and the message box over the
 * board. Numeric rules come first: openDeathHoles, deathHole and sequenceEyes. Painted cells at
 * scale 8 are then compared for greying, hole growth and frame clamping. The message box text and
 * rectangle rules are checked as values. The renderer's paintTransition is then rastered at 640 x
 * 480 to find the box and its text by colour.
 */
#include <QPainter>
#include <algorithm>

#include "hd/paint_art.h"
#include "hd/paint_message_box.h"
#include "tests/hd/hd_paint_support.h"
#include "tests/hd/hd_test_support.h"

namespace {

constexpr double kScale = 8;

// A death frame d painted into its own enlarged cell.
QImage death(int d) {
    return paint_cell([&](QPainter& p) { hd_paint_death_frame(p, d); }, kScale);
}

// The sequence eyes for code e alone, with no ball under them.
QImage eyes(int e) {
    return paint_cell([&](QPainter& p) { hd_paint_sequence_eyes(p, e); }, kScale);
}

// Pixels inside the ball's outline (radius 12 of its centre) that are clear.
int clear_pixels_in_ball(const QImage& image) {
    // Each pixel centre is turned into cell units and measured from (14, 14). For example, pixel
    // (112, 112) becomes (14.0625, 14.0625), which is inside, while anything 12 or more units away
    // is skipped. Only fully transparent pixels count.
    int clear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double ux = (x + 0.5) / kScale - 14, uy = (y + 0.5) / kScale - 14;
            if (ux * ux + uy * uy < 144 && qAlpha(image.pixel(x, y)) == 0) ++clear;
        }
    return clear;
}

}  // namespace

// No holes up to d = 7, then 8 at d = 8, 30 at d = 11 and all 49 of the 7 x 7 grid from d = 15 on.
// Negative d counts as 0.
TEST(DeathRules, HolesOpenInTheirOrderAndStopGrowingAt24) {
    const std::pair<int, int> open[] = {{-5, 0},  {0, 0},   {7, 0},   {8, 8},
                                        {11, 30}, {15, 49}, {24, 49}, {30, 49}};
    for (const auto& [d, count] : open) EXPECT_EQ(hd_art::openDeathHoles(d), count) << d;
    double smallest = 100;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            // Equal centres and radii at d = 24 and d = 30 show the holes stop changing at 24.
            const hd_art::DeathHole last = hd_art::deathHole(24, i, j), past = hd_art::deathHole(30, i, j);
            EXPECT_EQ(last.centre, past.centre);
            EXPECT_EQ(last.radius, past.radius);
            smallest = std::min(smallest, last.radius);
            // The first holes are those whose h mod 17 is 0, 1 or 2.
            const int h = 71 * i + 137 * j + 19;
            // At d = 8 a hole is open exactly when h mod 17 is at most 2. For example, i = j = 0
            // gives h = 19 and 19 mod 17 = 2, so hole (0, 0) is open.
            EXPECT_EQ(hd_art::deathHole(8, i, j).radius > 0, h % 17 <= 2) << i << "," << j;
        }
    // The expected smallest final radius is 5.8 - 2.7 x 16/17 = 5.8 - 2.5412 = 3.2588. Here 16 is
    // the largest remainder mod 17.
    EXPECT_NEAR(smallest, 5.8 - 2.7 * 16 / 17, 1e-9);  // 3.2588...
    // For i = j = 0, h = 19 gives 19 mod 5 = 4 and (19 / 5) mod 5 = 3. The centre is therefore
    // (1.4, 1.05), already at d = 4 before any hole opens.
    EXPECT_EQ(hd_art::deathHole(4, 0, 0).centre, QPointF(0.35 * (19 % 5), 0.35 * ((19 / 5) % 5)));
}

TEST(DeathPaint, BallGreysThenDissolves) {
    // The blue channel at the lit point: 0.1 live, 0.98 grey.
    const auto blue = [](int d) { return qBlue(sample(death(d), kScale, 9, 8)); };
    // Blue stays under 60 on the live ball and exceeds 200 once grey. Frame 3 sits within 25 of
    // the midpoint, and frames 6 and 7 match, so greying ends at 6.
    EXPECT_LT(blue(0), 60);
    EXPECT_NEAR(blue(3), (blue(0) + blue(6)) / 2.0, 25);
    EXPECT_GT(blue(6), 200);
    EXPECT_EQ(blue(6), blue(7));
    // No frame before 8 clears any pixel inside the outline. From 8 the holes open, and more is
    // clear at 11 than at 8.
    for (int d : {0, 3, 6, 7}) EXPECT_EQ(clear_pixels_in_ball(death(d)), 0) << d;
    const int at8 = clear_pixels_in_ball(death(8)), at11 = clear_pixels_in_ball(death(11));
    EXPECT_GT(at8, 0);
    EXPECT_GT(at11, at8);
    // Fully dissolved at 24; 30 draws the same.
    EXPECT_EQ(death(30), death(24));
    // Negative frames draw like frame 0.
    EXPECT_EQ(death(-4), death(0));
    // The disc of radius 12 holds 144 x pi x 8 x 8, about 28,950 pixels. More than 90 percent of
    // them, about 26,060, must be clear at d = 24.
    EXPECT_GT(clear_pixels_in_ball(death(24)), 0.9 * 144 * 3.14159 * kScale * kScale);
}

TEST(DeathRules, EyeCodeTable) {
    using hd_art::Lid;
    struct Row {
        int code;
        bool drawn;
        double opacity;
        QPointF look;
        bool pupils;
        Lid lid;
        bool grey;
        std::array<int, 2> colours;
    };
    // Code -1 is not drawn. Codes 15 and 17 fade to 0.5 and 1/6 opacity. Codes 19 and 21 get a
    // half lid; 20 and 22 shut the lid and hide the pupils, and the lid is grey for 21 and 22.
    // Code 23 hides the pupils with no lid. Codes 25, 26 and 28 give the two pupils colour
    // indices. Codes 31, 32, 34 and 37 look left, right, up and down by 1.5.
    const Row rows[] = {
        {-1, false, 1, {}, true, Lid::kNone, false, {-1, -1}},
        {0, true, 1, {}, true, Lid::kNone, false, {-1, -1}},
        {12, true, 1, {}, true, Lid::kNone, false, {-1, -1}},
        {15, true, 0.5, {}, true, Lid::kNone, false, {-1, -1}},
        {17, true, 1 / 6.0, {}, true, Lid::kNone, false, {-1, -1}},
        {18, true, 1, {}, true, Lid::kNone, false, {-1, -1}},
        {19, true, 1, {}, true, Lid::kHalf, false, {-1, -1}},
        {20, true, 1, {}, false, Lid::kClosed, false, {-1, -1}},
        {21, true, 1, {}, true, Lid::kHalf, true, {-1, -1}},
        {22, true, 1, {}, false, Lid::kClosed, true, {-1, -1}},
        {23, true, 1, {}, false, Lid::kNone, false, {-1, -1}},
        {24, true, 1, {}, true, Lid::kNone, false, {-1, -1}},
        {25, true, 1, {}, true, Lid::kNone, false, {0, 1}},
        {26, true, 1, {}, true, Lid::kNone, false, {1, 2}},
        {28, true, 1, {}, true, Lid::kNone, false, {3, 0}},
        {29, true, 1, {}, true, Lid::kNone, false, {-1, -1}},
        {31, true, 1, {-1.5, 0}, true, Lid::kNone, false, {-1, -1}},
        {32, true, 1, {1.5, 0}, true, Lid::kNone, false, {-1, -1}},
        {34, true, 1, {0, -1.5}, true, Lid::kNone, false, {-1, -1}},
        {37, true, 1, {0, 1.5}, true, Lid::kNone, false, {-1, -1}},
        {38, true, 1, {}, true, Lid::kNone, false, {-1, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const hd_art::SequenceEyes e = hd_art::sequenceEyes(row.code);
        EXPECT_EQ(e.drawn, row.drawn);
        if (!row.drawn) continue;
        EXPECT_DOUBLE_EQ(e.opacity, row.opacity);
        EXPECT_EQ(e.look, row.look);
        EXPECT_EQ(e.pupils, row.pupils);
        EXPECT_EQ(e.lid, row.lid);
        // greyLid is only compared when a lid is drawn.
        if (row.lid != Lid::kNone) {
            EXPECT_EQ(e.greyLid, row.grey);
        }
        EXPECT_EQ(e.pupilColour, row.colours);
    }
}

TEST(DeathPaint, EyesByCode) {
    // Pupil centres: (10, 9.5) and (20, 9.5); above them the lids' area.
    EXPECT_TRUE(all_transparent(eyes(-1)));
    // Code 15 at opacity 0.5 gives about 128 of 255 alpha on the eye area. Code 18 is fully
    // opaque.
    EXPECT_NEAR(qAlpha(sample(eyes(15), kScale, 7, 4)), 128, 6);
    EXPECT_EQ(qAlpha(sample(eyes(18), kScale, 7, 4)), 255);
    const QImage halfGrey = eyes(21);
    const QRgb lid = sample(halfGrey, kScale, 9, 4), pupil = sample(halfGrey, kScale, 10, 11);
    // The half lid of code 21 is light grey, with red and blue within 25 of each other. The pupil
    // under it at y 11 still shows dark.
    EXPECT_LT(std::abs(qRed(lid) - qBlue(lid)), 25);  // grey, not the yellow live lid
    EXPECT_GT(qGray(lid), 120);
    EXPECT_LT(qGray(pupil), 40);  // the pupil still shows below the lid
    const QRgb liveLid = sample(eyes(19), kScale, 9, 4);
    // Code 19's live half lid is yellowish: red exceeds blue by more than 80.
    EXPECT_GT(qRed(liveLid), qBlue(liveLid) + 80);
    // Codes 22, 20 and 23 hide the pupils, so the pupil centre is lighter than grey 60.
    for (int code : {22, 20, 23}) {
        const QImage shut = eyes(code);
        EXPECT_GT(qGray(sample(shut, kScale, 10, 11)), 60) << code;  // no pupil
    }
    const auto pupil_colour = [](int code, double x) { return sample(eyes(code), kScale, x, 10.5); };
    const struct {
        int code;
        QRgb left, right;
    } coloured[] = {{25, qRgb(38, 255, 13), qRgb(255, 13, 26)},
                    {26, qRgb(255, 13, 26), qRgb(179, 13, 255)},
                    {28, qRgb(255, 242, 13), qRgb(38, 255, 13)}};
    // The rows agree on each index: 0 is (38, 255, 13), 1 is (255, 13, 26), 2 is (179, 13, 255)
    // and 3 is (255, 242, 13). Each channel may differ by up to 12.
    for (const auto& row : coloured) {
        SCOPED_TRACE(row.code);
        for (const auto& [x, expected] : {std::pair{10.0, row.left}, std::pair{20.0, row.right}}) {
            const QRgb got = pupil_colour(row.code, x);
            EXPECT_NEAR(qRed(got), qRed(expected), 12);
            EXPECT_NEAR(qGreen(got), qGreen(expected), 12);
            EXPECT_NEAR(qBlue(got), qBlue(expected), 12);
        }
    }
}

TEST(MessageBox, TextRules) {
    struct Row {
        HDMessageBox box;
        const char* text;
    };
    HDMessageBox none;
    none.transitionText = "Get ready!";
    HDMessageBox ready = none, paused = none, entry = none, emptyReady;
    ready.ready = true;
    paused.ready = paused.paused = true;
    entry.nameEntry = entry.paused = true;
    emptyReady.ready = true;
    // With no flag the text is empty, and ready shows transitionText. Paused wins over ready, and
    // nameEntry wins over paused. Ready with an empty transition text still shows nothing.
    const Row rows[] = {
        {none, ""}, {ready, "Get ready!"}, {paused, "Paused"}, {entry, "Congratulations!"}, {emptyReady, ""}};
    for (const Row& row : rows) EXPECT_EQ(hd_message_text(row.box), row.text);
    entry.originX = 40;
    entry.originY = 30;
    entry.tileSize = 28;
    // Both rows fit a box 380 wide, centred on origin plus (10, 7.5) tiles, with its top 31 above
    // that centre. Tile 28 gives a centre of (320, 240), left 130 and top 209; name entry is 99
    // tall. Tile 20 with origin 0 gives (200, 150), left 10 and top 119, at the usual height of
    // 62.
    EXPECT_EQ(hd_message_rect(entry), QRectF(130, 209, 380, 99));
    ready.tileSize = 20;
    EXPECT_EQ(hd_message_rect(ready), QRectF(10, 119, 380, 62));
}

class MessageBoxPaintTest : public HdFrameTest {
  protected:
    QImage overlay() {
        // The overlay is rastered at scale 1, so image pixels are board coordinates.
        return paint_raster(1, 640, 480, [&](QPainter& p) { renderer_->paintTransition(p); });
    }
};

TEST_F(MessageBoxPaintTest, BoxOverTheBoardCentre) {
    struct Row {
        const char* preset;
        double height;
    };
    for (const Row& row : {Row{"ready", 62}, Row{"paused", 62}, Row{"game-over", 62}, Row{"completed", 62},
                           Row{"name-entry", 99}}) {
        SCOPED_TRACE(row.preset);
        show(kit_hd_preset(row.preset));
        const QImage image = overlay();
        // The opaque_bounds call here passes a third argument of 100, unlike the cell checks
        // elsewhere in this file.
        const QRectF box = opaque_bounds(image, 1, 100);
        // Board centre (40 + 280, 30 + 210) = (320, 240).
        EXPECT_NEAR(box.top(), 209, 1);
        EXPECT_NEAR(box.height(), row.height, 1);
        EXPECT_NEAR(box.left(), 130, 1);
        EXPECT_NEAR(box.width(), 380, 1);
        // An alpha of 224 is 0.88 x 255, so the box is translucent black.
        EXPECT_NEAR(qAlpha(image.pixel(140, 220)), 224, 2);  // black at 0.88
        // The message: white text around the centre line.
        int white = 0;
        // More than 50 white pixels in the band y 225 to 255 across the box show that the message
        // text was drawn.
        for (int x = 140; x < 500; ++x)
            for (int y = 225; y < 255; ++y) white += qGray(image.pixel(x, y)) > 200;
        EXPECT_GT(white, 50);
    }
    // The name line: yellow text ending in the cursor, centred 40 below.
    show(kit_hd_preset("name-entry"));
    const QImage image = overlay();
    QRect yellow;
    for (int y = 262; y < 300; ++y)
        for (int x = 130; x < 510; ++x) {
            const QRgb c = image.pixel(x, y);
            // Every yellow pixel in the name line's band is joined into one bounding rectangle.
            if (qRed(c) > 180 && qGreen(c) > 150 && qBlue(c) < 80) yellow |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(yellow.isNull());
    // The measured line is centred; the cursor's glyph is mostly empty on its
    // right, so the ink sits a little left of the centre.
    EXPECT_LT(yellow.left(), 300);
    EXPECT_GT(yellow.right(), 325);
    // The ink is centred near x 320 and y 280, which is 40 below the board centre.
    EXPECT_NEAR(yellow.center().x(), 320, 12);
    EXPECT_NEAR(yellow.center().y(), 280, 5);
}

TEST_F(MessageBoxPaintTest, NoBoxWithoutAMessage) {
    show(kit_hd_preset("gameplay"));
    EXPECT_TRUE(all_transparent(overlay()));
    // Ready with an empty readyText keeps the renderer ready but draws no box, matching the
    // emptyReady text rule.
    KitHdFrame frame = kit_hd_preset("ready");
    frame.readyText.clear();
    show(frame);
    ASSERT_TRUE(renderer_->ready());
    EXPECT_TRUE(all_transparent(overlay()));
}
