// The virtual clock and the tick count: where the clock starts, how time
// carries into ticks, the range limits, and what each refused advance leaves.
#include "session/virtual_time_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "session/virtual_time.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

constexpr uint32_t kFullMemory = 0x1000000u;
// The last two memory cases use this size and one byte less.
constexpr uint32_t kTimerStackReach = 0x1EC000u;  // guest bytes up to the timer stack top
constexpr uint64_t kSecond = 1000000u;

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The last two fields have defaults, so most rows give full memory and the live stage on.
struct ClockCase {
    const char* what;
    uint32_t ticks;       // the window's tick count before the advance
    uint64_t nowUS;       // the clock before the advance
    uint32_t advance;     // microseconds
    int status;           // expected answer
    uint64_t nowAfter;    // expected clock after
    uint32_t ticksAfter;  // expected tick count after
    uint32_t memory = kFullMemory;
    uint32_t liveStage = 1;
};

// Lets the test runner print a failing row by its description.
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.what;
}

class ClockTableTest : public ::testing::TestWithParam<ClockCase> {};

// Each row starts from a fresh value-initialised session. Only the stage, the tick count and the
// clock are set from the row.
TEST_P(ClockTableTest, AdvancesOrLeavesWhatTheRefusalLeaves) {
    const ClockCase& c = GetParam();
    GuestMemoryFixture memory(kGuestBase, c.memory);
    auto session = std::make_unique<Exploration>();
    session->windowState.liveStage = c.liveStage;
    session->windowState.ticks = c.ticks;
    session->timer.nowUS = c.nowUS;

    EXPECT_EQ(exploration_advance_time(session.get(), &memory.state(), c.advance), c.status) << c.what;
    EXPECT_EQ(session->timer.nowUS, c.nowAfter)
        << c.what << ": nowUS " << hex(session->timer.nowUS) << " expected " << hex(c.nowAfter);
    EXPECT_EQ(session->windowState.ticks, c.ticksAfter)
        << c.what << ": ticks " << hex(session->windowState.ticks) << " expected " << hex(c.ticksAfter);
    // No row's advance may fire the timer.
    EXPECT_EQ(exploration_timer_fired(session.get()), 0u) << c.what;
}

constexpr uint64_t kLastSecondStart = virtual_time::kLastWholeSecond * kSecond;  // 71,582,788 s
// 71,582,788 times 60 is 4,294,967,280, which is 15 ticks short of 2^32 - 1.
constexpr uint32_t kLastSecondTicks = 71582788u * 60u;                           // 4,294,967,280

// The clock starts at the first microsecond showing the tick count, rounded up: 61 ticks give
// 1,016,666.7, which rounds up to 1,016,667. An advance first lifts the clock to at least that
// start and then adds its microseconds. For example, 3,600 ticks lift 1 s to 60 s, plus 16,666 µs
// gives 60,016,666, which stays at 3,600 ticks.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockTableTest,
    ::testing::Values(
        ClockCase{"first advance starts the clock from 600 ticks", 600, 0, 0, 0, 10 * kSecond, 600},
        ClockCase{"the start rounds up, so 61 ticks stay 61", 61, 0, 0, 0, 1016667, 61},
        ClockCase{"and 62 ticks stay 62", 62, 0, 0, 0, 1033334, 62},
        ClockCase{"a tick count divisible by 3 starts exactly", 63, 0, 0, 0, 1050000, 63},
        ClockCase{"a full tick carries", 59, 999999, 1, 0, kSecond, 60},
        ClockCase{"16,666 us past a second is not yet a tick", 60, 1016666, 0, 0, 1016666, 60},
        ClockCase{"waits moved ticks to 61 past the clock: ticks stay 61", 61, kSecond, 0, 0, 1016667, 61},
        ClockCase{"Delay moved ticks far ahead: the clock follows", 3600, kSecond, 16666, 0, 60016666, 3600},
        ClockCase{"a clock ahead of the ticks is kept", 60, 2 * kSecond, 8333, 0, 2008333, 120},
        ClockCase{"the largest host step", 0, 5 * kSecond, 100000, 0, 5100000, 306},
        ClockCase{"the last whole second is reached", 0, kLastSecondStart - 100000, 100000, 0,
                  kLastSecondStart, kLastSecondTicks},
        ClockCase{"the last tick that fits 32 bits", 0, kLastSecondStart, 266666, 0,
                  kLastSecondStart + 266666, 0xFFFFFFFFu},
        ClockCase{"a tick count past 2^32 - 1 is refused", 0, kLastSecondStart, 266667, 2, kLastSecondStart,
                  0},
        ClockCase{"the next whole second is refused", 7, kLastSecondStart + 900000, 100000, 2,
                  kLastSecondStart + 900000, 7},
        ClockCase{"time past 2^64 - 1 is refused", 1, UINT64_MAX - 5, 10, 2, UINT64_MAX - 5, 1},
        ClockCase{"memory short of the timer stack: the clock's start stays", 600, 0, 1000, 2, 10 * kSecond,
                  600, kTimerStackReach - 1},
        ClockCase{"memory just reaching the timer stack is enough", 600, 0, 1000, 0, 10 * kSecond + 1000, 600,
                  kTimerStackReach},
        ClockCase{"before the live stage nothing moves", 600, 0, 1000, 2, 0, 600, kFullMemory, 0}));

