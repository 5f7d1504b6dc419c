// The two ways guest code leaves its own instructions: a bl to an import stub
// stops the run with 4 and is completed from outside (TOC store, return to
// lr), and a pointer call goes through the glue and a transition vector to
// the callee, which returns with blr. Both engines must agree at every stop.
#include <gtest/gtest.h>

#include <array>

#include "guest/core/guest_program.h"
#include "guest/core/import_call.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/kit/reference_stepper.h"

namespace {

using namespace ppc_asm;

constexpr uint32_t kBase = 0x10000000u;
constexpr uint32_t kSize = 0x10000u;
constexpr uint32_t kCaller = 0x10000000u;
constexpr uint32_t kCallee = 0x10000080u;
constexpr uint32_t kStubs = 0x10000200u;
constexpr uint32_t kGlue = 0x10000300u;
constexpr uint32_t kVector = 0x10008000u;
constexpr uint32_t kStack = 0x1000F000u;
constexpr uint32_t kToc = 0x1002A3A0u;
constexpr uint32_t kCalleeToc = 0x20000000u;

const std::array<CodeRun, 2> kRuns{{{kCaller, kCaller + 0x1C}, {kCallee, kCallee + 0x08}}};

class RoundTrip : public ::testing::Test {
  protected:
    RoundTrip() : image_(kBase, 0x400) {
        CodeCursor c(image_, kCaller);
        c.emit(li(3, 5));
        c.emit(bl(c.pc(), kStubs + 24));  // import call: slot 1
        c.emit(lwz(2, 20, 1));            // reload the TOC after the call
        c.emit(addi(3, 3, 1));
        c.emit(lis(12, static_cast<int32_t>(kVector >> 16)));
        c.emit(ori(12, 12, kVector & 0xFFFF));
        c.emit(bl(c.pc(), kGlue));  // pointer call
        c.emit(lwz(2, 20, 1));      // 0x1C
        CodeCursor callee(image_, kCallee);
        callee.emit(addi(4, 2, 0));  // the callee sees its own TOC
        callee.emit(addi(3, 3, 100));
        callee.emit(blr());
        for (uint32_t i = 0; i < 5; ++i) image_.put(kGlue + 4 * i, kGlueWords[i]);
        layout_.block_address = kBase;
        layout_.runs = kRuns;
        layout_.stub_first = kStubs;
        layout_.stub_stride = 24;
        layout_.stub_count = 8;
        layout_.glue = {kGlue, kGlue + 16};
        build_ = guest_program_build(layout_, image_.bytes().data(), image_.bytes().size());
    }

    MachineState start(uint32_t pc, uint32_t stop) const {
        MachineState m = make_machine(kBase, kSize);
        m.regs.r[1] = kStack;
        m.regs.r[2] = kToc;
        m.regs.lr = 0x0BADF00Cu;
        machine_write32(&m, kVector, kCallee | 3u);  // low bits: the glue's bctr masks them
        machine_write32(&m, kVector + 4, kCalleeToc);
        m.control = {pc, stop, 1000, 0};
        return m;
    }

    // Runs both engines from their own current states and expects them equal.
    void run_both(MachineState* core, MachineState* reference) const {
        run_core(*build_.program, core);
        run_reference(layout_, image_.bytes(), reference);
        EXPECT_EQ(machine_difference(*reference, *core), "") << "core:\n"
                                                             << describe_machine(*core) << "reference:\n"
                                                             << describe_machine(*reference);
    }

    ProgramImage image_;
    CodeSetLayout layout_;
    GuestProgramBuild build_;
};

// Completes an import call the way a service does: TOC store, a result, a
// clobbered r2 (the routine's own TOC), return to lr.
void complete_import(MachineState* m, uint32_t result) {
    m->regs.bytes = m->memory.data();
    ASSERT_EQ(ppc_store_caller_toc(&m->regs), 0);
    m->regs.r[3] = result;
    m->regs.r[2] = 0xDEAD0000u;
    ppc_return_to_caller(&m->regs, &m->control.pc);
}

TEST_F(RoundTrip, ImportCallStopsAtTheStubAndResumesTheCaller) {
    ASSERT_NE(build_.program, nullptr) << build_.error;
    MachineState core = start(kCaller, kCaller + 0x10), reference = core;
    run_both(&core, &reference);
    EXPECT_EQ(core.result, kRunImportStub);
    EXPECT_EQ(core.control.pc, kStubs + 24);
    EXPECT_EQ(core.regs.lr, kCaller + 8);
    EXPECT_EQ(core.control.steps, 3u);  // li, bl, the stub
    EXPECT_EQ(core.regs.r[3], 5u);

    // Running again without servicing stops at the stub at once.
    MachineState again = core;
    run_core(*build_.program, &again);
    EXPECT_EQ(again.result, kRunImportStub);
    EXPECT_EQ(again.control.pc, kStubs + 24);
    EXPECT_EQ(again.control.steps, 4u);

    complete_import(&core, 41);
    complete_import(&reference, 41);
    EXPECT_EQ(core.control.pc, kCaller + 8);
    EXPECT_EQ(machine_read32(core, kStack + 20), kToc);
    run_both(&core, &reference);
    EXPECT_EQ(core.result, kRunStopped);
    EXPECT_EQ(core.control.pc, kCaller + 0x10);
    EXPECT_EQ(core.regs.r[2], kToc);  // reloaded from r1 + 20
    EXPECT_EQ(core.regs.r[3], 42u);   // the caller continued with the result
    EXPECT_EQ(core.control.steps, 5u);
}

TEST_F(RoundTrip, PointerCallThroughTheGlueAndBack) {
    ASSERT_NE(build_.program, nullptr) << build_.error;
    MachineState core = start(kCaller + 0x10, kCaller + 0x20), reference = core;
    core.regs.r[3] = 7;
    reference.regs.r[3] = 7;
    run_both(&core, &reference);
    EXPECT_EQ(core.result, kRunStopped);
    EXPECT_EQ(core.control.pc, kCaller + 0x20);
    EXPECT_EQ(core.control.steps, 2u + 1u + 5u + 3u + 1u);
    EXPECT_EQ(core.regs.r[0], kCallee | 3u);
    EXPECT_EQ(core.regs.ctr, kCallee | 3u);
    EXPECT_EQ(core.regs.r[4], kCalleeToc);  // the callee ran with the vector's TOC
    EXPECT_EQ(core.regs.r[3], 107u);
    EXPECT_EQ(core.regs.lr, kCaller + 0x1C);
    EXPECT_EQ(core.regs.r[2], kToc);  // the caller's TOC is back
    EXPECT_EQ(machine_read32(core, kStack + 20), kToc);
}

TEST_F(RoundTrip, GlueFaultIsAnOrdinaryFault) {
    ASSERT_NE(build_.program, nullptr) << build_.error;
    MachineState core = start(kGlue, 0), reference = core;
    for (MachineState* m : {&core, &reference}) m->regs.r[12] = kBase + kSize - 2;  // vector outside memory
    const MachineState before = core;
    run_both(&core, &reference);
    MachineState expected = before;
    expected.control.steps = 1;
    expected.result = kRunMemoryFault;
    EXPECT_EQ(machine_difference(expected, core), "");
}

}  // namespace
