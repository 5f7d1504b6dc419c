// The timer task call-in: an expiry runs the game's frame-timer routine once
// on a copy of the registers, with only PrimeTime served; a routine that does
// anything else, or never returns, fails the advance.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "guest/core/guest_program.h"
#include "guest/game/game_graph.h"
#include "session/virtual_time.h"
#include "session/virtual_time_clock.h"
#include "session/virtual_time_plan.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/ppc_encoder.h"
#include "toolbox/time/timer_slot.h"

namespace {

using namespace ppc_asm;

// The game's address map, repeated because it shares names with the
// Toolbox headers the session record brings in.
constexpr uint32_t kCodeStart = 0x10000000u;
constexpr uint32_t kStubAreaStart = 0x100281B0u;
constexpr uint32_t kStubStride = 24;
constexpr uint32_t kStubCount = 337;
constexpr uint32_t kFrameTimerRoutine = 0x1000B674u;
constexpr uint32_t kPrimeTimeStub = 0x10029C98u;
constexpr uint32_t kBlockMoveStub = 0x10028330u;
constexpr uint32_t kToc = 0x1002A3A0u;

constexpr uint32_t kTask = 0x1002CFBCu;         // the game's frameTimerTask
constexpr uint32_t kFrameTick = 0x1002CFD6u;    // set to 1 by the routine
constexpr uint32_t kFramePeriod = 0x1002CFB8u;  // PrimeTime's count, milliseconds
constexpr uint32_t kDescriptor = 0x10400010u;   // stands for the routine descriptor
constexpr uint32_t kRecord = 0x10100000u;       // routine's runs, then its r1, r2, r3 at entry
constexpr uint32_t kOtherTask = 0x1002D100u;
constexpr uint32_t kCodeBlockSize = kStubAreaStart + kStubStride * kStubCount - kCodeStart;

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

enum class Routine {
    kFrameTimer,       // counts a run, sets frameTick, PrimeTime(task, framePeriod), returns
    kCallsBlockMove,   // counts a run, then calls BlockMove before PrimeTime
    kNeverReturns,     // counts a run, then branches to itself
    kFaults,           // counts a run, then loads from below guest memory
    kPrimesOtherTask,  // counts a run, PrimeTime on another record
    kLongBeforePrime,  // 6,000 steps of loop, then PrimeTime and return: within budget
    kLongAroundPrime,  // 6,000 steps, PrimeTime, 6,000 more: the budget covers both passes
};

// A loop of 2 x iterations steps (addi, bdnz) after li and mtctr.
void emit_loop(CodeCursor& code, int32_t iterations) {
    code.emit(li(5, iterations));
    code.emit(mtctr(5));
    const uint32_t top = code.emit(addi(6, 6, 1));
    code.emit(bdnz(code.pc(), top));
}

void emit_prime_time(CodeCursor& code, uint32_t task) {
    if (task != kTask) {
        code.emit(lis(3, static_cast<int32_t>(task >> 16)));
        code.emit(ori(3, 3, task & 0xFFFFu));
    }
    code.emit(lis(9, 0x1003));
    code.emit(lwz(4, static_cast<int32_t>(kFramePeriod - 0x10030000u), 9));
    code.emit(bl(code.pc(), kPrimeTimeStub));
    code.emit(lwz(2, 20, 1));
}

std::unique_ptr<const GuestProgram> build_routine(Routine routine) {
    ProgramImage image(kCodeStart, kCodeBlockSize);
    CodeCursor code(image, kFrameTimerRoutine);
    // Prologue: frame, count the run, note r1, r2, r3 as the routine found them.
    code.emit(mflr(0));
    code.emit(lis(9, static_cast<int32_t>(kRecord >> 16)));
    code.emit(stw(1, 4, 9));
    code.emit(stw(2, 8, 9));
    code.emit(stw(3, 12, 9));
    code.emit(lwz(10, 0, 9));
    code.emit(addi(10, 10, 1));
    code.emit(stw(10, 0, 9));
    code.emit(stw(0, 8, 1));
    code.emit(stwu(1, -64, 1));
    code.emit(lis(9, 0x1003));
    code.emit(li(10, 1));
    code.emit(stb(10, static_cast<int32_t>(kFrameTick - 0x10030000u), 9));

    switch (routine) {
        case Routine::kFrameTimer:
            emit_prime_time(code, kTask);
            break;
        case Routine::kCallsBlockMove:
            code.emit(bl(code.pc(), kBlockMoveStub));
            emit_prime_time(code, kTask);
            break;
        case Routine::kNeverReturns:
            code.emit(b(code.pc(), code.pc()));
            break;
        case Routine::kFaults:
            code.emit(lis(9, 0x0FFF));
            code.emit(lwz(3, 0, 9));
            break;
        case Routine::kPrimesOtherTask:
            emit_prime_time(code, kOtherTask);
            break;
        case Routine::kLongBeforePrime:
            emit_loop(code, 3000);
            emit_prime_time(code, kTask);
            break;
        case Routine::kLongAroundPrime:
            emit_loop(code, 3000);
            emit_prime_time(code, kTask);
            emit_loop(code, 3000);
            break;
    }
    code.emit(addi(1, 1, 64));
    code.emit(lwz(0, 8, 1));
    code.emit(mtlr(0));
    code.emit(blr());

    const std::vector<CodeRun> runs = {{kFrameTimerRoutine, code.pc() - 4}};
    CodeSetLayout layout;
    layout.block_address = kCodeStart;
    layout.runs = runs;
    layout.stub_first = kStubAreaStart;
    layout.stub_stride = kStubStride;
    layout.stub_count = kStubCount;
    GuestProgramBuild build = guest_program_build(layout, image.bytes().data(), image.bytes().size());
    EXPECT_TRUE(build.program) << build.error;
    return std::move(build.program);
}

bool same_registers(const GuestState& a, const GuestState& b) {
    return std::memcmp(a.r, b.r, sizeof a.r) == 0 && a.lr == b.lr && a.ctr == b.ctr && a.cr == b.cr &&
           a.xer == b.xer && a.base == b.base && a.size == b.size && a.bytes == b.bytes &&
           a.current_vref == b.current_vref && std::memcmp(a.fpr, b.fpr, sizeof a.fpr) == 0;
}

class TimerTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GuestState& s = memory.state();
        for (uint32_t i = 0; i < 32; ++i) s.r[i] = 0xC0DE0000u + i;
        s.r[1] = 0x1004E000u;
        s.r[2] = kToc;
        s.lr = 0x100033FCu;
        s.ctr = 0x1234u;
        s.cr = 0x20000000u;
        s.xer = kXerCa;
        for (uint32_t i = 0; i < 32; ++i) s.fpr[i] = 0x4000000000000000ull + i;

