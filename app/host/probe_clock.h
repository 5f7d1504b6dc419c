// The host's one clock: the system's monotonic clock in microseconds. The
// launch, the frame loop, the failure report and the harness all read it
// through the host's clock function, which tests replace with a fake.
#pragma once

#include <cstdint>
#include <functional>

// Whole seconds x 1,000,000 + nanoseconds / 1,000 of CLOCK_MONOTONIC.
uint64_t monotonicUS();

using ProbeClock = std::function<uint64_t()>;
