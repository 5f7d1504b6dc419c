// How far apart two pictures of the same size are, for checks that a picture
// made one way is the one made another way: the largest difference of any
// channel and the number of pixels that differ at all.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdlib>

struct ImageDifference {
    int largest = 0;
    int mismatched = 0;
};

inline ImageDifference image_difference(const QImage& a, const QImage& b) {
    ImageDifference d;
    const QImage p = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < std::min(p.height(), q.height()); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        const auto* other = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < std::min(p.width(), q.width()); ++x) {
            const int apart = std::max(
                {std::abs(qRed(row[x]) - qRed(other[x])), std::abs(qGreen(row[x]) - qGreen(other[x])),
                 std::abs(qBlue(row[x]) - qBlue(other[x])), std::abs(qAlpha(row[x]) - qAlpha(other[x]))});
            d.largest = std::max(d.largest, apart);
            d.mismatched += apart != 0;
        }
    }
    return d;
}
