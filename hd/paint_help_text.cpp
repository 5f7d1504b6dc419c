// The help page's text: laid out paragraph by paragraph with centred lines,
// shrunk until it fits its box.
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <deque>
#include <memory>

#include "hd/paint_helpers.h"
#include "hd/paint_menu.h"
#include "hd/paint_menu_rules.h"
#include "hd/text_cache.h"

namespace {

constexpr double kLineSpacing = 2;
constexpr double kPictureBottom = 480;  // the menu screen's height in units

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
        layout.setCacheEnabled(true);  // keeps the shaped glyphs for drawing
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

// The last page drawn, laid out at its fitted size: fitting a long text
// tries up to eleven layouts, and the page stays the same for many frames,
// so a frame over an unchanged page lays nothing out. Kept for the whole run
// and never destroyed: fonts must not outlive the font database at exit.
struct LaidOutPage {
    QString text;
    double boxWidth = 0, boxHeight = 0;
    int dpi = 0;
    double deviceScale = 0;
    double size = 0;
    std::unique_ptr<LaidOutText> laidOut;
    uint64_t layouts = 0;
};

LaidOutPage& lastPage() {
    static LaidOutPage* const page = new LaidOutPage();
    return *page;
}

}  // namespace

double hd_help_text_height(const QPainter& painter, const QString& text, double size) {
    return layOut(painter, text, size)->height;
}

void hd_draw_help_text(QPainter& painter, const QString& text, double x, double y) {
    LaidOutPage& page = lastPage();
    const QPaintDevice* device = painter.device();
    const int dpi = device ? device->logicalDpiY() : 0;
    const QTransform toDevice = painter.deviceTransform();
    const double deviceScale = std::hypot(toDevice.m11(), toDevice.m12());
    if (!page.laidOut || page.text != text || page.boxWidth != hd_menu::kHelpWidth ||
        page.boxHeight != hd_menu::kHelpHeight || page.dpi != dpi || page.deviceScale != deviceScale) {
        const double size = hd_menu::fittedHelpSize(
            [&](double candidate) { return hd_help_text_height(painter, text, candidate); });
        page.text = text;
        page.boxWidth = hd_menu::kHelpWidth;
        page.boxHeight = hd_menu::kHelpHeight;
        page.dpi = dpi;
        page.deviceScale = deviceScale;
        page.size = size;
        page.laidOut = layOut(painter, text, size);
        ++page.layouts;
    }
    painter.setPen(hd_text::pen(Qt::white));
    // A text too long even at the smallest size runs on below its box; what
    // lies wholly below the picture would not show, so it is not drawn.
    for (const QTextLayout& paragraph : page.laidOut->paragraphs) {
        if (y + paragraph.boundingRect().top() >= kPictureBottom) break;
        paragraph.draw(&painter, QPointF(x, y));
    }
}

uint64_t hd_help_pages_laid_out() {
    return lastPage().layouts;
}
