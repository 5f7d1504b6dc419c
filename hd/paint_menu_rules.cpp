/*
 * Turns the menu's raw inputs into decisions without drawing anything. The only state is the
 * regular expression, built once on first use. fittedHelpSize leaves measuring to its caller's
 * callback.
 */
#include "hd/paint_menu_rules.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace hd_menu {

namespace {

// Seconds from 1904 to 1970: 24,107 days (66 years with 17 leap days) times 86,400.
constexpr int64_t kSeconds1904To1970 = 2'082'844'800;
constexpr double kHelpHoverHalfWidth = 28, kHelpHoverHalfHeight = 12, kHelpLabelY = 426;
constexpr double kLargestHelpSize = 14, kSmallestHelpSize = 9, kHelpSizeStep = 0.5;

}  // namespace

bool labelHovered(QPointF pointer, double centreX, double y, double width, double size) {
    return std::abs(pointer.y() - y) < 0.6 * size && std::abs(pointer.x() - centreX) < width / 2;
}

bool helpBoxHovered(QPointF pointer, double centreX) {
    return std::abs(pointer.x() - centreX) < kHelpHoverHalfWidth &&
           std::abs(pointer.y() - kHelpLabelY) < kHelpHoverHalfHeight;
}

int helpPageShown(int page, int pageCount) {
    return pageCount <= 0 ? 0 : std::clamp(page, 0, pageCount - 1);
}

QString helpTitle(const QStringList& titles, int page) {
    return page >= 0 && page < titles.size() ? titles[page] : QStringLiteral("About Mazzle Dorudo");
}

double fittedHelpSize(const std::function<double(double size)>& heightAt) {
    // Counted in half units so the sizes are exact: 28 (14) down to 18 (9).
    const int largest = static_cast<int>(kLargestHelpSize / kHelpSizeStep);
    const int smallest = static_cast<int>(kSmallestHelpSize / kHelpSizeStep);
    for (int halves = largest;; --halves) {
        const double size = halves * kHelpSizeStep;
        // The smallest size is returned even if it still overflows, and that is the loop's only
        // other exit: with 14 too tall and 13.5 fitting, it returns 13.5 after two measurements.
        if (heightAt(size) <= kHelpHeight || halves == smallest) return size;
    }
}

QStringList paragraphs(const QString& text) {
    // "\r\n" is tried first, so a CRLF pair splits once rather than leaving an empty paragraph
    // between "\r" and "\n".
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(kBreak);
}

QString modeWord(int mode) {
    return mode == 1 ? QStringLiteral("Linear") : QStringLiteral("Random");
}

QString hallOfFameDate(uint32_t date) {
    const QDateTime moment =
        QDateTime::fromSecsSinceEpoch(int64_t{date} - kSeconds1904To1970, QTimeZone::utc());
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(moment, QStringLiteral("dd MMM yyyy"));
}

}  // namespace hd_menu