        session = std::make_unique<Exploration>();
        session->windowState.liveStage = 1;
        session->windowState.ticks = 600;
        // As the game's timer descriptor call leaves it: the clock started from the ticks.
        session->timerRoutine = kDescriptor;
        session->timer.nowUS = virtual_time::clock_for_ticks(600);
        memory.write32(kFramePeriod, 16);
        memory.write32(kTask + 6, kDescriptor);  // tmAddr
        ASSERT_EQ(classic_timer_install(&session->timer, &s, kTask, kDescriptor), 0);
        ASSERT_EQ(classic_timer_prime(&session->timer, &s, kTask, 16), 0);
    }
    void TearDown() override { mazzle_graph_install(nullptr); }

    void install(Routine routine) { mazzle_graph_install(build_routine(routine)); }
    int advance(uint32_t us) { return exploration_advance_time(session.get(), &memory.state(), us); }
    uint32_t runs() const { return memory.read32(kRecord); }

    GuestMemoryFixture memory;
    std::unique_ptr<Exploration> session;
};

TEST_F(TimerTaskTest, FiresAtItsDeadlineOnACopyOfTheRegisters) {
    install(Routine::kFrameTimer);
    const GuestState live = memory.state();
    const uint64_t start = session->timer.nowUS;

    ASSERT_EQ(advance(15999), 0);
    EXPECT_EQ(runs(), 0u);
    EXPECT_EQ(exploration_timer_fired(session.get()), 0u);

    ASSERT_EQ(advance(1), 0);
    EXPECT_EQ(runs(), 1u);
    EXPECT_EQ(exploration_timer_fired(session.get()), 1u);
    EXPECT_EQ(memory.read8(kFrameTick), 1u);
    EXPECT_TRUE(same_registers(memory.state(), live)) << "live r3 " << hex(memory.state().r[3]);
    // The routine ran on its own stack, with the game's TOC and the task in r3.
    EXPECT_EQ(memory.read32(kRecord + 4), kTimerTaskStackTop);
    EXPECT_EQ(memory.read32(kRecord + 8), kToc);
    EXPECT_EQ(memory.read32(kRecord + 12), kTask);
    // Re-primed relative to the new time: armed, qType primed, TOC stored by PrimeTime.
    EXPECT_EQ(session->timer.nowUS, start + 16000);
    EXPECT_EQ(session->timer.armed, 1u);
    EXPECT_EQ(session->timer.deadlineUS, start + 32000) << hex(session->timer.deadlineUS);
    EXPECT_EQ(memory.read16(kTask + 4), kTmTaskPrimed);
    EXPECT_EQ(memory.read32(kTimerTaskStackTop - 64 + 20), kToc);
    EXPECT_EQ(session->windowState.ticks, 600u);  // 16 ms is not yet a tick past 600
}

