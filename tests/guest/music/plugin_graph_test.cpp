// The music plug-in's run function over a synthetic code block shaped like
// the plug-in's: no-operations in every routine, a branch to each of the 16
// stubs, and a few routines with the words a test needs.
#include "guest/music/plugin_graph.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "guest/music/plugin_address_map.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/ppc_encoder.h"

namespace {

using namespace ppc_asm;

constexpr uint32_t kBlockSize = 0x2600;    // up to the plug-in's data block
constexpr uint32_t kLhzxAt = 0x10201734u;  // inside routine 10
constexpr uint32_t kLfdAt = 0x10201738u;
constexpr uint32_t kBlrAt = 0x10202348u;        // routine 20, a single return
constexpr uint32_t kStubCallsAt = 0x10200000u;  // routine 1: 38 words, 16 of them bl to the stubs

std::vector<uint8_t> synthetic_plugin_block() {
    ProgramImage image(kPluginCodeAddress, kBlockSize);
    const CodeSetLayout layout = mod_plugin_code_set();
    for (const CodeRun& run : layout.runs)
        for (uint32_t a = run.first; a <= run.last; a += 4) image.put(a, nop());
    for (uint32_t slot = 0; slot < kPluginStubCount; ++slot)
        image.put(kStubCallsAt + 4 * slot, bl(kStubCallsAt + 4 * slot, plugin_stub(slot)));
    image.put(kLhzxAt, lhzx(0, 31, 0));
    image.put(kLfdAt, lfd(1, 0, 31));
    image.put(kBlrAt, blr());
    return image.bytes();
}

class PluginGraphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block = synthetic_plugin_block();
        std::string error;
        ASSERT_EQ(0, mod_plugin_load_code(&memory.state(), block.data(), block.size(), &error)) << error;
    }

    int run_at(uint32_t pc, uint32_t stop = 0, uint32_t budget = 1) {
        control = RunControl{pc, stop, budget, 0};
        return mod_relocated_graph_run(&memory.state(), &control);
    }

    GuestMemoryFixture memory;
    std::vector<uint8_t> block;
    RunControl control{};
};

struct HeadCase {
    uint32_t pc;
    int result;
    uint32_t steps;
    uint32_t pc_after;
};

TEST_F(PluginGraphTest, HeadAndCodeSetTable) {
    const HeadCase cases[] = {
        {plugin_stub(15), kRunImportStub, 1, plugin_stub(15)},  // the last stub
        {plugin_stub(0), kRunImportStub, 1, plugin_stub(0)},
        {0x10202514u, kRunNoCode, 1, 0x10202514u},      // inside a slot, not its first word
        {0x10202529u, kRunNoCode, 1, 0x10202529u},      // past the table, unaligned
        {0x1020252Cu, kRunNoCode, 1, 0x1020252Cu},      // past the table
        {0x0FFFFFFCu, kRunNoCode, 1, 0x0FFFFFFCu},      // below the plug-in
        {0x10200002u, kRunNoCode, 1, 0x10200002u},      // unaligned inside
        {0x10200098u, kRunNoCode, 1, 0x10200098u},      // between routines 1 and 2
        {0x102023A4u, kRunNoCode, 1, 0x102023A4u},      // after the last routine
        {0x102000B4u, kRunBudgetUsed, 1, 0x102000B8u},  // a routine's first word runs
        {kPluginLastInstruction, kRunBudgetUsed, 1, kPluginLastInstruction + 4},
        {kLfdAt, kRunNoCode, 1, kLfdAt},  // no floating-point carriers here
    };
    for (const HeadCase& c : cases) {
        char trace[32];
        std::snprintf(trace, sizeof trace, "pc %08x", c.pc);
        SCOPED_TRACE(trace);
        EXPECT_EQ(c.result, run_at(c.pc, 0, c.result == kRunBudgetUsed ? 1 : 10));
        EXPECT_EQ(c.steps, control.steps);
        EXPECT_EQ(c.pc_after, control.pc);
    }
}

TEST_F(PluginGraphTest, EveryCalledStubIsServed) {
    const GuestProgram* program = mod_relocated_graph_program();
    ASSERT_NE(nullptr, program);
    for (uint32_t slot = 0; slot < kPluginStubCount; ++slot)
        EXPECT_STREQ("import-stub", guest_program_kind_name(*program, plugin_stub(slot))) << slot;
}

TEST_F(PluginGraphTest, HeadOrderAtStopAndBudget) {
    EXPECT_EQ(kRunBudgetUsed, run_at(kPluginSentinel, kPluginSentinel, 0)) << "the budget test comes first";
    EXPECT_EQ(kRunStopped, run_at(kPluginSentinel, kPluginSentinel, 10));
    EXPECT_EQ(0u, control.steps);
    // No live-play test: the game's stop value means nothing to the plug-in.
    EXPECT_EQ(kRunNoCode, run_at(0x10000030u, kLivePlayStop, 10));
    EXPECT_EQ(1u, control.steps);
}

TEST_F(PluginGraphTest, ReturnIntoTheSentinelStops) {
    memory.state().lr = kPluginSentinel;
    EXPECT_EQ(kRunStopped, run_at(kBlrAt, kPluginSentinel, 10));
    EXPECT_EQ(kPluginSentinel, control.pc);
    EXPECT_EQ(1u, control.steps);
}

TEST_F(PluginGraphTest, LhzxZeroExtends) {
    GuestState& s = memory.state();
    s.r[31] = 0x10300000u;
    s.r[0] = 0x10;
    memory.write16(0x10300010u, 0x8001);
    EXPECT_EQ(kRunBudgetUsed, run_at(kLhzxAt, 0, 1));
    EXPECT_EQ(0x8001u, s.r[0]);
    // A misaligned halfword faults with the target unchanged.
    s.r[0] = 0x11;
    EXPECT_EQ(kRunMemoryFault, run_at(kLhzxAt, 0, 1));
    EXPECT_EQ(0x11u, s.r[0]);
    EXPECT_EQ(kLhzxAt, control.pc);
}

TEST_F(PluginGraphTest, RunsItsPrivateCopyAndTheBlockIsInGuestMemory) {
    EXPECT_EQ(nop(), memory.read32(0x102000B4u)) << "the block was copied into guest memory";
    memory.write32(0x102000B4u, 0);  // a guest store over the code
    EXPECT_EQ(kRunBudgetUsed, run_at(0x102000B4u, 0, 1));
    EXPECT_EQ(0x102000B8u, control.pc);
}

TEST(PluginGraphLoad, RefusesABlockThatDoesNotFitAndCopiesNothing) {
    GuestMemoryFixture small(0x10000000u, 0x201000u);  // ends inside the plug-in's block
    std::vector<uint8_t> block = synthetic_plugin_block();
    std::string error;
    EXPECT_EQ(1, mod_plugin_load_code(&small.state(), block.data(), block.size(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(0u, small.read32(0x102000B4u));
}

}  // namespace
