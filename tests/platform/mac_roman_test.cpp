/*
 * Tests the conversion between UTF-8 and the single-byte Mac Roman encoding in both directions.
 * mac_roman_from_utf8 must compose a base letter followed by one combining mark into the
 * precomposed byte and map a few compatibility characters onto the byte of their canonical form.
 * It must refuse anything malformed, unrepresentable or left with an uncomposed mark.
 * mac_roman_to_utf8 writes a NUL-terminated string, and mac_roman_code_point gives the code point
 * of a single byte. The round-trip test ties both directions together across all 256 byte values.
 */
#include "platform/mac_roman.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Formats bytes as two-digit upper-case hex, each followed by a space, for failure messages. The
// four-byte buffer holds the two digits, the space and the NUL that snprintf adds.
std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        out += buffer;
    }
    return out;
}

// One conversion case: a label, the UTF-8 input, the expected result code and, for successes, the
// expected Mac Roman bytes.
struct FromCase {
    const char* what;
    std::string utf8;
    int expected;
    std::vector<uint8_t> bytes;
};

// Refusals cover a mark with nothing before it, a second mark, a mark after an already precomposed
// letter and a mark whose composition has no Mac Roman byte. They also cover malformed UTF-8:
// overlong forms, surrogates, truncation, stray continuation bytes and values past the Unicode
// limit.
TEST(MacRomanFromUtf8, ComposesOrRefuses) {
    const FromCase cases[] = {
        {"plain ASCII", "Levels", kMacRomanOk, {'L', 'e', 'v', 'e', 'l', 's'}},
        {"precomposed e acute", "\xC3\xA9", kMacRomanOk, {0x8E}},
        {"decomposed e acute", "e\xCC\x81", kMacRomanOk, {0x8E}},
        {"decomposed in a name", "Cafe\xCC\x81 2", kMacRomanOk, {'C', 'a', 'f', 0x8E, ' ', '2'}},
        {"decomposed A ring", "A\xCC\x8A", kMacRomanOk, {0x81}},
        {"decomposed c cedilla", "c\xCC\xA7", kMacRomanOk, {0x8D}},
        {"decomposed Y diaeresis", "Y\xCC\x88", kMacRomanOk, {0xD9}},
        {"decomposed n tilde", "n\xCC\x83", kMacRomanOk, {0x96}},
        {"angstrom sign becomes A ring", "\xE2\x84\xAB", kMacRomanOk, {0x81}},
        {"ohm sign becomes omega", "\xE2\x84\xA6", kMacRomanOk, {0xBD}},
        {"greek question mark becomes ;", "\xCD\xBE", kMacRomanOk, {';'}},
        {"combining grave tone mark composes", "a\xCD\x80", kMacRomanOk, {0x88}},
        {"euro sign", "\xE2\x82\xAC", kMacRomanOk, {0xDB}},
        {"fi ligature", "\xEF\xAC\x81", kMacRomanOk, {0xDE}},
        {"Apple logo", "\xEF\xA3\xBF", kMacRomanOk, {0xF0}},
        {"empty", "", kMacRomanOk, {}},
        {"CJK character", "\xE6\x97\xA5", kMacRomanRefused, {}},
        {"mark on a letter it does not compose with", "x\xCC\x81", kMacRomanRefused, {}},
        {"mark at the start",
         "\xCC\x81"
         "a",
         kMacRomanRefused,
         {}},
        {"two marks on one letter", "e\xCC\x81\xCC\x81", kMacRomanRefused, {}},
        {"mark after a precomposed letter", "\xC3\xA9\xCC\x81", kMacRomanRefused, {}},
        {"cedilla then acute (NFC gives c cedilla acute)", "c\xCC\xA7\xCC\x81", kMacRomanRefused, {}},
        {"dot below", "e\xCC\xA3", kMacRomanRefused, {}},
        {"y acute is not Mac Roman", "\xC3\xBD", kMacRomanRefused, {}},
        {"overlong slash", "\xC0\xAF", kMacRomanRefused, {}},
        {"surrogate", "\xED\xA0\x80", kMacRomanRefused, {}},
        {"truncated sequence", "\xC3", kMacRomanRefused, {}},
        {"stray continuation byte", "\x80", kMacRomanRefused, {}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", kMacRomanRefused, {}},
        {"emoji", "\xF0\x9F\x98\x80", kMacRomanRefused, {}},
    };
    for (const FromCase& c : cases) {
        uint8_t out[64] = {};
        // length starts at 99 so a converter that never sets it yields a wrong byte vector. Bytes
        // are compared only when both the result and the expectation are success, so a wrong code
        // is not followed by a misleading byte diff.
        size_t length = 99;
        int result = mac_roman_from_utf8(c.utf8.data(), c.utf8.size(), out, sizeof out, &length);
        EXPECT_EQ(result, c.expected) << c.what;
        if (result == kMacRomanOk && c.expected == kMacRomanOk) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + length), c.bytes)
                << c.what << ": got " << hex(std::vector<uint8_t>(out, out + length));
        }
    }
}

