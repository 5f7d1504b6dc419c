// The arithmetic between the game's tick count (60 a second) and the virtual
// microsecond clock. Everything is in unsigned 64 bits.
#pragma once

#include <cstdint>

namespace virtual_time {

inline constexpr uint64_t kMicrosecondsPerSecond = 1000000u;
inline constexpr uint64_t kTicksPerSecond = 60u;
// The last whole second whose tick count still fits 32 bits: floor((2^32 - 1) / 60).
inline constexpr uint64_t kLastWholeSecond = 71582788u;

// The first microsecond at which the clock shows `ticks` ticks:
// ceil(ticks x 1,000,000 / 60). Converting it back gives exactly `ticks`.
constexpr uint64_t clock_for_ticks(uint32_t ticks) {
    return (uint64_t{ticks} * kMicrosecondsPerSecond + kTicksPerSecond - 1) / kTicksPerSecond;
}

// Ticks shown at clock time `us`: whole seconds x 60 plus the ticks of the
// part second, so the product never leaves 64 bits.
constexpr uint64_t ticks_for_clock(uint64_t us) {
    return us / kMicrosecondsPerSecond * kTicksPerSecond +
           us % kMicrosecondsPerSecond * kTicksPerSecond / kMicrosecondsPerSecond;
}

// True when the tick count at `us` fits the game's 32-bit count.
constexpr bool ticks_fit(uint64_t us) {
    return us / kMicrosecondsPerSecond <= kLastWholeSecond && ticks_for_clock(us) <= UINT32_MAX;
}

}  // namespace virtual_time
