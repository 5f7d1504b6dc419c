// The refill call-in on its own: argument checks, and a run of the game's
// refill routine that leaves the register file exactly as it was.
#include <gtest/gtest.h>

#include "tests/toolbox/sound/double_buffer_test_support.h"

namespace {

using namespace sound_test;

// The call-in runs the routine named by the vector with the channel and buffer as arguments, on
// the given stack and within the step budget. It fills out with the final pc, stop, budget and
// steps, then puts every guest register back exactly as it was.
TEST(DoubleBufferRefill, RunsTheRoutineOnItsOwnStackAndRestoresTheRegisters) {
    ASSERT_NE(nullptr, refill_program());
    StreamGuest guest;
    // Zero frames and zero flags make buffer 1 empty, so the refill's writes can be seen
    // afterwards.
    guest.write_buffer(kBuffer1, 0, 0);
    const GuestState before = guest.state();
    RunControl out{};
    ASSERT_EQ(0, classic_audio_callback_run(refill_program(), &guest.state(), kDoubleBackVectorA, kChannel,
                                            kBuffer1, kSoundCallbackStack, kSoundCallbackBudget, &out));
    EXPECT_TRUE(same_registers(before, guest.state())) << registers_text(guest.state());
    EXPECT_EQ(kSoundCallbackSentinel, out.pc);
    EXPECT_EQ(kSoundCallbackSentinel, out.stop);
    EXPECT_EQ(kSoundCallbackBudget, out.budget);
    EXPECT_EQ(28u, out.steps) << "27 instructions of the routine and the BlockMove stub";
    // What the routine wrote stays.
    EXPECT_EQ(kFrames, guest.memory.read32(kBuffer1));
    EXPECT_EQ(kBufferReady, guest.flags_of(kBuffer1));
    EXPECT_EQ(1u, guest.memory.read32(kRefillCount));
    // Its frame sits just below the refill stack; the caller's stack is untouched.
    EXPECT_EQ(kSoundCallbackStack, guest.memory.read32(kSoundCallbackStack - 64));
    // The word at the routine's frame base links back to kSoundCallbackStack, and offset 56 in
    // that frame holds the buffer address the routine was given.
    EXPECT_EQ(kBuffer1, guest.memory.read32(kSoundCallbackStack - 64 + 56));
    // The word above the refill stack holds the sentinel, and the run stops when pc reaches it.
    EXPECT_EQ(kSoundCallbackSentinel, guest.memory.read32(kSoundCallbackStack + 8));
    EXPECT_EQ(0u, guest.memory.read32(kCallerStack + 20));
}

TEST(DoubleBufferRefill, TheBudgetBoundsTheWholeRoutine) {
    // The routine takes 28 steps; the run's head tests the budget before the
    // sentinel, so it needs a budget of 29 to be seen returning.
    struct Case {
        uint32_t budget;
        int result;
        uint32_t steps;
    };
    // A budget of 27 cuts the routine one step short. A budget of 28 executes every step but is
    // still reported as used up, and only 29 lets the run reach the sentinel. The refill count is
    // 1 in every case, so the routine's counter write lands within its first 27 steps.
    const Case cases[] = {{27, kRunBudgetUsed, 27}, {28, kRunBudgetUsed, 28}, {29, kRunStopped, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        StreamGuest guest;
        RunControl out{};
        EXPECT_EQ(c.result,
                  classic_audio_callback_run(refill_program(), &guest.state(), kDoubleBackVectorA, kChannel,
                                             kBuffer0, kSoundCallbackStack, c.budget, &out));
        EXPECT_EQ(c.steps, out.steps);
        EXPECT_EQ(c.budget, out.budget);
        EXPECT_EQ(1u, guest.memory.read32(kRefillCount)) << "guest memory keeps what the routine wrote";
    }
}

// The statuses separate three outcomes. 1 means bad arguments: the stack must be 16-aligned, at
// least 4096 bytes above the base, and below the top. 2 means the procedure is not an accepted,
// unchanged double-back vector. 3 means the run started but could not finish within a budget of 1.
// In every case the registers are restored and the refill counter stays 0.
TEST(DoubleBufferRefill, ArgumentRefusals) {
    const uint32_t top = kGuestBase + kGuestSize;
    struct Case {
        const char* name;
        bool with_program;
        uint32_t procedure;
        uint32_t stack;
        uint32_t budget;
        bool with_out;
        uint32_t poke;  // vector word changed before the call (0: none)
        int status;
    };
    const Case cases[] = {
        {"no program", false, kDoubleBackVectorA, kSoundCallbackStack, 100, true, 0, 1},
        {"no out record", true, kDoubleBackVectorA, kSoundCallbackStack, 100, false, 0, 1},
        {"budget 0", true, kDoubleBackVectorA, kSoundCallbackStack, 0, true, 0, 1},
        {"stack not 16-aligned", true, kDoubleBackVectorA, kSoundCallbackStack + 8, 100, true, 0, 1},
        {"stack within 4,096 bytes of the base", true, kDoubleBackVectorA, kGuestBase + 4080, 100, true, 0,
         1},
        {"stack 4,096 bytes above the base", true, kDoubleBackVectorA, kGuestBase + 4096, 1, true, 0, 3},
        {"stack below guest memory", true, kDoubleBackVectorA, 0x00100000u, 100, true, 0, 1},
        {"stack with 16 bytes above it", true, kDoubleBackVectorA, top - 16, 1, true, 0, 3},
        {"stack at the end of memory", true, kDoubleBackVectorA, top, 100, true, 0, 1},
        {"timer vector", true, 0x1002AF40u, kSoundCallbackStack, 100, true, 0, 2},
        {"changed code word", true, kDoubleBackVectorB, kSoundCallbackStack, 100, true, kDoubleBackVectorB,
         2},
        {"changed TOC word", true, kDoubleBackVectorA, kSoundCallbackStack, 100, true, kDoubleBackVectorA + 4,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamGuest guest;
        // The poke overwrites the vector's code or TOC word with 0x10000000, so the vector no
        // longer matches and the call-in refuses it.
        if (c.poke != 0) guest.memory.write32(c.poke, 0x10000000u);
        // 1, 2, 3, 4 act as markers: a refused call-in leaves them in place, while status 3
        // overwrites them with the run's results.
        RunControl out{1, 2, 3, 4};
        const GuestState before = guest.state();
        EXPECT_EQ(c.status, classic_audio_callback_run(c.with_program ? refill_program() : nullptr,
                                                       &guest.state(), c.procedure, kChannel, kBuffer0,
                                                       c.stack, c.budget, c.with_out ? &out : nullptr));
        EXPECT_TRUE(same_registers(before, guest.state()));
        EXPECT_EQ(0u, guest.memory.read32(kRefillCount));
        if (c.status != 3) {
            EXPECT_EQ(1u, out.pc) << "a refused call-in writes no run control";
        }
    }
}

}  // namespace
