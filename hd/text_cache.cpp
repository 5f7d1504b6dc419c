/*
 * Menu and caption text is laid out once per text, face, size and device and kept in one
 * process-wide table of kCapacity entries. line() finds or makes a Line, and draw() paints it with
 * a pen from pen()'s small colour ring. A reference returned by line() holds only until a later
 * miss evicts that entry.
 */
#include "hd/text_cache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>
#include <array>
#include <cmath>
#include <memory>

#include "hd/paint_helpers.h"

namespace hd_text {

namespace {

struct Key {
    Face face = Face::kMenu;
    double size = 0;
    int dpi = 0;
    double deviceScale = 0;
    QString text;
    bool operator==(const Key&) const = default;
};

struct Entry {
    Key key;
    std::unique_ptr<Line> line;  // QTextLayout can neither be copied nor moved
    // The table clock's value at the last hit or fill; the smallest value is evicted first.
    uint64_t lastUse = 0;
};

struct Table {
    std::array<Entry, kCapacity> entries;
    int count = 0;
    uint64_t clock = 0;
    uint64_t made = 0;
};

// Kept for the whole run and never destroyed: fonts must not outlive the
// application's font database at exit.
Table& table() {
    static Table* const made = new Table();
    return *made;
}

QFont fontOf(const QPainter& painter, Face face, double size) {
    return face == Face::kMenu ? hd_paint::menuFont(painter, size) : hd_paint::captionFont(painter, size);
}

std::unique_ptr<Line> layOut(const QPainter& painter, Face face, double size, const QString& text) {
    const QFont font = fontOf(painter, face, size);
    auto made = std::make_unique<Line>();
    const QFontMetricsF metrics(font, painter.device());
    // Width, height and ascent come from metrics on the painter's device, matching the layout
    // built with the same device-bound font.
    made->width = metrics.horizontalAdvance(text);
    made->height = metrics.height();
    made->ascent = metrics.ascent();
    made->layout.setText(text);
    made->layout.setFont(QFont(font, painter.device()));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    made->layout.setTextOption(option);
    // Keeps the shaped glyphs after endLayout(), so drawing shapes nothing.
    made->layout.setCacheEnabled(true);
    made->layout.beginLayout();
    QTextLine line = made->layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    made->layout.endLayout();
    return made;
}

}  // namespace

const Line& line(const QPainter& painter, Face face, double size, const QString& text) {
    Table& t = table();
    const QPaintDevice* device = painter.device();
    const QTransform toDevice = painter.deviceTransform();
    const Key key{face, size, device != nullptr ? device->logicalDpiY() : 0,
                  std::hypot(toDevice.m11(), toDevice.m12()), QString()};
    for (int i = 0; i < t.count; ++i) {
        Entry& entry = t.entries[size_t(i)];
        if (entry.key.face == key.face && entry.key.size == key.size && entry.key.dpi == key.dpi &&
            entry.key.deviceScale == key.deviceScale && entry.key.text == text) {
            entry.lastUse = ++t.clock;
            return *entry.line;
        }
    }
    int slot = t.count;
    // When the table is full, a linear scan picks the entry with the smallest lastUse. Assigning
    // the new unique_ptr destroys the old Line, ending any reference to it.
    if (t.count == kCapacity) {
        slot = 0;
        for (int i = 1; i < t.count; ++i)
            if (t.entries[size_t(i)].lastUse < t.entries[size_t(slot)].lastUse) slot = i;
    } else {
        ++t.count;
    }
    Entry& entry = t.entries[size_t(slot)];
    entry.key = key;
    entry.key.text = text;
    entry.line = layOut(painter, face, size, text);
    entry.lastUse = ++t.clock;
    ++t.made;
    return *entry.line;
}

void draw(QPainter& painter, const Line& line, double x, double baseline, const QColor& colour) {
    // With no laid-out line there is nothing to draw, and lineAt(0) would have no line to give.
    if (line.layout.lineCount() == 0) return;
    painter.setPen(pen(colour));
    // The layout puts the baseline one line ascent below the position given.
    const double ascent = line.layout.lineAt(0).ascent();
    line.layout.draw(&painter, QPointF(x, baseline - ascent));
}

const QPen& pen(const QColor& colour) {
    struct Pens {
        std::array<QPen, 8> pens;
        std::array<QRgb, 8> colours{};
        std::array<bool, 8> made{};
        size_t next = 0;
    };
    static Pens* const pens = new Pens();
    const QRgb rgba = colour.rgba();
    for (size_t i = 0; i < pens->pens.size(); ++i)
        if (pens->made[i] && pens->colours[i] == rgba && pens->pens[i].color() == colour)
            return pens->pens[i];
    const size_t i = pens->next;
    // The ninth new colour overwrites the oldest slot, so a returned pen reference holds only
    // until eight more colours are made.
    pens->next = (pens->next + 1) % pens->pens.size();
    pens->pens[i] = QPen(colour);
    pens->colours[i] = rgba;
    pens->made[i] = true;
    return pens->pens[i];
}

int cachedLines() {
    return table().count;
}

uint64_t layoutsMade() {
    return table().made;
}

}  // namespace hd_text
