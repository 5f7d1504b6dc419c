// The menu screens: the title menu, the Hall Of Fame and the help pages, each
// over a black background with the footer and the music name.
#include "hd/paint_menu.h"

#include <QPainter>
#include <array>

#include "hd/colour.h"
#include "hd/paint_helpers.h"
#include "hd/paint_menu_rules.h"

using hd_colour::rgb;

namespace {

using namespace hd_screen;

// The x on which every centred title, label and button is placed, in picture units.
constexpr double kCentreX = 320;

QColor footerRed() {
    return rgb(1.0, 0.12, 0.12);
}

QColor hoverRed() {
    // The hover colour's components come from hd_menu's constants.
    return rgb(hd_menu::kHoverRed, hd_menu::kHoverGreen, hd_menu::kHoverBlue);
}

void drawTitleMenu(QPainter& painter, const HDMenuScene& scene) {
    static const std::array<QString, 6> kLabels = {
        QStringLiteral("Play The Game"),       QStringLiteral("Hall Of Fame"),
        QStringLiteral("Set Preferences"),     QStringLiteral("Level Editor"),
        QStringLiteral("About Mazzle Dorudo"), QStringLiteral("Quit")};
    hd_paint::menuText(painter, QStringLiteral("Mazzle Dorudo"), kCentreX, 39, 46, Qt::white);
    hd_paint::menuText(painter, QStringLiteral("A maze, four chasers and a hungry ball"), kCentreX, 85, 20,
                       Qt::white);
    hd_paint::menuText(painter, QStringLiteral("Eat every dot, dodge the ghosts, take the fruit"), kCentreX,
                       112, 16, Qt::white);
    // Six buttons at y 215, 253 and so on up to 405, each size 25, each tested separately against
    // the pointer.
    for (size_t i = 0; i < kLabels.size(); ++i)
        hd_menu_button(painter, kLabels[i], 215 + 38.0 * static_cast<double>(i), 25, scene.pointer);
}

struct HallColumn {
    const char* heading;
    double edge;
};
// Each edge is a column's left x, since caption places a text's top left corner at (x, y).
constexpr std::array<HallColumn, 5> kHallColumns = {
    {{"Name", 40}, {"Score", 225}, {"Levels", 300}, {"Mode", 380}, {"Date", 480}}};

void drawHallOfFame(QPainter& painter, const HDMenuScene& scene) {
    static const std::array<QString, 5> kLabels = {
        QStringLiteral("Zap Scores"), QStringLiteral("Play The Game"), QStringLiteral("Main Menu"),
        QStringLiteral("Level Editor"), QStringLiteral("Quit")};
    hd_paint::menuText(painter, QStringLiteral("Hall Of Fame"), kCentreX, 38, 28, Qt::white);
    for (const HallColumn& column : kHallColumns)
        hd_paint::caption(painter, QString::fromLatin1(column.heading), column.edge, 65, 13);
    double y = 90;
    // One row per record, in the scene's order, starting at y 90 and stepping 24. Each record's
    // cells are drawn in the same order as kHallColumns.
    for (const HDHighScore& record : scene.records) {
        const std::array<QString, 5> cells = {record.name, QString::number(record.score),
                                              QString::number(record.levels), hd_menu::modeWord(record.mode),
                                              hd_menu::hallOfFameDate(record.date)};
        for (size_t c = 0; c < cells.size(); ++c)
            hd_paint::caption(painter, cells[c], kHallColumns[c].edge, y, 12);
        y += 24;
    }
    // Five smaller buttons at y 341 to 425, step 21, size 15.
    for (size_t i = 0; i < kLabels.size(); ++i)
        hd_menu_button(painter, kLabels[i], 341 + 21.0 * static_cast<double>(i), 15, scene.pointer);
}

void drawHelpPage(QPainter& painter, const HDMenuScene& scene) {
    struct HelpLabel {
        const char* text;
        double centreX;
    };
    static constexpr std::array<HelpLabel, 3> kLabels = {{{"Prev", 258}, {"Main Menu", 320}, {"Next", 380}}};
    const int page = hd_menu::helpPageShown(scene.page, static_cast<int>(scene.helpPages.size()));
    hd_paint::menuText(painter, hd_menu::helpTitle(scene.helpTitles, page), kCentreX, 40, 26, Qt::white);
    // A page index not below the page count gives an empty text, as happens when there are no
    // pages.
    const QString text = page < scene.helpPages.size() ? scene.helpPages[page] : QString();
    // The help text's box has its top left corner at (40, 75).
    hd_draw_help_text(painter, text, 40, 75);
    for (const HelpLabel& label : kLabels) {
        // The help buttons at y 426 are hit-tested by their centre x only, through helpBoxHovered.
        const bool hovered = hd_menu::helpBoxHovered(scene.pointer, label.centreX);
        hd_paint::menuText(painter, QString::fromLatin1(label.text), label.centreX, 426, 12,
                           hovered ? hoverRed() : QColor(Qt::white));
    }
}

}  // namespace

void hd_menu_button(QPainter& painter, const QString& text, double y, double size, QPointF pointer) {
    // The width is measured in the same menu font and size the label is drawn with, so the hover
    // test covers the drawn text.
    const double width = hd_paint::measured(painter, hd_paint::menuFont(painter, size), text).x();
    const bool hovered = hd_menu::labelHovered(pointer, kCentreX, y, width, size);
    hd_paint::menuText(painter, text, kCentreX, y, size, hovered ? hoverRed() : QColor(Qt::white));
}

void hd_paint_music(QPainter& painter, const QString& music, double y) {
    // Centred 7 units below y; for the footer's y of 460 that is 467.
    hd_paint::menuText(painter, music, kCentreX, y + 7, 10, footerRed());
}

void hd_draw_menu(QPainter& painter, const QRectF& bounds, const HDMenuScene& scene) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Maps the picture's fixed coordinate space onto bounds. For example, bounds twice the picture
    // size make every unit two pixels.
    painter.translate(bounds.topLeft());
    painter.scale(bounds.width() / MazzleHDRenderer::kPictureWidth,
                  bounds.height() / MazzleHDRenderer::kPictureHeight);
    // The black background covers the whole picture before any screen is drawn, so the default
    // case still shows a clean screen.
    painter.fillRect(QRectF(0, 0, MazzleHDRenderer::kPictureWidth, MazzleHDRenderer::kPictureHeight),
                     Qt::black);
    switch (scene.screen) {
        case kTitleMenu:
            drawTitleMenu(painter, scene);
            break;
        case kHallOfFame:
            drawHallOfFame(painter, scene);
            break;
        case kHelpPages:
            drawHelpPage(painter, scene);
            break;
        default:
            break;  // background, footer and music only
    }
    // The footer line and the music name are drawn on every screen, including the default one.
    hd_paint::menuText(painter, QStringLiteral("Press space to show the menu bar."), kCentreX, 450, 11,
                       footerRed());
    hd_paint_music(painter, scene.music, 460);
    // Undoes the transform and both render hints.
    painter.restore();
}