TEST(VirtualTimeTest, NullSessionOrStateIsRefused) {
    GuestMemoryFixture memory;
    auto session = std::make_unique<Exploration>();
    session->windowState.liveStage = 1;
    session->windowState.ticks = 600;
    // A null session or guest state is refused with 2, and the clock is not started.
    EXPECT_EQ(exploration_advance_time(nullptr, &memory.state(), 10), 2);
    EXPECT_EQ(exploration_advance_time(session.get(), nullptr, 10), 2);
    EXPECT_EQ(session->timer.nowUS, 0u);
    EXPECT_EQ(exploration_timer_fired(nullptr), 0u);
}

// Whatever the waits did to the tick count between advances, the count the
// game reads never goes back.
TEST(VirtualTimeTest, TicksNeverGoBackAcrossWaitsAndAdvances) {
    GuestMemoryFixture memory;
    auto session = std::make_unique<Exploration>();
    session->windowState.liveStage = 1;
    session->windowState.ticks = 1;
    uint32_t last = 0;
    // Each frame adds a wait of 0 to 2 ticks and then advances 0 to 8,999 µs. The tick count must
    // never fall below its value before the advance, nor below the previous frame's count.
    for (uint32_t frame = 0; frame < 2000; ++frame) {
        // A wait of 0..2 ticks, as Delay or the loading wait would make.
        session->windowState.ticks += frame % 3;
        const uint32_t before = session->windowState.ticks;
        ASSERT_EQ(exploration_advance_time(session.get(), &memory.state(), (frame * 7919u) % 9000u), 0);
        ASSERT_GE(session->windowState.ticks, before) << "frame " << frame;
        ASSERT_GE(session->windowState.ticks, last) << "frame " << frame;
        last = session->windowState.ticks;
    }
}

// The clock started from the tick count the game counted: the first
// microsecond that shows exactly that count.
TEST(VirtualTimeClockTest, ClockStartsFromTheTickCountRoundedUp) {
    const struct {
        uint32_t ticks;
        uint64_t us;
    } rows[] = {{0, 0}, {1, 16667}, {60, 1000000}, {600, 10000000}, {0xFFFFFFFFu, 71582788250000u}};
    for (const auto& row : rows) EXPECT_EQ(virtual_time::clock_for_ticks(row.ticks), row.us) << row.ticks;
}

TEST(VirtualTimeClockTest, RoundingBothWays) {
    for (uint32_t ticks : {0u, 1u, 2u, 3u, 59u, 60u, 61u, 1000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        // Because the clock value is the first microsecond that shows a count, converting back
        // gives the same count. One microsecond earlier still shows the count before it. Zero is
        // skipped, as there is no earlier microsecond.
        const uint64_t us = virtual_time::clock_for_ticks(ticks);
        EXPECT_EQ(virtual_time::ticks_for_clock(us), ticks) << "ticks " << hex(ticks);
        if (us > 0) {
            EXPECT_EQ(virtual_time::ticks_for_clock(us - 1), ticks - 1u) << "ticks " << hex(ticks);
        }
    }
}

}  // namespace
