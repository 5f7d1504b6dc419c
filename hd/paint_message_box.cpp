/*
 * Decides which message, if any, sits over the board's centre and draws it as a rounded dark
 * panel. During name entry a yellow name line with a bar cursor is added. The panel is placed only
 * from the board's origin and tile size.
 */
#include "hd/paint_message_box.h"

#include <QPainter>
#include <QPainterPath>

#include "hd/colour.h"
#include "hd/paint_helpers.h"

namespace {

constexpr double kHalfWidth = 190, kAboveCentre = 31, kHeight = 62, kNameEntryHeight = 99;
constexpr double kBoardHalfColumns = 10, kBoardHalfRows = 7.5;

// The board's centre, 10 tiles across and 7.5 down from its origin: at tile size 20 that is 200
// and 150 from it.
QPointF boardCentre(const HDMessageBox& box) {
    return {box.originX + kBoardHalfColumns * box.tileSize, box.originY + kBoardHalfRows * box.tileSize};
}

}  // namespace

QString hd_message_text(const HDMessageBox& box) {
    // With no flag set, even a non-empty transitionText shows nothing.
    if (!(box.ready || box.gameOver || box.nameEntry || box.paused || box.completed)) return {};
    if (box.nameEntry) return QStringLiteral("Congratulations!");
    if (box.paused) return QStringLiteral("Paused");
    return box.transitionText;
}

QRectF hd_message_rect(const HDMessageBox& box) {
    const QPointF centre = boardCentre(box);
    return {centre.x() - kHalfWidth, centre.y() - kAboveCentre, 2 * kHalfWidth,
            box.nameEntry ? kNameEntryHeight : kHeight};
}

void hd_paint_message_box(QPainter& painter, const HDMessageBox& box) {
    const QString message = hd_message_text(box);
    if (message.isEmpty()) return;
    const QPointF centre = boardCentre(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath frame;
    frame.addRoundedRect(hd_message_rect(box), 8, 8);
    hd_paint::fillShape(painter, frame, QColor::fromRgbF(0, 0, 0, 0.88f));
    hd_paint::menuText(painter, message, centre.x(), centre.y(), 27, Qt::white);
    if (box.nameEntry)
        hd_paint::menuText(painter, box.playerName + QStringLiteral(" \u258F"), centre.x(), centre.y() + 40,
                           20, hd_colour::rgb(1.0, 0.9, 0.15));
    painter.restore();
}
