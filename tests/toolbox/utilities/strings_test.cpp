// NumToString, c2pstr, p2cstr and EqualString on guest memory.
#include "toolbox/utilities/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"

namespace {

// Two scratch strings 0x200 bytes apart, and kEnd, which these tests use as the first address past
// guest memory.
constexpr uint32_t kA = 0x10003000u;
constexpr uint32_t kB = 0x10003200u;
constexpr uint32_t kEnd = 0x11000000u;

// The longest text, "-2147483648", takes 11 characters plus the length byte and fills kA to kA +
// 11. The marker at kA + 12 therefore catches any write past the string. INT32_MIN is the one
// value whose magnitude has no positive int32.
TEST(NumToString, WritesSignedDecimalAsPascalString) {
    struct Case {
        int32_t value;
        const char* text;
    } const cases[] = {{0, "0"}, {-2147483647 - 1, "-2147483648"}, {2147483647, "2147483647"}, {-7, "-7"}};
    for (const Case& row : cases) {
        TestGuest guest;
        guest.put8(kA + 12, 0xEE);
        ASSERT_EQ(ppc_num_to_string(&guest.state, row.value, kA), 0);
        EXPECT_EQ(guest.get_pstring(kA), row.text);
        EXPECT_EQ(guest.get8(kA + 12), 0xEEu);  // nothing past the text
    }
}

// Only three bytes remain before kEnd. 1000 needs five (the length byte plus four digits), so it
// answers 1 and writes nothing; 10 needs three and fits exactly.
TEST(NumToString, RefusesAStringThatDoesNotFit) {
    TestGuest guest;
    guest.put_bytes(kEnd - 3, {9, 9, 9});
    EXPECT_EQ(ppc_num_to_string(&guest.state, 1000, kEnd - 3), 1);  // needs 5 bytes
    EXPECT_EQ(guest.get_bytes(kEnd - 3, 3), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_EQ(ppc_num_to_string(&guest.state, 10, kEnd - 3), 0);
    EXPECT_EQ(guest.get_pstring(kEnd - 3), "10");
}

// The conversion is done in place. 255 characters is the most a length byte holds; 256 answers 1
// and leaves all 257 bytes, terminator included, untouched.
TEST(CStringConversion, C2pstrLengthLimits) {
    TestGuest guest;
    const std::string text255(255, 'x');
    std::copy(text255.begin(), text255.end(), guest.at(kA));
    guest.put8(kA + 255, 0);
    ASSERT_EQ(ppc_c2pstr(&guest.state, kA), 0);
    EXPECT_EQ(guest.get8(kA), 255u);
    EXPECT_EQ(guest.get_pstring(kA), text255);

    const std::string text256(256, 'y');
    std::copy(text256.begin(), text256.end(), guest.at(kB));
    guest.put8(kB + 256, 0);
    const auto before = guest.get_bytes(kB, 257);
    EXPECT_EQ(ppc_c2pstr(&guest.state, kB), 1);
    EXPECT_EQ(guest.get_bytes(kB, 257), before);
}

// Without a terminator before the end of memory, the call answers 1 and changes nothing. With one
// at kEnd - 1, "ab" becomes length 2 followed by the text shifted one byte right into the
// terminator's place. kEnd itself answers 1.
TEST(CStringConversion, C2pstrStopsAtTheEndOfMemory) {
    TestGuest guest;
    guest.put_bytes(kEnd - 3, {'a', 'b', 'c'});
    EXPECT_EQ(ppc_c2pstr(&guest.state, kEnd - 3), 1);
    EXPECT_EQ(guest.get_bytes(kEnd - 3, 3), (std::vector<uint8_t>{'a', 'b', 'c'}));
    guest.put8(kEnd - 1, 0);
    ASSERT_EQ(ppc_c2pstr(&guest.state, kEnd - 3), 0);
    EXPECT_EQ(guest.get_bytes(kEnd - 3, 3), (std::vector<uint8_t>{2, 'a', 'b'}));
    EXPECT_EQ(ppc_c2pstr(&guest.state, kEnd), 1);
    // An empty C string becomes an empty Pascal string.
    guest.put8(kA, 0);
    ASSERT_EQ(ppc_c2pstr(&guest.state, kA), 0);
    EXPECT_EQ(guest.get8(kA), 0u);
}

// p2cstr also works in place and round-trips with c2pstr. A length byte that promises more bytes
// than remain, or a length byte at kEnd, answers 1 and leaves memory unchanged.
TEST(CStringConversion, P2cstrRoundTripsAndChecksTheExtent) {
    TestGuest guest;
    guest.put_pstring(kA, "Mazzle");
    ASSERT_EQ(ppc_p2cstr(&guest.state, kA), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest.at(kA))), "Mazzle");
    ASSERT_EQ(ppc_c2pstr(&guest.state, kA), 0);
    EXPECT_EQ(guest.get_pstring(kA), "Mazzle");

