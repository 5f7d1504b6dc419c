// Conversion between host and classic time, GetDateTime and the date and time strings.
#include "toolbox/time/clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "guest/core/guest_memory.h"

namespace {

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kMaxStringLength = 63;

bool offset_accepted(int64_t offset) {
    return offset >= -kMaxLocalOffset && offset <= kMaxLocalOffset;
}

}  // namespace

int classic_clock_convert(int64_t unixSeconds, int32_t localOffset, uint32_t* classicTime) {
    if (classicTime == nullptr || !offset_accepted(localOffset)) return 2;
    // Any Unix time far outside the 32-bit classic range is refused before
    // the sum, so the sum cannot overflow.
    constexpr int64_t kFarOutside = int64_t{1} << 40;
    if (unixSeconds < -kFarOutside || unixSeconds > kFarOutside) return 2;
    const int64_t classic = unixSeconds + localOffset + kClassicEpochOffset;
    if (classic < 0 || classic > int64_t{0xFFFFFFFF}) return 2;
    *classicTime = static_cast<uint32_t>(classic);
    return 0;
}

int classic_clock_write(GuestState* state, uint32_t destination, int64_t unixSeconds, int32_t localOffset) {
    uint32_t classic = 0;
    const int status = classic_clock_convert(unixSeconds, localOffset, &classic);
    if (status != 0) return status;
    return ppc_store32_unaligned(state, destination, classic);
}

int classic_clock_now(GuestState* state, uint32_t destination) {
    const time_t now = std::time(nullptr);
    if (now == static_cast<time_t>(-1)) return 2;
    // The zone is read at every call, so a change of TZ shows at once.
    tzset();
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr || !offset_accepted(local.tm_gmtoff)) return 2;
    return classic_clock_write(state, destination, now, static_cast<int32_t>(local.tm_gmtoff));
}

int classic_clock_string(GuestState* state, uint32_t classicTime, uint32_t form, uint32_t destination,
                         bool time) {
    if (state == nullptr || state->bytes == nullptr) return 2;
    if (time ? form != kTimeWithoutSeconds : form != kAbbrevDate) return 2;

    // The classic count already holds local time, so a UTC breakdown gives
    // the local fields back.
    const time_t unixSeconds = static_cast<time_t>(int64_t{classicTime} - kClassicEpochOffset);
    struct tm fields {};
    if (gmtime_r(&unixSeconds, &fields) == nullptr) return 2;

    char text[64];
    const int length = time ? std::snprintf(text, sizeof text, "%02d:%02d", fields.tm_hour, fields.tm_min)
                            : std::snprintf(text, sizeof text, "%s %d, %d", kMonthNames[fields.tm_mon],
                                            fields.tm_mday, fields.tm_year + 1900);
    if (length < 0 || length > kMaxStringLength) return 1;

    uint8_t* out = guest_range(state, destination, static_cast<uint32_t>(length) + 1);
    if (out == nullptr) return 1;
    out[0] = static_cast<uint8_t>(length);
    std::memcpy(out + 1, text, static_cast<size_t>(length));
    return 0;
}
