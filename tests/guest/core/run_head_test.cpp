// The tests made before every instruction, in their order (budget, stop,
// live-play hooks, the counted step, the code set), on a small program with
// two runs and a gap, a forced-unsupported word, an import stub area with
// served and unserved slots and a pointer-call glue. Every case runs through
// the core and the reference stepper against its expected end state.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "guest/core/guest_program.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/kit/reference_stepper.h"

namespace {

using namespace ppc_asm;

constexpr uint32_t kBase = 0x10000000u;
constexpr uint32_t kSize = 0x10000u;
constexpr uint32_t kRunA = 0x10000000u;  // ..0x1000003C
constexpr uint32_t kRunB = 0x10000100u;  // ..0x1000011C, last word forced unsupported
constexpr uint32_t kForced = 0x1000011Cu;
constexpr uint32_t kStubs = 0x10000200u;  // four 24-byte slots
constexpr uint32_t kStride = 24;
constexpr uint32_t kGlue = 0x10000300u;  // five words
constexpr uint32_t kHook = 0x10000030u;
constexpr uint32_t kHookB = 0x10000104u;
constexpr uint32_t kData = 0x10008000u;

constexpr uint32_t slot(uint32_t k) {
    return kStubs + kStride * k;
}

const std::array<CodeRun, 2> kRuns{{{kRunA, kRunA + 0x3C}, {kRunB, kForced}}};
const std::array<uint32_t, 1> kForcedList{kForced};
const std::array<uint32_t, 2> kHooks{kHook, kHookB};

class RunHead : public ::testing::Test {
  protected:
    RunHead() : image_(kBase, 0x400) {
        for (uint32_t a = kRunA; a <= kRunA + 0x3C; a += 4) image_.put(a, addi(3, 3, 1));
        image_.put(kRunA + 0x08, bl(kRunA + 0x08, slot(0)));         // serves slot 0
        image_.put(kRunA + 0x0C, bc(12, 3, kRunA + 0x0C, slot(3)));  // refused form: serves nothing
        image_.put(kRunA + 0x10, b(kRunA + 0x10, slot(0) + 4));      // inside a slot: no code there
        image_.put(kRunA + 0x14, bl(kRunA + 0x14, kGlue));           // a glue call
        image_.put(kRunA + 0x18, stw(5, 0, 6));                      // a store into code memory
        for (uint32_t a = kRunB; a < kForced; a += 4) image_.put(a, addi(4, 4, 1));
        image_.put(kRunB + 0x10, bdnz(kRunB + 0x10, slot(2)));  // serves slot 2
        image_.put(kForced, nop());                             // a valid word, forced to stop
        for (uint32_t i = 0; i < 5; ++i) image_.put(kGlue + 4 * i, kGlueWords[i]);
        layout_.block_address = kBase;
        layout_.runs = kRuns;
        layout_.unsupported = kForcedList;
        layout_.stub_first = kStubs;
        layout_.stub_stride = kStride;
        layout_.stub_count = 4;
        layout_.glue = {kGlue, kGlue + 16};
        layout_.live_hooks = kHooks;
        build_ = guest_program_build(layout_, image_.bytes().data(), image_.bytes().size());
    }

    MachineState machine(uint32_t pc, uint32_t stop, uint32_t budget, uint32_t steps = 0) const {
        MachineState m = make_machine(kBase, kSize);
        for (uint32_t i = 0; i < 32; ++i) m.regs.r[i] = 0x100 * i;
        m.regs.r[1] = kData + 0x800;
        m.regs.r[12] = kData;
        m.regs.lr = 0x0BADF00Cu;
        m.regs.ctr = 0x77u;
        m.control = {pc, stop, budget, steps};
        return m;
    }

    // Runs `start` on both engines and expects `expected` from each.
    void expect_run(const MachineState& start, const MachineState& expected) const {
        ASSERT_NE(build_.program, nullptr) << build_.error;
        MachineState core = start, reference = start;
        run_core(*build_.program, &core);
        run_reference(layout_, image_.bytes(), &reference);
        EXPECT_EQ(machine_difference(expected, reference), "") << "reference:\n"
                                                               << describe_machine(reference);
        EXPECT_EQ(machine_difference(expected, core), "") << "core:\n" << describe_machine(core);
    }