// A capacity of 3 for four ASCII characters must fail with kMacRomanTooLong without writing a
// fourth byte, which the 0xAA sentinel left in out[3] shows.
TEST(MacRomanFromUtf8, OutputCapacityIsRespected) {
    uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    size_t length = 0;
    EXPECT_EQ(mac_roman_from_utf8("abcd", 4, out, 3, &length), kMacRomanTooLong);
    EXPECT_EQ(out[3], 0xAA);
    // A trailing mark composes into the last byte and needs no more room.
    EXPECT_EQ(mac_roman_from_utf8("abe\xCC\x81", 5, out, 3, &length), kMacRomanOk);
    // Five input bytes become three output bytes: 'a', 'b', and the e merged with the mark that
    // follows it.
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(out[2], 0x8E);
}

// Each byte is decoded to UTF-8 and encoded again, and must come back as exactly one identical
// byte. The set of code points must reach 256 entries, so no two bytes share one; utf8 has room
// for the longest sequence plus the NUL the decoder appends.
TEST(MacRomanCodec, EveryByteRoundTripsLosslessly) {
    std::set<uint32_t> seen;
    for (int b = 0; b < 256; ++b) {
        seen.insert(mac_roman_code_point(static_cast<uint8_t>(b)));
        uint8_t byte = static_cast<uint8_t>(b);
        char utf8[8] = {};
        size_t utf8Length = 0;
        ASSERT_EQ(mac_roman_to_utf8(&byte, 1, utf8, sizeof utf8, &utf8Length), kMacRomanOk) << std::hex << b;
        uint8_t back[4] = {};
        size_t backLength = 0;
        ASSERT_EQ(mac_roman_from_utf8(utf8, utf8Length, back, sizeof back, &backLength), kMacRomanOk)
            << "byte 0x" << std::hex << b;
        ASSERT_EQ(backLength, 1u) << "byte 0x" << std::hex << b;
        EXPECT_EQ(back[0], byte) << "byte 0x" << std::hex << b << " came back as 0x" << int{back[0]};
    }
    EXPECT_EQ(seen.size(), 256u) << "two Mac Roman bytes share a code point";
}

// "Caf" plus one accented byte needs five UTF-8 bytes. The returned length of 5 excludes the NUL,
// yet a capacity of exactly 5 is refused because the terminator needs a sixth byte.
TEST(MacRomanToUtf8, SpotValuesAndCapacity) {
    const uint8_t name[] = {'C', 'a', 'f', 0x8E};
    char out[16];
    size_t length = 0;
    ASSERT_EQ(mac_roman_to_utf8(name, 4, out, sizeof out, &length), kMacRomanOk);
    EXPECT_STREQ(out, "Caf\xC3\xA9");
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(mac_roman_to_utf8(name, 4, out, 5, &length), kMacRomanTooLong) << "no room for the NUL";
    EXPECT_EQ(mac_roman_code_point(0xA0), 0x2020u);
    EXPECT_EQ(mac_roman_code_point(0xCA), 0x00A0u);
    EXPECT_EQ(mac_roman_code_point(0xFF), 0x02C7u);
}

}  // namespace