    guest.put_bytes(kEnd - 3, {5, 'a', 'b'});  // claims 5 bytes, only 2 in memory
    EXPECT_EQ(ppc_p2cstr(&guest.state, kEnd - 3), 1);
    EXPECT_EQ(guest.get_bytes(kEnd - 3, 3), (std::vector<uint8_t>{5, 'a', 'b'}));
    EXPECT_EQ(ppc_p2cstr(&guest.state, kEnd), 1);
}

// r3 is the expected comparison result, 1 for equal and 0 for not equal, checked only when status
// is 0.
struct EqualCase {
    const char* name;
    std::string a, b;
    uint32_t caseSens, diacSens;
    int status;
    uint32_t r3;  // when status is 0
};

// With caseSens 0, folding touches only letters. Bytes with the high bit set are compared only
// when both flags are 1; if either string holds such a byte and either flag is 0, the call answers
// 2, even when the lengths differ. Any flag value other than 0 or 1 also answers 2.
TEST(EqualString, Table) {
    const EqualCase cases[] = {
        {"case differs, insensitive", "M", "m", 0, 0, 0, 1},
        {"case differs, sensitive", "M", "m", 1, 0, 0, 0},
        {"both empty", "", "", 1, 1, 0, 1},
        {"lengths differ", "ab", "abc", 0, 0, 0, 0},
        {"only letters fold", "[", "{", 0, 1, 0, 0},  // 0x5B and 0x7B are 0x20 apart but not letters
        {"high bit, fully sensitive", "\xA5", "\xA5", 1, 1, 0, 1},
        {"high bit differs, fully sensitive", "\xA5", "\xA6", 1, 1, 0, 0},
        {"high bit, case-insensitive", "\xA5", "\xA5", 0, 1, 2, 0},
        {"high bit, diacritical-insensitive", "a", "\xA5", 1, 0, 2, 0},
        {"high bit with different lengths", "ab", "\xA5", 0, 0, 2, 0},
        {"flag 2", "a", "a", 2, 0, 2, 0},
        {"diacSens 0xFFFFFFFF", "a", "a", 0, 0xFFFFFFFFu, 2, 0},
    };
    for (const EqualCase& row : cases) {
        SCOPED_TRACE(row.name);
        TestGuest guest;
        guest.put_pstring(kA, row.a);
        guest.put_pstring(kB, row.b);
        // r3 is preset so the test can see that a refused call leaves it alone.
        guest.state.r[3] = 0x55;
        EXPECT_EQ(ppc_equal_string(&guest.state, kA, kB, row.caseSens, row.diacSens), row.status);
        EXPECT_EQ(guest.state.r[3], row.status == 0 ? row.r3 : 0x55u);
    }
}

// A length byte at kEnd or below guest memory answers 2. Text that starts inside memory but runs
// past its end answers 1. A state with no memory answers 2.
TEST(EqualString, StringsOutsideMemory) {
    TestGuest guest;
    guest.put_pstring(kA, "abc");
    EXPECT_EQ(ppc_equal_string(&guest.state, kA, kEnd, 1, 1), 2);  // length byte outside
    EXPECT_EQ(ppc_equal_string(&guest.state, 0x0FFFFFFFu, kA, 1, 1), 2);
    guest.put_bytes(kEnd - 2, {4, 'a'});  // text runs past the end
    EXPECT_EQ(ppc_equal_string(&guest.state, kA, kEnd - 2, 1, 1), 1);
    GuestState empty{};
    EXPECT_EQ(ppc_equal_string(&empty, kA, kA, 1, 1), 2);
}

}  // namespace
