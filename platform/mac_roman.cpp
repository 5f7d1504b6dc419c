/*
 * Converts between UTF-8 and Mac Roman through the tables in mac_roman_tables. Toward Mac Roman,
 * each code point is decoded strictly and mapped through the singleton table. It then either gets
 * its own byte or, as a composing mark, is folded into the byte before it. Anything
 * unrepresentable refuses the whole string. The reverse maps each byte to a code point and encodes
 * it as UTF-8, keeping room for a terminating NUL.
 */
#include "platform/mac_roman.h"

#include "platform/mac_roman_tables.h"

namespace {

using namespace mac_roman_tables;

// This value lies above U+10FFFF, so it can never be a decoded code point.
constexpr uint32_t kInvalid = 0xFFFFFFFFu;

// Decodes one UTF-8 sequence at text[*at], advancing *at; kInvalid for an
// ill-formed sequence (overlong forms, surrogates, values above U+10FFFF).
uint32_t next_code_point(const uint8_t* text, size_t length, size_t* at) {
    uint8_t lead = text[*at];
    size_t extra = 0;
    uint32_t value = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        ++*at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return kInvalid;
    }
    // The lead needs `extra` continuation bytes after it, so at least extra + 1 bytes must remain;
    // a lone 0xC3 at the end leaves 1, which is not more than 1, and is refused.
    if (length - *at <= extra) return kInvalid;
    for (size_t i = 1; i <= extra; ++i) {
        uint8_t next = text[*at + i];
        if ((next & 0xC0) != 0x80) return kInvalid;
        value = (value << 6) | (next & 0x3Fu);
    }
    // The minimum rejects overlong forms: 0xC0 0x80 decodes to 0, below 0x80. *at moves only on
    // success.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kInvalid;
    *at += extra + 1;
    return value;
}

uint32_t canonical_singleton(uint32_t cp) {
    for (const Singleton& s : kSingletons) {
        if (s.from == cp) return s.to;
    }
    return cp;
}

// The Mac Roman byte of a code point, or -1.
int byte_of(uint32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    for (int i = 0; i < 128; ++i) {
        if (kUpperHalf[i] == cp) return 0x80 + i;
    }
    return -1;
}

bool is_composing_mark(uint32_t cp) {
    for (const Composition& c : kCompositions) {
        if (c.mark == cp) return true;
    }
    return false;
}

}  // namespace

uint32_t mac_roman_code_point(uint8_t byte) {
    return byte < 0x80 ? byte : kUpperHalf[byte - 0x80];
}

int mac_roman_from_utf8(const char* text, size_t length, uint8_t* out, size_t capacity, size_t* outLength) {
    if (text == nullptr || out == nullptr || outLength == nullptr) return kMacRomanRefused;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t written = 0;
    bool lastIsBase = false;  // the last byte written came from a starter that may still take a mark
    size_t at = 0;
    while (at < length) {
        uint32_t cp = next_code_point(bytes, length, &at);
        if (cp == kInvalid) return kMacRomanRefused;
        cp = canonical_singleton(cp);
        if (is_composing_mark(cp)) {
            // A mark must compose with the letter before it; one that does
            // not would stay in the NFC text, which Mac Roman cannot hold.
            if (!lastIsBase) return kMacRomanRefused;
            int composed = -1;
            // The base is the byte just written, and only one below 0x80 sets lastIsBase. The last
            // matching entry wins. Clearing lastIsBase afterwards makes a second mark in a row
            // refused.
            for (const Composition& c : kCompositions) {
                if (c.base == out[written - 1] && c.mark == cp) composed = byte_of(c.composed);
            }
            if (composed < 0) return kMacRomanRefused;
            out[written - 1] = static_cast<uint8_t>(composed);
            lastIsBase = false;
            continue;
        }
        int byte = byte_of(cp);
        if (byte < 0) return kMacRomanRefused;
        // Capacity is checked only when a byte is added, since a composed mark rewrites one in
        // place. On any refusal *outLength is left unset and `out` may hold a partial result.
        if (written == capacity) return kMacRomanTooLong;
        out[written++] = static_cast<uint8_t>(byte);
        lastIsBase = byte < 0x80;
    }
    *outLength = written;
    return kMacRomanOk;
}

int mac_roman_to_utf8(const uint8_t* bytes, size_t length, char* out, size_t capacity, size_t* outLength) {
    if (bytes == nullptr || out == nullptr || outLength == nullptr) return kMacRomanRefused;
    size_t written = 0;
    for (size_t i = 0; i < length; ++i) {
        uint32_t cp = mac_roman_code_point(bytes[i]);
        uint8_t encoded[3];
        size_t n = 0;
        if (cp < 0x80) {
            encoded[n++] = static_cast<uint8_t>(cp);
        } else if (cp < 0x800) {
            encoded[n++] = static_cast<uint8_t>(0xC0 | (cp >> 6));
            encoded[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        } else {
            encoded[n++] = static_cast<uint8_t>(0xE0 | (cp >> 12));
            encoded[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            encoded[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        }
        // The >= keeps one byte free for the NUL: with capacity 2, "A" fits, while capacity 1
        // already fails on its first byte.
        if (written + n >= capacity) return kMacRomanTooLong;
        for (size_t k = 0; k < n; ++k) out[written++] = static_cast<char>(encoded[k]);
    }
    // This catches an empty input with capacity 0, where the loop never ran.
    if (written >= capacity) return kMacRomanTooLong;
    out[written] = '\0';
    *outLength = written;
    return kMacRomanOk;
}
