/*
 * Decodes a fixed-size Mac Roman text field in guest memory into a QString, either as a
 * length-prefixed string or as a zero-terminated one; a field outside guest memory, a zero size or
 * a failed conversion gives an empty string.
 */
#include "hd/guest_readers.h"

#include <vector>

#include "platform/mac_roman.h"

namespace hd_guest {

QString guestString(const GuestState* state, uint32_t address, uint32_t fieldSize, bool pascal) {
    if (fieldSize == 0 || !covers(state, address, fieldSize)) return {};
    const uint8_t* field = state->bytes + (address - state->base);
    const uint8_t* text = field;
    uint32_t length = 0;
    if (pascal) {
        // The length byte is clamped to the field: with a 32-byte field, a length byte of 200
        // reads 31 bytes.
        length = field[0] < fieldSize - 1 ? field[0] : fieldSize - 1;
        text = field + 1;
    } else {
        while (length < fieldSize && field[length] != 0) ++length;
    }
    // A Mac Roman byte becomes at most three UTF-8 bytes.
    std::vector<char> utf8(length * 3 + 1);
    size_t written = 0;
    if (mac_roman_to_utf8(text, length, utf8.data(), utf8.size(), &written) != kMacRomanOk) return {};
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(written));
}

}  // namespace hd_guest
