/*
 * Converts the name's UTF-8 to Mac Roman just after the length byte, with room for at most 31
 * bytes. A failed conversion or an empty result zeroes the buffer again and returns false.
 */
#include "app/native/pascal_name.h"

#include <algorithm>
#include <iterator>

#include "platform/mac_roman.h"

bool pascal_name(const QString& name, uint8_t (&pascal)[32]) {
    std::fill(std::begin(pascal), std::end(pascal), uint8_t{0});
    const QByteArray utf8 = name.toUtf8();
    size_t length = 0;
    if (mac_roman_from_utf8(utf8.constData(), static_cast<size_t>(utf8.size()), pascal + 1, sizeof pascal - 1,
                            &length) != kMacRomanOk ||
        length == 0) {
        std::fill(std::begin(pascal), std::end(pascal), uint8_t{0});
        return false;
    }
    pascal[0] = static_cast<uint8_t>(length);
    return true;
}
