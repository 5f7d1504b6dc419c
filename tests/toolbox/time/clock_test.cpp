// Classic time conversion, the fixed and live GetDateTime and the date and time strings.
#include "toolbox/time/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"

namespace {

// Guest output address. kEnd is used as the first address past guest memory: writes that reach it
// fault.
constexpr uint32_t kOut = 0x10005000u;
constexpr uint32_t kEnd = 0x11000000u;

// The offset is added before the range check. Classic 0 is Unix -2082844800, and 0xFFFFFFFF is
// -2082844800 + 4294967295 = 2212122495. One second past that is pulled back in by an offset of
// -1. At Unix 0, +86400 gives 2082844800 + 86400 = 2082931200. Offsets beyond ±86400 are refused.
TEST(ClockConvert, RangeLimits) {
    struct Case {
        const char* name;
        int64_t unixSeconds;
        int32_t offset;
        int status;
        uint32_t classic;
    } const cases[] = {
        {"fixed moment", kFixedClockUnix, 0, 0, 0xE0000000u},
        {"classic 0", -2082844800, 0, 0, 0},
        {"one second before 1904", -2082844801, 0, 2, 0},
        {"last classic second", 2212122495, 0, 0, 0xFFFFFFFFu},
        {"one past it", 2212122496, 0, 2, 0},
        {"offset pulls it back in", 2212122496, -1, 0, 0xFFFFFFFFu},
        {"offset +86,400", 0, 86400, 0, 2082931200u},
        {"offset -86,400", 0, -86400, 0, 2082758400u},
        {"offset +86,401", 0, 86401, 2, 0},
        {"offset -86,401", 0, -86401, 2, 0},
        {"largest 64-bit time", INT64_MAX, 0, 2, 0},
        {"smallest 64-bit time", INT64_MIN, -86400, 2, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Sentinel showing that a refused conversion leaves the output untouched.
        uint32_t classic = 0x5A5A5A5Au;
        EXPECT_EQ(classic_clock_convert(row.unixSeconds, row.offset, &classic), row.status);
        EXPECT_EQ(classic, row.status == 0 ? row.classic : 0x5A5A5A5Au) << hex32(classic);
    }
    EXPECT_EQ(classic_clock_convert(0, 0, nullptr), 2);
}

// An odd address is written as a whole big-endian word. Three bytes before the end fault with 1
// and write none of them. An offset of 90000 is refused with 2 and leaves the earlier value.
TEST(ClockWrite, FixedClockAtAnyAlignment) {
    TestGuest guest;
    ASSERT_EQ(classic_clock_write(&guest.state, kOut + 1, kFixedClockUnix, 0), 0);
    EXPECT_EQ(guest.get32(kOut + 1), 0xE0000000u);
    guest.put_bytes(kEnd - 3, {1, 2, 3});
    EXPECT_EQ(classic_clock_write(&guest.state, kEnd - 3, kFixedClockUnix, 0), 1);
    EXPECT_EQ(guest.get_bytes(kEnd - 3, 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(classic_clock_write(&guest.state, kOut + 1, 0, 90000), 2);
    EXPECT_EQ(guest.get32(kOut + 1), 0xE0000000u);
}

// Runs a test body under a fixed time zone and puts the old one back.
class FixedTimeZone {
  public:
    // Remembers whether TZ was set and its text, then sets the zone and calls tzset so local time
    // conversions use it.
    explicit FixedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the exact earlier environment, unsetting TZ if it was absent.
    ~FixedTimeZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    bool hadOld_ = false;
    std::string old_;
};

// POSIX TZ signs are west-positive, so XYZ-3 is three hours ahead of UTC (+10800 s) and ABC+9:30
// is 9.5 hours behind (-34200 s). The live result must lie between the Unix times read before and
// after the call, each shifted by the zone offset and the classic epoch offset.
TEST(ClockNow, LiveClockUsesTheLocalOffset) {
    struct Case {
        const char* zone;
        int64_t offset;
    } const cases[] = {{"UTC0", 0}, {"XYZ-3", 3 * 3600}, {"ABC+9:30", -(9 * 3600 + 1800)}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.zone);
        FixedTimeZone zone(row.zone);
        TestGuest guest;
        const int64_t before = std::time(nullptr);
        ASSERT_EQ(classic_clock_now(&guest.state, kOut + 1), 0);
        const int64_t after = std::time(nullptr);
        const int64_t classic = guest.get32(kOut + 1);
        EXPECT_GE(classic, before + row.offset + kClassicEpochOffset);
        EXPECT_LE(classic, after + row.offset + kClassicEpochOffset);
    }
}

TEST(ClockNow, FaultingDestinationWritesNothing) {
    FixedTimeZone zone("UTC0");
    TestGuest guest;
    guest.put_bytes(kEnd - 2, {7, 7});
    EXPECT_EQ(classic_clock_now(&guest.state, kEnd - 2), 1);
    EXPECT_EQ(guest.get_bytes(kEnd - 2, 2), (std::vector<uint8_t>{7, 7}));
}

// Classic 0 is midnight on Jan 1, 1904, and 0xFFFFFFFF is the last classic second. Dates use the
// abbreviated form and times drop the seconds.
TEST(ClockString, DateAndTimeTexts) {
    struct Case {
        uint32_t classic;
        bool time;
        const char* text;
    } const cases[] = {
        {0xE0000000u, false, "Feb 1, 2023"}, {0xE0000000u, true, "11:39"},
        {0, false, "Jan 1, 1904"},           {0, true, "00:00"},
        {0xFFFFFFFFu, false, "Feb 6, 2040"}, {0xFFFFFFFFu, true, "06:28"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        TestGuest guest;
        const uint32_t form = row.time ? kTimeWithoutSeconds : kAbbrevDate;
        ASSERT_EQ(classic_clock_string(&guest.state, row.classic, form, kOut, row.time), 0);
        EXPECT_EQ(guest.get_pstring(kOut), row.text);
    }
}

TEST(ClockString, Refusals) {
    struct Case {
        const char* name;
        uint32_t form;
        uint32_t destination;
        bool time;
        int status;
    } const cases[] = {
        {"date form 0", 0, kOut, false, 2},
        {"date form 1", 1, kOut, false, 2},
        {"time with seconds", 1, kOut, true, 2},
        {"date past memory", kAbbrevDate, kEnd - 11, false, 1},  // needs 12 bytes
        {"time past memory", kTimeWithoutSeconds, kEnd - 5, true, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestGuest guest;
        // Marks every destination byte used below, so a refusal can be seen not to write even the
        // length byte.
        guest.put8(kOut, 0x99);
        guest.put8(kEnd - 11, 0x99);
        guest.put8(kEnd - 5, 0x99);
        EXPECT_EQ(classic_clock_string(&guest.state, 0xE0000000u, row.form, row.destination, row.time),
                  row.status);
        EXPECT_EQ(guest.get8(row.destination), 0x99u);
    }
    TestGuest guest;
    // "Feb 1, 2023" is 11 characters plus a length byte, so 12 bytes before the end fit exactly.
    // The case one byte later faults.
    ASSERT_EQ(classic_clock_string(&guest.state, 0xE0000000u, kAbbrevDate, kEnd - 12, false), 0);
    EXPECT_EQ(guest.get_pstring(kEnd - 12), "Feb 1, 2023");
    // A default-constructed GuestState is refused with 2.
    GuestState empty{};
    EXPECT_EQ(classic_clock_string(&empty, 0, kAbbrevDate, kOut, false), 2);
}

}  // namespace
