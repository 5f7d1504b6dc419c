// Colours of the HD painters: opaque sRGB from components in 0..1.
#pragma once

#include <QColor>

namespace hd_colour {

inline QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            1.0f);
}

}  // namespace hd_colour
