/*
 * Reads CLOCK_MONOTONIC and folds its seconds and nanoseconds into one microsecond count.
 */
#include "app/host/probe_clock.h"

#include <time.h>

uint64_t monotonicUS() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}
