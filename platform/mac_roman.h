// The Mac Roman codec shared by the runtime and the host. Host text (UTF-8) is
// brought to canonical composition (NFC) and converted without loss, or
// refused: a name the classic side cannot show is never altered to fit.
#pragma once

#include <cstddef>
#include <cstdint>

enum MacRomanResult : int {
    kMacRomanOk = 0,
    kMacRomanRefused = 1,  // invalid UTF-8, or a character Mac Roman cannot hold after composition
    kMacRomanTooLong = 2,  // the result does not fit the output
};

// Converts `length` bytes of UTF-8 to Mac Roman in `out` (capacity bytes).
int mac_roman_from_utf8(const char* text, size_t length, uint8_t* out, size_t capacity, size_t* outLength);

// Converts Mac Roman bytes to UTF-8 (already in NFC); `out` is NUL-terminated
// when it fits, and kMacRomanTooLong is answered when it does not.
int mac_roman_to_utf8(const uint8_t* bytes, size_t length, char* out, size_t capacity, size_t* outLength);

// The Unicode code point of one Mac Roman byte.
uint32_t mac_roman_code_point(uint8_t byte);
