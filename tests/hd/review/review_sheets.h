// Sheets of the review tool: grids of cells, each drawn by the HD renderer
// and labelled, on a background that shows transparency.
#pragma once

#include <QImage>
#include <QString>

// The 81 editor tiles as the palette draws them (32-unit cells on a 2x display).
QImage editor_tile_sheet();
// The kit maze as the editor's canvas draws it (560 x 420 on a 2x display).
QImage editor_board_sheet();
// Frames 0 to 11 of the four bonus kinds, a row per kind.
QImage bonus_frame_sheet();
// Death frames 0 to 24, each with the eye code of its own number.
QImage death_frame_sheet();