    // A run that ends at once with `result`, having counted `counted` steps.
    void expect_immediate(uint32_t pc, uint32_t stop, uint32_t budget, uint32_t steps, int result,
                          uint32_t counted) const {
        const MachineState start = machine(pc, stop, budget, steps);
        MachineState expected = start;
        expected.control.steps += counted;
        expected.result = result;
        expect_run(start, expected);
    }

    ProgramImage image_;
    CodeSetLayout layout_;
    GuestProgramBuild build_;
};

TEST_F(RunHead, BudgetComesFirst) {
    expect_immediate(kRunA, kRunA, 0, 0, kRunBudgetUsed, 0);          // budget 0 even at the stop
    expect_immediate(kRunA, 0, 3, 5, kRunBudgetUsed, 0);              // steps already past budget
    expect_immediate(kHook, kLivePlayStop, 7, 7, kRunBudgetUsed, 0);  // before the hooks
    expect_immediate(0x0FFFFFFCu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, kRunBudgetUsed, 0);
}

TEST_F(RunHead, StopAndHooksCountNoStep) {
    expect_immediate(kRunA + 8, kRunA + 8, 10, 4, kRunStopped, 0);
    expect_immediate(kHook, kLivePlayStop, 10, 0, kRunStopped, 0);
    expect_immediate(kHookB, kLivePlayStop, 10, 0, kRunStopped, 0);
    expect_immediate(0x0BADF00Cu, 0x0BADF00Cu, 10, 0, kRunStopped, 0);  // a sentinel stop
}

TEST_F(RunHead, HookAddressRunsNormallyWithoutLivePlay) {
    MachineState start = machine(kHook, 0, 1);
    MachineState expected = start;
    expected.regs.r[3] += 1;
    expected.control.pc = kHook + 4;
    expected.control.steps = 1;
    expected.result = kRunBudgetUsed;
    expect_run(start, expected);
}

TEST_F(RunHead, AddressesWithoutCodeCountOneStep) {
    const uint32_t no_code[] = {
        0x0FFFFFFCu,   // below the block
        kRunA + 2,     // not a word start
        kRunA + 0x40,  // the gap after run A
        kRunB - 4,     // the gap before run B
        kForced,       // forced unsupported (holds a valid nop)
        kForced + 4,   // the gap right after it
        slot(1),       // unserved stub slot
        slot(3),       // targeted only by a refused bc
        slot(0) + 4,   // inside a served slot
        kGlue - 4,
        kGlue + 20,   // just past the glue
        0x0BADF00Cu,  // a sentinel with another stop
        0xFFFFFFFCu,
    };
    for (uint32_t pc : no_code) {
        SCOPED_TRACE(::testing::Message() << std::hex << "pc 0x" << pc);
        expect_immediate(pc, 0, 10, 2, kRunNoCode, 1);
    }
}

TEST_F(RunHead, ServedStubsReturn4AfterOneStep) {
    expect_immediate(slot(0), 0, 10, 0, kRunImportStub, 1);
    expect_immediate(slot(2), 0, 10, 0, kRunImportStub, 1);  // served by a bdnz
    ASSERT_NE(build_.program, nullptr);
    EXPECT_STREQ(guest_program_kind_name(*build_.program, slot(0)), "import-stub");
    EXPECT_STRNE(guest_program_kind_name(*build_.program, slot(1)), "import-stub");
    EXPECT_EQ(build_.diagnostics.served_stubs, 2u);
    EXPECT_EQ(build_.diagnostics.instructions, 16u + 8u);
    EXPECT_EQ(build_.diagnostics.glue_instructions, 5u);
    EXPECT_EQ(build_.diagnostics.glue_calls, 1u);
    EXPECT_EQ(build_.diagnostics.unsupported_words, 2u);  // the refused bc and the forced word
    EXPECT_EQ(build_.diagnostics.unsupported_addresses, (std::vector<uint32_t>{kRunA + 0x0C, kForced}));
    EXPECT_EQ(build_.diagnostics.branches_without_code, std::vector<uint32_t>{kRunA + 0x10});
}

// Stub calls count the bl into stub slots (the game's import calls), not other
// branches that merely serve a slot: here the bl, not the bdnz or the refused bc.
TEST_F(RunHead, StubCallsCountTheBlIntoSlots) {
    ASSERT_NE(build_.program, nullptr);
    EXPECT_EQ(build_.diagnostics.stub_calls, 1u);
}

TEST_F(RunHead, BlToAStubStopsThereWithLr) {
    MachineState start = machine(kRunA + 8, 0, 10);
    MachineState expected = start;
    expected.regs.lr = kRunA + 12;
    expected.control.pc = slot(0);
    expected.control.steps = 2;
    expected.result = kRunImportStub;
    expect_run(start, expected);
}

TEST_F(RunHead, GlueLastWordRunsAndBranchesThroughCtr) {
    MachineState start = machine(kGlue + 16, 0, 1);
    start.regs.ctr = kRunB + 3;
    MachineState expected = start;
    expected.control.pc = kRunB;
    expected.control.steps = 1;
    expected.result = kRunBudgetUsed;
    expect_run(start, expected);
}

TEST_F(RunHead, SentinelReturnStopsOnlyWithTheSentinelStop) {
    // The last word of run A returns through lr.
    ProgramImage image = image_;
    image.put(kRunA + 0x3C, blr());
    ASSERT_EQ(image.word(kRunA + 0x3C), blr());
    GuestProgramBuild build = guest_program_build(layout_, image.bytes().data(), image.bytes().size());
    ASSERT_NE(build.program, nullptr);
    for (uint32_t stop : {0x0BADF00Cu, 0u}) {
        MachineState start = machine(kRunA + 0x3C, stop, 10);
        MachineState expected = start;
        expected.control.pc = 0x0BADF00Cu;
        expected.control.steps = stop == 0 ? 2 : 1;
        expected.result = stop == 0 ? kRunNoCode : kRunStopped;
        MachineState core = start, reference = start;
        run_core(*build.program, &core);
        run_reference(layout_, image.bytes(), &reference);
        EXPECT_EQ(machine_difference(expected, core), "");
        EXPECT_EQ(machine_difference(expected, reference), "");
    }
}

// The program decodes a private copy: neither a guest store into the code's
// memory nor a change to the caller's block bytes changes what runs.
TEST_F(RunHead, LaterStoresDoNotChangeWhatRuns) {
    ASSERT_NE(build_.program, nullptr);
    MachineState start = machine(kRunA + 0x18, 0, 2);
    start.memory.assign(image_.bytes().begin(), image_.bytes().end());
    start.memory.resize(kSize, 0);
    start.regs.r[5] = 0x00000000u;  // overwrites the next word in memory with 0
    start.regs.r[6] = kRunA + 0x1C;
    ProgramImage changed = image_;
    GuestProgramBuild build = guest_program_build(layout_, changed.bytes().data(), changed.bytes().size());
    ASSERT_NE(build.program, nullptr);
    changed.put(kRunA + 0x1C, 0);  // after the build

    MachineState expected = start;
    machine_write32(&expected, kRunA + 0x1C, 0);
    expected.regs.r[3] += 1;  // the original addi still runs
    expected.control.pc = kRunA + 0x20;
    expected.control.steps = 2;
    expected.result = kRunBudgetUsed;
    MachineState core = start;
    run_core(*build.program, &core);
    EXPECT_EQ(machine_difference(expected, core), "") << describe_machine(core);
}

TEST_F(RunHead, BuildRefusesBrokenLayouts) {
    CodeSetLayout bad = layout_;
    const std::array<CodeRun, 2> overlapping{{{kRunA, kRunA + 0x3C}, {kRunA + 0x3C, kRunA + 0x40}}};
    bad.runs = overlapping;
    bad.unsupported = {};
    EXPECT_EQ(guest_program_build(bad, image_.bytes().data(), image_.bytes().size()).program, nullptr);
    bad = layout_;
    const std::array<CodeRun, 1> past_block{{{kRunA, kBase + 0x400}}};
    bad.runs = past_block;
    bad.unsupported = {};
    EXPECT_EQ(guest_program_build(bad, image_.bytes().data(), image_.bytes().size()).program, nullptr);
    bad = layout_;
    const std::array<uint32_t, 1> outside{kRunA + 0x40};
    bad.unsupported = outside;
    EXPECT_EQ(guest_program_build(bad, image_.bytes().data(), image_.bytes().size()).program, nullptr);
}

}  // namespace
