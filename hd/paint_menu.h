// The menu screens (title menu, Hall Of Fame, help pages) with their footer,
// drawn in 640 x 480 units from a snapshot of the renderer's model, so the
// screens can be drawn and checked from any input.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

#include "hd/mazzle_hd_renderer.h"

class QPainter;

struct HDMenuScene {
    int32_t screen = 0;  // 1 title menu, 3 Hall Of Fame, 5 help pages; others: background only
    int32_t page = 0;
    QStringList helpPages;
    QStringList helpTitles;
    std::span<const HDHighScore> records;
    QString music;
    QPointF pointer;  // 640 x 480 units
};

// The whole screen, 640 x 480 scaled onto `bounds`.
void hd_draw_menu(QPainter& painter, const QRectF& bounds, const HDMenuScene& scene);
// A label centred on (320, y), in the hover colour when the pointer is over it.
void hd_menu_button(QPainter& painter, const QString& text, double y, double size, QPointF pointer);
// The music name (empty when none) centred on (320, y + 7), size 10, red.
void hd_paint_music(QPainter& painter, const QString& music, double y);

// Help text layout: centred lines 560 wide, line spacing 2. Its height at
// `size`, and the text fitted to the 560 x 328 box and drawn from (x, y).
double hd_help_text_height(const QPainter& painter, const QString& text, double size);
// The laid-out page is kept (key: the text, the box and the device's
// resolution and pixel scale), so an unchanged page is not laid out again.
void hd_draw_help_text(QPainter& painter, const QString& text, double x, double y);
// How many times a help page has been laid out at its fitted size, for the
// tests and benchmarks that check a frame does no layout.
uint64_t hd_help_pages_laid_out();