TEST_F(TimerTaskTest, ALongAdvanceRunsTheTaskOnce) {
    install(Routine::kFrameTimer);
    ASSERT_EQ(advance(100000), 0);
    EXPECT_EQ(runs(), 1u);
    EXPECT_EQ(exploration_timer_fired(session.get()), 1u);
    EXPECT_EQ(session->windowState.ticks, 606u);
    // Primed again from the new time: the next expiry is a whole period away.
    ASSERT_EQ(advance(15999), 0);
    EXPECT_EQ(runs(), 1u);
    ASSERT_EQ(advance(1), 0);
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(exploration_timer_fired(session.get()), 2u);
}

TEST_F(TimerTaskTest, TheBudgetIsSharedByEveryPass) {
    install(Routine::kLongBeforePrime);
    EXPECT_EQ(advance(16000), 0) << "6,000 steps and a PrimeTime fit 10,000";
    install(Routine::kLongAroundPrime);
    const GuestState live = memory.state();
    EXPECT_EQ(advance(16000), 2) << "6,000 steps on each side of PrimeTime do not";
    EXPECT_TRUE(same_registers(memory.state(), live));
    EXPECT_EQ(runs(), 2u);
}

struct FailingCase {
    const char* what;
    Routine routine;
    uint32_t armedAfter;  // whether PrimeTime was served before the failure
};

void PrintTo(const FailingCase& c, std::ostream* os) {
    *os << c.what;
}

class FailingTimerTaskTest : public TimerTaskTest, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailingTimerTaskTest, AnswersTwoAndKeepsTheLiveRegisters) {
    const FailingCase& c = GetParam();
    install(c.routine);
    const GuestState live = memory.state();
    const uint64_t start = session->timer.nowUS;

    EXPECT_EQ(advance(50000), 2) << c.what;
    EXPECT_TRUE(same_registers(memory.state(), live)) << c.what << ": live r3 " << hex(memory.state().r[3]);
    EXPECT_EQ(runs(), 1u) << c.what;
    // The expiry stays counted and the new time and ticks stay.
    EXPECT_EQ(exploration_timer_fired(session.get()), 1u) << c.what;
    EXPECT_EQ(session->timer.nowUS, start + 50000) << c.what;
    EXPECT_EQ(session->windowState.ticks, 603u) << c.what;
    EXPECT_EQ(session->timer.armed, c.armedAfter) << c.what;
    EXPECT_EQ(memory.read8(kFrameTick), 1u) << c.what << ": guest memory keeps what the routine wrote";
}

INSTANTIATE_TEST_SUITE_P(Table, FailingTimerTaskTest,
                         ::testing::Values(FailingCase{"calls BlockMove", Routine::kCallsBlockMove, 0},
                                           FailingCase{"never returns", Routine::kNeverReturns, 0},
                                           FailingCase{"faults", Routine::kFaults, 0},
                                           FailingCase{"primes another task", Routine::kPrimesOtherTask, 0}));

TEST_F(TimerTaskTest, AnotherRoutineDescriptorIsNotRun) {
    install(Routine::kFrameTimer);
    session->timerRoutine = kDescriptor + 4;
    EXPECT_EQ(advance(20000), 2);
    EXPECT_EQ(runs(), 0u);
    EXPECT_EQ(exploration_timer_fired(session.get()), 1u);
    EXPECT_EQ(session->windowState.ticks, 601u) << "the tick count is already updated";
    EXPECT_EQ(session->timer.armed, 0u);
}

TEST_F(TimerTaskTest, NoGameProgramFailsTheExpiry) {
    mazzle_graph_install(nullptr);
    const GuestState live = memory.state();
    EXPECT_EQ(advance(16000), 2);
    EXPECT_EQ(exploration_timer_fired(session.get()), 1u);
    EXPECT_TRUE(same_registers(memory.state(), live));
}

TEST_F(TimerTaskTest, ARecordThatLeftGuestMemoryIsRefusedWithNothingNew) {
    install(Routine::kFrameTimer);
    session->timer.task = 0x10FFFFF0u;  // its 22 bytes pass the end of guest memory
    const uint64_t start = session->timer.nowUS;
    EXPECT_EQ(advance(16000), 2);
    EXPECT_EQ(session->timer.nowUS, start);
    EXPECT_EQ(session->windowState.ticks, 600u);
    EXPECT_EQ(exploration_timer_fired(session.get()), 0u);
    EXPECT_EQ(runs(), 0u);
}

}  // namespace
