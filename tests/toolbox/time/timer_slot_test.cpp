// The Time Manager slot: install, PrimeTime, RmvTime and the virtual clock.
#include "toolbox/time/timer_slot.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"

namespace {

// Guest address of the timer record. SetUp fills its first 14 bytes, and the tests read 22 bytes
// from here. The words at +14 and +18 must be zero for install to accept the record.
constexpr uint32_t kTask = 0x10006000u;
constexpr uint32_t kRoutine = 0x10450010u;

// Compares the whole structure byte for byte, so the clock, the deadline, the counters and the
// flags must all match, not just the task and the routine.
bool same_slot(const ClassicTimerSlot& a, const ClassicTimerSlot& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class TimerSlot : public ::testing::Test {
  protected:
    // Each word gets a non-zero marker except tmAddr, which is set to kRoutine because install
    // refuses a record whose tmAddr differs from the routine it is given. The markers show which
    // words install clears.
    void SetUp() override {
        guest.put32(kTask + 0, 0xAAAAAAAAu);   // qLink: stale queue link
        guest.put16(kTask + 4, 0xBBBB);        // qType
        guest.put32(kTask + 6, kRoutine);      // tmAddr
        guest.put32(kTask + 10, 0xCCCCCCCCu);  // tmCount
    }
    void install() { ASSERT_EQ(classic_timer_install(&slot, &guest.state, kTask, kRoutine), 0); }
    // out is preset to all ones so a test can tell that advance wrote it: it holds the routine
    // address after a firing and 0 when nothing fires. The result is 0 when nothing fires, 1 when
    // the task fires and 2 when the call is refused.
    int advance_to(uint64_t t) {
        out = 0xFFFFFFFFu;
        return classic_timer_advance(&slot, &guest.state, t, &out);
    }
    TestGuest guest;
    ClassicTimerSlot slot{};
    uint32_t out = 0;
};

// Install zeroes qLink, qType and tmCount and keeps tmAddr. The slot records the task and routine
// as installed but not yet armed.
TEST_F(TimerSlot, InstallClearsTheRecordAndFillsTheSlot) {
    install();
    EXPECT_EQ(guest.get32(kTask), 0u);
    EXPECT_EQ(guest.get16(kTask + 4), 0u);
    EXPECT_EQ(guest.get32(kTask + 10), 0u);
    EXPECT_EQ(guest.get32(kTask + 6), kRoutine);
    EXPECT_EQ(slot.task, kTask);
    EXPECT_EQ(slot.routine, kRoutine);
    EXPECT_EQ(slot.installed, 1u);
    EXPECT_EQ(slot.armed, 0u);
}

// Each refusal answers 2 and leaves the slot and all 22 record bytes as they were. The last row
// starts its record 21 bytes before the end of guest memory, one byte short of a full record.
TEST_F(TimerSlot, InstallRefusalsChangeNothing) {
    struct Case {
        const char* name;
        uint32_t task, routine;
        uint32_t poke, value;  // a record word to set first (0: none)
        bool installedBefore;
    } const cases[] = {
        {"second install", kTask, kRoutine, 0, 0, true},
        {"tmAddr differs", kTask, kRoutine + 4, 0, 0, false},
        {"tmWakeUp set", kTask, kRoutine, kTask + 14, 1, false},
        {"tmReserved set", kTask, kRoutine, kTask + 18, 0x80000000u, false},
        {"routine 0", kTask, 0, 0, 0, false},
        {"record past memory", 0x11000000u - 21u, kRoutine, 0, 0, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Restores the marker words before each row. The word poked at +14 or +18 is not written
        // by SetUp, so it is cleared again at the end of the row.
        TimerSlot::SetUp();
        if (row.poke != 0) guest.put32(row.poke, row.value);
        slot = ClassicTimerSlot{};
        // Simulates a slot that already holds another record, so this refusal comes from the
        // second install and not from this record's contents.
        if (row.installedBefore) slot.installed = 1, slot.task = 0x10007000u, slot.routine = kRoutine;
        const ClassicTimerSlot before = slot;
        const auto record = guest.get_bytes(kTask, 22);
        EXPECT_EQ(classic_timer_install(&slot, &guest.state, row.task, row.routine), 2);
        EXPECT_TRUE(same_slot(slot, before));
        EXPECT_EQ(guest.get_bytes(kTask, 22), record);
        if (row.poke != 0) guest.put32(row.poke, 0);
    }
}

TEST_F(TimerSlot, InstallFaultAfterClearingTheLinkLeavesTheSlotEmpty) {
    // An odd record passes the checks, clears qLink, then cannot take qType.
    constexpr uint32_t odd = kTask + 0x101;
    guest.put32(odd, 0xAAAAAAAAu);
    guest.put32(odd + 6, kRoutine);
    guest.put32(odd + 10, 0xCCCCCCCCu);
    // Status 1 reports the fault. The slot stays all zero even though qLink was already written,
    // so install fills the slot only after all its record writes succeed, and it writes qLink
    // before qType and tmCount.
    EXPECT_EQ(classic_timer_install(&slot, &guest.state, odd, kRoutine), 1);
    EXPECT_TRUE(same_slot(slot, ClassicTimerSlot{}));
    EXPECT_EQ(guest.get32(odd), 0u);                // the link is already cleared
    EXPECT_EQ(guest.get32(odd + 10), 0xCCCCCCCCu);  // tmCount not reached
}

// A positive count is in milliseconds: 16 gives a deadline of 1,000,000 + 16 × 1000 = 1,016,000
// µs. While the task is armed, qType holds 0x8000. The firing advance clears qType and armed,
// counts the firing, and leaves the task installed.
TEST_F(TimerSlot, DeadlineIsReachedExactlyAtTheCount) {
    slot.nowUS = 1000000u;  // the clock as the session starts it from 60 ticks
    const uint64_t n = slot.nowUS;
    install();
    ASSERT_EQ(classic_timer_prime(&slot, &guest.state, kTask, 16), 0);
    EXPECT_EQ(slot.deadlineUS, n + 16000);
    EXPECT_EQ(guest.get16(kTask + 4), 0x8000u);

    // One microsecond short of the deadline nothing fires; the task fires once the clock reaches
    // the deadline.
    EXPECT_EQ(advance_to(n + 15999), 0);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(guest.get16(kTask + 4), 0x8000u);
    EXPECT_EQ(advance_to(n + 16000), 1);
    EXPECT_EQ(out, kRoutine);
    EXPECT_EQ(guest.get16(kTask + 4), 0u);
    EXPECT_EQ(slot.firedCount, 1u);
    EXPECT_EQ(slot.armed, 0u);
    EXPECT_EQ(slot.installed, 1u);
}

// A negative count means microseconds, so -500 arms the task 500 µs ahead.
struct PrimeCase {
    const char* name;
    int32_t count;
    uint64_t step;  // advance after priming
    int expected;
};

// In the last row, 0x7FFFFFFF ms is 2,147,483,647,000 µs, so a step of 2,147,483,646,999 lands one
// microsecond before the deadline and nothing fires. Count 0 arms the task at the current clock,
// so an advance by zero fires it.
TEST_F(TimerSlot, TimerTable) {
    const PrimeCase cases[] = {
        {"microseconds: -500 not yet at 499", -500, 499, 0},
        {"microseconds: -500 at 500", -500, 500, 1},
        {"count 0 fires on an advance by zero", 0, 0, 1},
        {"milliseconds far past fire once", 1, 5000000, 1},
        {"largest millisecond count", 0x7FFFFFFF, 2147483646999ull, 0},
    };
    for (const PrimeCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh slot at clock 777, so firedCount and the deadline do not
        // carry over between rows.
        slot = ClassicTimerSlot{};
        slot.nowUS = 777;
        install();
        ASSERT_EQ(classic_timer_prime(&slot, &guest.state, kTask, row.count), 0);
        EXPECT_EQ(advance_to(777 + row.step), row.expected);
        // The clock moves to the target whether or not the task fires.
        EXPECT_EQ(slot.nowUS, 777 + row.step);
        EXPECT_EQ(slot.firedCount, row.expected == 1 ? 1u : 0u);
    }
}

// Advancing far past the deadline fires only once. After firing, the task is disarmed, so later
// advances answer 0, even when repeated to the same time.
TEST_F(TimerSlot, OneExpiryPerPrime) {
    install();
    ASSERT_EQ(classic_timer_prime(&slot, &guest.state, kTask, 1), 0);
    EXPECT_EQ(advance_to(1000000000), 1);
    EXPECT_EQ(advance_to(2000000000), 0);
    EXPECT_EQ(advance_to(2000000000), 0);
    // Re-priming arms it relative to the new clock.
    ASSERT_EQ(classic_timer_prime(&slot, &guest.state, kTask, 2), 0);
    // 2,000,000,000 + 2 × 1000: the deadline counts from the clock at priming time, not from the
    // earlier deadline.
    EXPECT_EQ(slot.deadlineUS, 2000002000u);
    EXPECT_EQ(advance_to(2000001999), 0);
    EXPECT_EQ(advance_to(2000002000), 1);
    EXPECT_EQ(slot.firedCount, 2u);
}

// The second prime discards the 10 ms deadline; -3 arms the task 3 µs from clock 0.
TEST_F(TimerSlot, PrimingAnArmedTaskReplacesItsDeadline) {
    install();
    ASSERT_EQ(classic_timer_prime(&slot, &guest.state, kTask, 10), 0);
    ASSERT_EQ(classic_timer_prime(&slot, &guest.state, kTask, -3), 0);
    EXPECT_EQ(slot.deadlineUS, 3u);
    EXPECT_EQ(advance_to(3), 1);
}

// The clock never moves backwards, so 4999 after 5000 is refused. A null out pointer and a record
// that no longer fits in guest memory are refused as well. All three answer 2 and leave the clock
// at 5000, even though the task is not armed.
TEST_F(TimerSlot, AdvanceRefusals) {
    install();
    slot.nowUS = 5000;
    EXPECT_EQ(advance_to(4999), 2);
    EXPECT_EQ(slot.nowUS, 5000u);
    EXPECT_EQ(classic_timer_advance(&slot, &guest.state, 6000, nullptr), 2);
    EXPECT_EQ(slot.nowUS, 5000u);
    // The record no longer lies in guest memory.
    guest.state.size = kTask + 10 - guest.state.base;
    // Memory now ends at kTask + 10, which cuts off tmCount and the words after it.
    EXPECT_EQ(advance_to(6000), 2);
    EXPECT_EQ(slot.nowUS, 5000u);
}

// Prime and remove answer 2 when nothing is installed and for any address other than the installed
// record's. In both cases neither the slot nor qType changes.
TEST_F(TimerSlot, PrimeAndRemoveOnlyTheInstalledRecord) {
    const ClassicTimerSlot empty{};
    EXPECT_EQ(classic_timer_prime(&slot, &guest.state, kTask, 1), 2);  // nothing installed
    EXPECT_EQ(classic_timer_remove(&slot, &guest.state, kTask), 2);
    EXPECT_TRUE(same_slot(slot, empty));
    install();
    const ClassicTimerSlot before = slot;
    EXPECT_EQ(classic_timer_prime(&slot, &guest.state, kTask + 2, 1), 2);
    EXPECT_EQ(classic_timer_remove(&slot, &guest.state, kTask + 2), 2);
    EXPECT_TRUE(same_slot(slot, before));
    EXPECT_EQ(guest.get16(kTask + 4), 0u);
}

// The deadline must fit in 64 bits. From UINT64_MAX - 10, a count of -11 µs would wrap, so it is
// refused and the task stays unarmed; -10 lands exactly on UINT64_MAX.
TEST_F(TimerSlot, PrimeRefusesADeadlinePastTheClockRange) {
    install();
    slot.nowUS = UINT64_MAX - 10;
    EXPECT_EQ(classic_timer_prime(&slot, &guest.state, kTask, -11), 2);
    EXPECT_EQ(slot.armed, 0u);
    EXPECT_EQ(guest.get16(kTask + 4), 0u);
    EXPECT_EQ(classic_timer_prime(&slot, &guest.state, kTask, -10), 0);
    EXPECT_EQ(slot.deadlineUS, UINT64_MAX);
}

// Remove writes the time left into tmCount: up to 0x7FFFFFFF µs as a negated microsecond count,
// and beyond that as milliseconds rounded up. For example, 16 ms primed with 6 ms elapsed leaves
// 10,000 µs, written as -10000. INT32_MIN primes 0x80000000 µs, one more than the microsecond form
// holds, so 2,147,483.648 ms rounds up to 2,147,484. A task never primed or already expired gets
// 0.
TEST_F(TimerSlot, RmvTimeWritesTheUnexpiredTime) {
    struct Case {
        const char* name;
        bool prime;
        int32_t count;
        uint64_t elapsed;
        uint32_t tmCount;
    } const cases[] = {
        {"6 ms into 16 ms", true, 16, 6000, static_cast<uint32_t>(-10000)},
        {"never primed", false, 0, 0, 0},
        {"expired", true, 16, 16000, 0},
        {"3,000 seconds left, in milliseconds", true, 3000000, 0, 3000000u},
        {"0x7FFFFFFF us still in microseconds", true, -0x7FFFFFFF, 0, 0x80000001u},
        {"0x80000000 us rounds up to milliseconds", true, INT32_MIN, 0, 2147484u},
        {"0x80000001 us rounds up", true, 2147484, 351, 2147484u},
        {"exactly 3,000,001 ms", true, 3000001, 0, 3000001u},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh slot per row lets install accept the record and restarts the clock at 0, so
        // elapsed is also the absolute time advanced to.
        slot = ClassicTimerSlot{};
        install();
        if (row.prime) {
            ASSERT_EQ(classic_timer_prime(&slot, &guest.state, kTask, row.count), 0);
        }
        if (row.elapsed != 0) advance_to(row.elapsed);
        ASSERT_EQ(classic_timer_remove(&slot, &guest.state, kTask), 0);
        EXPECT_EQ(guest.get32(kTask + 10), row.tmCount) << hex32(guest.get32(kTask + 10));
        EXPECT_EQ(guest.get16(kTask + 4), 0u);
        EXPECT_EQ(slot.installed, 0u);
        EXPECT_EQ(slot.armed, 0u);
        EXPECT_EQ(slot.task, kTask);  // kept until the next install
        EXPECT_EQ(slot.routine, kRoutine);
    }
}

// After removal, an advance past the old deadline fires nothing. Remove clears installed, so a
// second install of the same record is accepted.
TEST_F(TimerSlot, RemovedTaskNoLongerFires) {
    install();
    ASSERT_EQ(classic_timer_prime(&slot, &guest.state, kTask, 1), 0);
    ASSERT_EQ(classic_timer_remove(&slot, &guest.state, kTask), 0);
    EXPECT_EQ(advance_to(5000), 0);
    EXPECT_EQ(slot.firedCount, 0u);
    // After removal the task can be installed again.
    guest.put32(kTask + 10, 0);
    EXPECT_EQ(classic_timer_install(&slot, &guest.state, kTask, kRoutine), 0);
}

}  // namespace
