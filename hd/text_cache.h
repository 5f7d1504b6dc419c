// Text laid out once and drawn many times. Shaping a line costs more than
// drawing it, and the menus, the status line and the pop-up labels show the
// same few texts frame after frame; each is laid out on first use and kept,
// keyed by the text, the face, the size and the device (its resolution and
// pixel scale), in a bounded table that drops the least recently used line.
#pragma once

#include <QColor>
#include <QPen>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace hd_text {

enum class Face { kMenu, kCaption };

struct Line {
    QTextLayout layout;  // one unwrapped line, its top at y 0
    double width = 0;    // the advance width, as the font's metrics give it
    double height = 0;   // the font's line height
    double ascent = 0;   // the font's ascent
};

// The text in the face at `size` drawing units, laid out for the painter's device.
const Line& line(const QPainter& painter, Face face, double size, const QString& text);
// Draws the line with its baseline starting at (x, baseline), in `colour`.
void draw(QPainter& painter, const Line& line, double x, double baseline, const QColor& colour);
// A pen of the colour, made once: a new QPen allocates.
const QPen& pen(const QColor& colour);

// How many lines the table keeps, and how many it holds now (for the tests).
inline constexpr int kCapacity = 96;
int cachedLines();
// Layouts made so far, for the tests and benchmarks that check a frame makes none.
uint64_t layoutsMade();

}  // namespace hd_text
