// The help page's text: laid out paragraph by paragraph with centred lines,
// shrunk until it fits its box.
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <deque>
#include <memory>

#include "hd/paint_helpers.h"
#include "hd/paint_menu.h"
#include "hd/paint_menu_rules.h"

namespace {

constexpr double kLineSpacing = 2;

struct LaidOutText {
    std::deque<QTextLayout> paragraphs;  // QTextLayout can neither be copied nor moved
    double height = 0;
};

std::unique_ptr<LaidOutText> layOut(const QPainter& painter, const QString& text, double size) {
    auto result = std::make_unique<LaidOutText>();
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFont plain = hd_paint::systemFont(painter, size);
    double y = 0;
    bool first = true;
    for (const QString& paragraph : hd_menu::paragraphs(text)) {
        QTextLayout& layout = result->paragraphs.emplace_back(paragraph, plain, painter.device());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (!first) y += kLineSpacing;
            first = false;
            line.setLineWidth(hd_menu::kHelpWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    }
    result->height = y;
    return result;
}

// The fitted size of the last text drawn, per device resolution: fitting a
// long text tries up to eleven layouts, while the page stays the same for
// many frames.
struct FittedSize {
    QString text;
    int dpiX = 0, dpiY = 0;
    double size = 0;
};

}  // namespace

double hd_help_text_height(const QPainter& painter, const QString& text, double size) {
    return layOut(painter, text, size)->height;
}

void hd_draw_help_text(QPainter& painter, const QString& text, double x, double y) {
    static FittedSize cache;
    const QPaintDevice* device = painter.device();
    const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
    if (cache.size == 0 || cache.text != text || cache.dpiX != dpiX || cache.dpiY != dpiY) {
        const double size = hd_menu::fittedHelpSize(
            [&](double candidate) { return hd_help_text_height(painter, text, candidate); });
        cache = FittedSize{text, dpiX, dpiY, size};
    }
    const auto laidOut = layOut(painter, text, cache.size);
    painter.setPen(Qt::white);
    for (const QTextLayout& paragraph : laidOut->paragraphs) paragraph.draw(&painter, QPointF(x, y));
}
