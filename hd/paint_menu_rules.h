// The rules of the menu screens that are not drawing: when the pointer is
// over a label, which help page and title show, the help text's size, the
// Hall Of Fame's words and dates. Pure functions of their inputs.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace hd_menu {

// Hover colour of the labels.
constexpr double kHoverRed = 1.0, kHoverGreen = 0.08, kHoverBlue = 0.08;

// A label of measured width `width` centred on (centreX, y) at `size` is
// under the pointer when both distances are strictly inside its box.
bool labelHovered(QPointF pointer, double centreX, double y, double width, double size);
// The help screen's fixed label boxes: 28 either side of the centre, 12 of y 426.
bool helpBoxHovered(QPointF pointer, double centreX);

// The page shown: `page` limited to the pages there are (0 with none).
int helpPageShown(int page, int pageCount);
// The page's title, or "About Mazzle Dorudo" past the last title.
QString helpTitle(const QStringList& titles, int page);

// The help text's size: 14 down by 0.5 to 9 until `heightAt(size)` (the text
// laid out 560 wide) is at most 328; the last size measured.
double fittedHelpSize(const std::function<double(double size)>& heightAt);
constexpr double kHelpWidth = 560, kHelpHeight = 328;

// Paragraphs of a help text, split at "\r\n", "\r" and "\n".
QStringList paragraphs(const QString& text);

// "Linear" for mode 1, "Random" for every other mode.
QString modeWord(int mode);
// A record's date (seconds since 1904) as "dd MMM yyyy", English months, in
// UTC: the game already stores local time, so no further zone shift applies.
QString hallOfFameDate(uint32_t date);

}  // namespace hd_menu
