/*
 * Tests the menu screens. The pure rules in hd_menu come first: label and help-box hover, help
 * page and title choice, help font fitting, paragraph splitting, mode words and hall-of-fame
 * dates. Whole 640 x 480 pictures are then drawn by hd_draw_menu or the renderer's
 * drawMenuInBounds. Texts are located by scanning bands of rows with the matching helper and a
 * colour test. The last test reads layout counters to show that text for an unchanged screen is
 * laid out only once.
 */
#include "hd/paint_menu.h"

#include <QPainter>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "hd/paint_menu_rules.h"
#include "hd/text_cache.h"
#include "tests/hd/hd_paint_support.h"
#include "tests/hd/hd_test_support.h"

namespace {

QImage menu_picture(const HDMenuScene& scene) {
    return paint_raster(1, 640, 480, [&](QPainter& p) { hd_draw_menu(p, QRectF(0, 0, 640, 480), scene); });
}

// The hovered label's red, and also the footer's red.
bool is_hover_red(QRgb c) {
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
}

// The red test keeps red text counted as bright even when its grey value is low.
bool is_bright(QRgb c) {
    return qGray(c) > 100 || qRed(c) > 100;
}

// Bounds of the pixels matching `test` inside the band of rows [top, bottom).
QRect matching(const QImage& image, int top, int bottom, bool (*test)(QRgb)) {
    // The box starts null and grows by one-pixel rectangles, so a null result means no pixel in
    // the band matched.
    QRect box;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

class MenuPaintTest : public HdFrameTest {
  protected:
    QImage renderer_picture() {
        return paint_raster(1, 640, 480,
                            [&](QPainter& p) { renderer_->drawMenuInBounds(p, QRectF(0, 0, 640, 480)); });
    }
};

}  // namespace

// All edges are exclusive. For a centre of (320, 215) and width 100, x must lie strictly between
// 270 and 370 and y strictly between 200 and 230.
TEST(MenuRules, LabelHoverIsStrictlyInsideItsBox) {
    struct Row {
        QPointF pointer;
        bool hovered;
    };
    // A label 100 wide at y 215, size 25: the band is 15 either side of y.
    const Row rows[] = {{{320, 230}, false}, {{320, 229}, true},   {{320, 200}, false},
                        {{320, 201}, true},  {{370, 215}, false},  {{369.5, 215}, true},
                        {{270, 215}, false}, {{270.5, 215}, true}, {{320, 234}, false}};
    for (const Row& row : rows)
        EXPECT_EQ(hd_menu::labelHovered(row.pointer, 320, 215, 100, 25), row.hovered)
            << row.pointer.x() << "," << row.pointer.y();
    // y 234 lies 19 from both 215 and 253.
    EXPECT_FALSE(hd_menu::labelHovered({320, 234}, 320, 253, 100, 25));
}

// The box is fixed around the given centre x: 258 gives x strictly between 230 and 286, and y
// strictly between 414 and 438.
TEST(MenuRules, HelpBoxesHaveFixedEdges) {
    struct Row {
        QPointF pointer;
        double centre;
        bool hovered;
    };
    const Row rows[] = {{{258, 426}, 258, true},   {{285.9, 426}, 258, true}, {{286, 426}, 258, false},
                        {{230.1, 426}, 258, true}, {{230, 426}, 258, false},  {{320, 437.9}, 320, true},
                        {{320, 438}, 320, false},  {{380, 414}, 380, false},  {{380, 414.1}, 380, true}};
    for (const Row& row : rows)
        EXPECT_EQ(hd_menu::helpBoxHovered(row.pointer, row.centre), row.hovered)
            << row.pointer.x() << "," << row.pointer.y();
}

TEST(MenuRules, PageIsLimitedToThePagesThereAreAndTitlesFallBack) {
    // The page is clamped into 0 to count - 1: 40 of 15 shows 14, and -1 shows 0. With no pages it
    // is always 0. A title index past the list falls back to the fixed title.
    const int rows[][3] = {{40, 15, 14}, {-1, 15, 0}, {14, 15, 14}, {3, 0, 0}, {0, 1, 0}, {-7, 0, 0}};
    for (const auto& row : rows) EXPECT_EQ(hd_menu::helpPageShown(row[0], row[1]), row[2]) << row[0];
    const QStringList titles = {"One", "Two"};
    EXPECT_EQ(hd_menu::helpTitle(titles, 1), "Two");
    EXPECT_EQ(hd_menu::helpTitle(titles, 2), "About Mazzle Dorudo");
    EXPECT_EQ(hd_menu::helpTitle({}, 0), "About Mazzle Dorudo");
}

TEST(MenuRules, FittingTriesSizesFromFourteenDownToNine) {
    struct Row {
        std::function<double(double)> height;
        double size;
        std::vector<double> tried;
    };
    // Sizes step down by 0.5 from 14 to 9. The first size whose height is at most 328 is used, so
    // 328 fits at once and 329 does not. If none fits, all eleven are tried and 9 is used.
    const std::vector<double> all = {14, 13.5, 13, 12.5, 12, 11.5, 11, 10.5, 10, 9.5, 9};
    const Row rows[] = {
        {[](double) { return 328.0; }, 14, {14}},
        {[](double s) { return s == 14 ? 329.0 : 300.0; }, 13.5, {14, 13.5}},
        {[](double s) { return s * 25; }, 13, {14, 13.5, 13}},  // 325 at 13
        {[](double) { return 5000.0; }, 9, all},                // never fits: drawn at 9
    };
    for (const Row& row : rows) {
        std::vector<double> tried;
        const double size = hd_menu::fittedHelpSize([&](double s) {
            tried.push_back(s);
            return row.height(s);
        });
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(tried, row.tried);
    }
}

TEST(MenuRules, ParagraphsBreakAtEveryLineEnding) {
    // "\r\n" counts as one break, while a lone "\r" or "\n" each counts as one. So "\n\r" is two
    // breaks and leaves an empty paragraph between them.
    EXPECT_EQ(hd_menu::paragraphs("a\r\nb\rc\nd"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(hd_menu::paragraphs("a\r\n\r\nb"), QStringList({"a", "", "b"}));
    EXPECT_EQ(hd_menu::paragraphs("a\n\rb"), QStringList({"a", "", "b"}));
}

TEST(MenuRules, ModeWordsAndDates) {
    // Only mode 1 is "Linear"; every other value reads "Random".
    EXPECT_EQ(hd_menu::modeWord(0), "Random");
    EXPECT_EQ(hd_menu::modeWord(1), "Linear");
    EXPECT_EQ(hd_menu::modeWord(2), "Random");
    EXPECT_EQ(hd_menu::modeWord(-1), "Random");
    // Dates are seconds from 1 Jan 1904: 2,082,844,800 is the start of 1970. The largest 32-bit
    // value still gives a date, 06 Feb 2040.
    const std::pair<uint32_t, const char*> dates[] = {
        {0u, "01 Jan 1904"},
        {2'082'844'800u, "01 Jan 1970"},
        {2'082'844'800u + 1'709'596'860u, "05 Mar 2024"},  // one minute after midnight
        {2'082'844'800u + 1'709'683'199u, "05 Mar 2024"},  // the last second of the day
        {4'294'967'295u, "06 Feb 2040"},
    };
    for (const auto& [date, text] : dates) EXPECT_EQ(hd_menu::hallOfFameDate(date), text) << date;
}

// The instant is one minute past midnight UTC on 5 Mar 2024. Los Angeles local time would put it
// on 4 Mar, so the expected text shows the day is taken in UTC.
TEST(MenuRules, DateKeepsItsDayWestOfUtc) {
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/Los_Angeles");
    tzset();
    const QString text = hd_menu::hallOfFameDate(2'082'844'800u + 1'709'596'860u);
    // The old TZ is restored, or unset if there was none, and tzset runs again. This way later
    // tests do not run in the changed zone.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(text, "05 Mar 2024");
}

TEST_F(MenuPaintTest, TitleMenuCentresItsTextsAndHighlightsTheHoveredLabel) {
    show(kit_hd_title_menu());
    ASSERT_EQ(renderer_->screen(), 1);
    // y 234 is 19 from both labels at 215 and 253, outside each label's band of 15, so no red
    // appears above the footer.
    renderer_->setPointer(QPointF(320, 234));  // between two labels
    QImage image = renderer_picture();
    EXPECT_TRUE(matching(image, 0, 430, is_hover_red).isNull());
    const QRect title = matching(image, 10, 70, is_bright);
    EXPECT_NEAR(title.center().x(), 320, 2);
    EXPECT_NEAR(title.center().y(), 39, 6);
    EXPECT_GT(title.width(), 200);
    // The six labels: bright text around each of y = 215 + 38 i.
    for (int i = 0; i < 6; ++i) {
        const QRect label = matching(image, 215 + 38 * i - 15, 215 + 38 * i + 15, is_bright);
        EXPECT_NEAR(label.center().x(), 320, 2) << i;
        EXPECT_NEAR(label.center().y(), 215 + 38 * i, 5) << i;
    }
    // y 267 is 14 below 253, inside the Hall Of Fame label's band, so only that label turns red.
    renderer_->setPointer(QPointF(320, 253 + 14));  // within "Hall Of Fame"
    image = renderer_picture();
    const QRect red = matching(image, 0, 430, is_hover_red);
    ASSERT_FALSE(red.isNull());
    EXPECT_GT(red.top(), 253 - 15);
    EXPECT_LT(red.bottom(), 253 + 15);
    // The footer and the music name in red under everything else.
    const QRect footer = matching(image, 430, 480, is_hover_red);
    EXPECT_NEAR(footer.center().x(), 320, 3);
    EXPECT_GT(footer.top(), 438);
}

TEST_F(MenuPaintTest, ScreensWithoutContentShowOnlyBackgroundFooterAndMusic) {
    for (const char* preset : {"no-screen-yet", "game-ended"}) {
        SCOPED_TRACE(preset);
        KitHdFrame frame = kit_hd_preset(preset);
        // The music is switched on and named, so the music line should appear even on screens with
        // no content.
        frame.musicPlaying = 1;
        frame.songName = "Tune";
        show(frame);
        const QImage image = renderer_picture();
        EXPECT_TRUE(matching(image, 0, 435, is_bright).isNull());
        EXPECT_EQ(image.pixel(5, 5), qRgba(0, 0, 0, 255));
        const QRect footer = matching(image, 435, 480, is_bright);
        EXPECT_GT(footer.width(), 100);
        EXPECT_GT(footer.bottom(), 462);  // the music line below the footer
    }
}

TEST_F(MenuPaintTest, HallOfFameRowsOnlyWhenThereAreRecords) {
    show(kit_hd_hall_of_fame());
    ASSERT_EQ(renderer_->records().size(), 10u);
    // The scene carries only the renderer's ten records; the remaining fields are left empty.
    HDMenuScene scene{3, 0, {}, {}, renderer_->records(), {}, {}};
    QImage image = menu_picture(scene);
    const QRect rows = matching(image, 85, 330, is_bright);
    // The rows start at x 40 and run past 560, and nine row steps of 24 from y 90 bound their
    // bottom.
    EXPECT_NEAR(rows.left(), 40, 2);  // names from the Name column's edge
    EXPECT_GT(rows.right(), 560);     // dates from 480
    EXPECT_LT(rows.bottom(), 90 + 24 * 9 + 20);

    // With no records the row band is empty, but the column headings, the centred labels and the
    // title still draw.
    scene.records = {};
    image = menu_picture(scene);
    EXPECT_TRUE(matching(image, 85, 325, is_bright).isNull());
    const QRect headings = matching(image, 60, 85, is_bright);
    EXPECT_NEAR(headings.left(), 40, 2);
    const QRect labels = matching(image, 330, 435, is_bright);
    EXPECT_NEAR(labels.center().x(), 320, 3);
    EXPECT_GT(labels.height(), 21 * 4);
    const QRect heading = matching(image, 15, 60, is_bright);
    EXPECT_NEAR(heading.center().x(), 320, 2);
}

TEST_F(MenuPaintTest, HelpTextIsFittedIntoItsBox) {
    show(kit_hd_help_page(4));  // the kit's long page, past the last title
    const QString text = renderer_->helpPages().at(4);
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter measurer(&probe);
    // The same fitting rule is run against real text heights: the chosen size fits 328, and the
    // next half step up would not.
    const double size =
        hd_menu::fittedHelpSize([&](double s) { return hd_help_text_height(measurer, text, s); });
    EXPECT_LT(size, 14);
    EXPECT_LE(hd_help_text_height(measurer, text, size), 328);
    EXPECT_GT(hd_help_text_height(measurer, text, size + 0.5), 328);
    measurer.end();

    const QImage image = renderer_picture();
    const QRect title = matching(image, 15, 65, is_bright);
    EXPECT_NEAR(title.center().x(), 320, 2);
    const QRect body = matching(image, 65, 410, is_bright);
    // The drawn body stays inside x 40 to 600 and y 75 to 403, and is still over 250 tall.
    EXPECT_GE(body.left(), 40);
    EXPECT_LE(body.right(), 600);
    EXPECT_GE(body.top(), 75);
    EXPECT_LE(body.bottom(), 403);
    EXPECT_GT(body.height(), 250);  // shrunk to fill, not to a sliver

    // A short page keeps size 14 and its hovered label turns red.
    show(kit_hd_help_page(0));
    // The pointer at (380, 426) is inside the help box centred at 380, so that label is red.
    renderer_->setPointer(QPointF(380, 426));
    const QImage shortPage = renderer_picture();
    const QRect next = matching(shortPage, 414, 438, is_hover_red);
    ASSERT_FALSE(next.isNull());
    EXPECT_NEAR(next.center().x(), 380, 3);
}

// The menus' lines and the help page are laid out once and kept: a frame
// over an unchanged screen lays nothing out, whatever the pointer does, and a
// new text, size or device scale is laid out anew.
TEST_F(MenuPaintTest, AnUnchangedScreenLaysNoTextOutAgain) {
    // Draws the same menu at another device scale, which needs its own layouts.
    const auto at_scale = [&](double scale) {
        return paint_raster(scale, 640, 480,
                            [&](QPainter& p) { renderer_->drawMenuInBounds(p, QRectF(0, 0, 640, 480)); });
    };
    for (const char* preset : {"title-menu", "hall-of-fame", "help-long"}) {
        SCOPED_TRACE(preset);
        show(kit_hd_preset(preset));
        renderer_->setPointer(QPointF(-100, -100));
        const QImage first = renderer_picture();
        // Counters are read after the first picture. Hovering and unhovering must leave them
        // unchanged and give an identical image.
        const uint64_t lines = hd_text::layoutsMade(), pages = hd_help_pages_laid_out();
        renderer_->setPointer(QPointF(320, 253));  // a hovered label changes colour only
        renderer_picture();
        renderer_->setPointer(QPointF(-100, -100));
        const QImage again = renderer_picture();
        EXPECT_EQ(hd_text::layoutsMade(), lines);
        EXPECT_EQ(hd_help_pages_laid_out(), pages);
        EXPECT_EQ(again, first);
        at_scale(2);  // another device scale: its own layouts
        EXPECT_GT(hd_text::layoutsMade(), lines);
        if (std::string(preset) == "help-long") {
            // Only the long help preset lays its page out again at scale 2; the line count must
            // rise for every preset.
            EXPECT_EQ(hd_help_pages_laid_out(), pages + 1);
        }
        // However many layouts are made, the cache never holds more than kCapacity lines.
        EXPECT_LE(hd_text::cachedLines(), hd_text::kCapacity);
    }
    // Another help page is laid out again.
    show(kit_hd_help_page(0));
    const uint64_t pages = hd_help_pages_laid_out();
    renderer_picture();
    EXPECT_EQ(hd_help_pages_laid_out(), pages + 1);
}
