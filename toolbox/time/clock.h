// The classic clock: seconds since 1904-01-01 00:00 local time as an unsigned
// 32-bit count, GetDateTime from the host's wall clock or a fixed moment, and
// the short date and time strings of IUDateString and IUTimeString.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// Seconds from 1904-01-01 to 1970-01-01.
inline constexpr int64_t kClassicEpochOffset = 2082844800;
// The fixed moment answered before the live clock is switched on:
// 2023-02-01 11:39:44 UTC with a local offset of 0, classic 0xE0000000.
inline constexpr int64_t kFixedClockUnix = 1675251584;
// The largest local offset from UTC accepted, in seconds.
inline constexpr int32_t kMaxLocalOffset = 86400;
// IUDateString's abbreviated form; IUTimeString without seconds.
inline constexpr uint32_t kAbbrevDate = 2;
inline constexpr uint32_t kTimeWithoutSeconds = 0;

// classic = unix + offset + 2,082,844,800. 2 for an offset outside
// -86,400..86,400, a result outside 0..0xFFFFFFFF or a missing out.
int classic_clock_convert(int64_t unixSeconds, int32_t localOffset, uint32_t* classicTime);

// Converts and stores the classic time big-endian at `destination` (any alignment).
int classic_clock_write(GuestState* state, uint32_t destination, int64_t unixSeconds, int32_t localOffset);

// Live GetDateTime: the host's wall clock in the host's time zone, daylight
// saving included. 2 when the clock or the zone offset cannot be had.
int classic_clock_now(GuestState* state, uint32_t destination);

// IUDateString (time false; form must be 2: "Feb 1, 2023") or IUTimeString
// (time true; form, the wantSeconds flag, must be 0: "11:39"), written as a
// Pascal string at `destination`.
int classic_clock_string(GuestState* state, uint32_t classicTime, uint32_t form, uint32_t destination,
                         bool time);
