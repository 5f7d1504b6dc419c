// The message box over the middle of the board: the game's ready, game-over
// and level-completed texts, "Paused", and the Hall Of Fame name entry.
#pragma once

#include <QRectF>
#include <QString>

class QPainter;

struct HDMessageBox {
    bool ready = false, gameOver = false, nameEntry = false, paused = false, completed = false;
    QString transitionText;  // the game's own message
    QString playerName;      // the name being typed
    double originX = 0, originY = 0, tileSize = 0;
};

// The message shown ("Congratulations!" in name entry, then "Paused", then
// the game's text), empty when no box is due.
QString hd_message_text(const HDMessageBox& box);
// The box's rectangle in 640 x 480 units: 380 wide, its top 31 above the
// board's centre, 62 tall (99 with the name line).
QRectF hd_message_rect(const HDMessageBox& box);
// Draws the box and its texts when one is due, else nothing.
void hd_paint_message_box(QPainter& painter, const HDMessageBox& box);
