// The call-in helper: a guest routine runs on a copy of the register file
// with its own stack, TOC, arguments and sentinel; guest memory keeps what it
// wrote, and the caller's register file is never changed, whatever the end.
#include "guest/core/call_in.h"

#include <gtest/gtest.h>

#include <cstring>

#include "guest/core/import_call.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/ppc_encoder.h"

namespace {

using namespace ppc_asm;

// Guest addresses for the routines' code, the import stub slots, the stack, the TOC and a scratch
// area. All of them except the sentinel sit at or above 0x10000000, the address that "stack at
// base" below refuses as a stack top.
constexpr uint32_t kCode = 0x10000000u;
constexpr uint32_t kStubs = 0x10001000u;  // 4 slots of 24 bytes
// Placed in lr as the routine's return address. Reaching it as pc counts as a normal return.
constexpr uint32_t kSentinel = 0x0BADF00Cu;
constexpr uint32_t kStackTop = 0x10080000u;
constexpr uint32_t kToc = 0x10002000u;
// kAddArgs stores r1, r2 and lr here at offsets 0, 4 and 8. The single lis that loads it works
// only because its low half is zero.
constexpr uint32_t kScratch = 0x10030000u;

// Routines, each at its own address.
constexpr uint32_t kAddArgs = kCode;               // r3 = r3 + r4; records r1, r2, lr; returns
constexpr uint32_t kCallsStub = kCode + 0x100;     // bl stub 0 twice, then returns r3 + 1
constexpr uint32_t kLongLoop = kCode + 0x200;      // counts 1000 times, returns 7
constexpr uint32_t kFaults = kCode + 0x300;        // loads from below guest memory
// The stub address is built with lis and ori as kStubs + 24, which is slot 1 in slots of 24 bytes.
constexpr uint32_t kUnservedStub = kCode + 0x400;  // jumps through ctr into stub 1, which no branch serves

// The built program, plus the code runs that were handed to its layout.
struct Routines {
    std::unique_ptr<const GuestProgram> program;
    std::vector<CodeRun> runs;
};

Routines build_routines() {
    ProgramImage image(kCode, 0x2000);
    // image.put returns the address just past the last instruction, so end - 4 is the last
    // instruction's address, as the runs below need.
    uint32_t end_add = image.put(kAddArgs, {add(3, 3, 4), lis(9, kScratch >> 16), stw(1, 0, 9), stw(2, 4, 9),
                                            mflr(0), stw(0, 8, 9), blr()});
    // The first argument of bl is the instruction's own address (index 3, +12, and index 5, +20),
    // from which the branch offset is computed. After each call, r2 is reloaded from 20(r1), where
    // the service stored the caller's TOC.
    uint32_t end_stub =
        image.put(kCallsStub, {mflr(0), stw(0, 8, 1), stwu(1, -64, 1), bl(kCallsStub + 12, kStubs),
                               lwz(2, 20, 1), bl(kCallsStub + 20, kStubs), lwz(2, 20, 1), addi(3, 3, 1),
                               addi(1, 1, 64), lwz(0, 8, 1), mtlr(0), blr()});
    // The loop runs li, mtctr, then addi and bdnz 1000 times, then li and blr: 2 + 2000 + 2 = 2004
    // steps. bdnz likewise takes its own address, +12, and its target, +8.
    uint32_t end_loop = image.put(kLongLoop, {li(5, 1000), mtctr(5), addi(6, 6, 1),
                                              bdnz(kLongLoop + 12, kLongLoop + 8), li(3, 7), blr()});
    // lis makes r9 0x0FFF0000, so the load reads below guest memory.
    uint32_t end_fault = image.put(kFaults, {lis(9, 0x0FFF), lwz(3, 0, 9), blr()});
    uint32_t end_unserved =
        image.put(kUnservedStub, {lis(9, kStubs >> 16), ori(9, 9, (kStubs + 24) & 0xFFFF), mtctr(9), bctr()});
    Routines routines;
    routines.runs = {{kAddArgs, end_add - 4},
                     {kCallsStub, end_stub - 4},
                     {kLongLoop, end_loop - 4},
                     {kFaults, end_fault - 4},
                     {kUnservedStub, end_unserved - 4}};
    CodeSetLayout layout;
    layout.block_address = kCode;
    layout.runs = routines.runs;
    layout.stub_first = kStubs;
    layout.stub_stride = 24;
    layout.stub_count = 4;
    // A failed build is reported through EXPECT_TRUE, but the possibly null program is still
    // returned.
    GuestProgramBuild build = guest_program_build(layout, image.bytes().data(), image.bytes().size());
    EXPECT_TRUE(build.program) << build.error;
    routines.program = std::move(build.program);
    return routines;
}

// A stub service that completes the call the way the dispatcher does and
// answers r3 = 100 + calls so far.
struct StubService {
    int calls = 0;
    int refuse_at = -1;  // refuse this call (0-based) with status 2
    // Returns 0 on success. It returns 2 at the refused call and 1 if the caller's TOC cannot be
    // stored. r3 is answered before calls is counted up, so the first call gets 100 and the second
    // gets 101.
    static int serve(void* context, GuestState* state, uint32_t* pc) {
        auto* self = static_cast<StubService*>(context);
        if (self->calls == self->refuse_at) return 2;
        if (ppc_store_caller_toc(state) != 0) return 1;
        state->r[3] = 100u + static_cast<uint32_t>(self->calls++);
        ppc_return_to_caller(state, pc);
        return 0;
    }
};

class CallInTest : public ::testing::Test {
  protected:
    // Every register gets a distinct value and a byte copy is kept, so the memcmp in
    // expect_caller_untouched catches any change guest_call_in makes to the caller's state.
    void SetUp() override {
        GuestState& s = memory.state();
        for (uint32_t i = 0; i < 32; ++i) s.r[i] = 0xA0000000u + i;
        s.lr = 0x1000F00Du;
        s.ctr = 0x12345u;
        s.cr = 0x24000000u;
        s.xer = 0x20000000u;
        for (uint32_t i = 0; i < 32; ++i) s.fpr[i] = 0x1111111100000000ull + i;
        std::memcpy(&before, &s, sizeof before);
    }

    // A plan with the test's stack, TOC and sentinel and a budget of 50000 steps. The fields left
    // unset keep their defaults, and tests override them as needed.
    CallInPlan plan(uint32_t entry) const {
        CallInPlan p;
        p.entry = entry;
        p.stack_top = kStackTop;
        p.toc = kToc;
        p.sentinel = kSentinel;
        p.budget = 50000;
        return p;
    }

    void expect_caller_untouched() const {
        EXPECT_EQ(0, std::memcmp(&before, &memory.state(), sizeof before))
            << "the caller's register file changed";
    }

    GuestMemoryFixture memory;
    Routines routines = build_routines();
    GuestState before{};
};

TEST_F(CallInTest, RoutineReturnsIntoTheSentinelWithItsResult) {
    CallInPlan p = plan(kAddArgs);
    p.args[0] = 40;
    p.args[1] = 2;
    p.arg_count = 2;
    const CallInOutcome out = guest_call_in(*routines.program, memory.state(), p);
    EXPECT_EQ(kCallInReturned, out.status);
    EXPECT_EQ(0, out.run_result);
    EXPECT_EQ(42u, out.r3);
    EXPECT_EQ(kSentinel, out.pc);
    // The routine saw its own stack, TOC and sentinel; its stores stay in guest memory.
    EXPECT_EQ(kStackTop, memory.read32(kScratch));
    EXPECT_EQ(kToc, memory.read32(kScratch + 4));
    EXPECT_EQ(kSentinel, memory.read32(kScratch + 8));
    expect_caller_untouched();
}

TEST_F(CallInTest, ImportCallsAreServedAndTheTocRestored) {
    StubService service;
    CallInPlan p = plan(kCallsStub);
    p.service = StubService::serve;
    p.service_context = &service;
    const CallInOutcome out = guest_call_in(*routines.program, memory.state(), p);
    EXPECT_EQ(kCallInReturned, out.status);
    EXPECT_EQ(2u, out.services);
    // Each of the two stub calls ends a run and is resumed after service, so there are 3 runs.
    EXPECT_EQ(3u, out.runs);
    EXPECT_EQ(102u, out.r3);  // the second call's 101, plus 1
    // stwu moved r1 to kStackTop - 64, and the service stored the TOC at 20 above that.
    EXPECT_EQ(kToc, memory.read32(kStackTop - 64 + 20)) << "the TOC store at r1 + 20";
    expect_caller_untouched();
}

// refuse_at -1 never matches a call count, so that service refuses nothing.
struct FailureCase {
    const char* name;
    uint32_t entry;
    uint32_t budget;
    BudgetPolicy policy;
    uint32_t max_runs;
    uint32_t max_services;
    int refuse_at;
    uint32_t stack_top;
    int status;
    int run_result;
};

class CallInFailureTest : public CallInTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CallInFailureTest, FailsWithItsOwnStatusAndLeavesTheCallerAlone) {
    const FailureCase& c = GetParam();
    StubService service;
    service.refuse_at = c.refuse_at;
    CallInPlan p = plan(c.entry);
    p.budget = c.budget;
    p.on_budget = c.policy;
    p.max_runs = c.max_runs;
    p.max_services = c.max_services;
    p.stack_top = c.stack_top;
    p.service = StubService::serve;
    p.service_context = &service;
    const CallInOutcome out = guest_call_in(*routines.program, memory.state(), p);
    EXPECT_EQ(c.status, out.status) << c.name;
    // run_result is not compared for kCallInNoStack.
    if (c.status != kCallInNoStack) {
        EXPECT_EQ(c.run_result, out.run_result) << c.name;
    }
    expect_caller_untouched();
}

// "too many runs" needs 2004 steps at 100 per run but allows 5 runs. "service refused" refuses the
// second call, and "too many services" allows one. Both stack tops are refused, while base + size
// is accepted further below.
INSTANTIATE_TEST_SUITE_P(
    Ends, CallInFailureTest,
    ::testing::Values(FailureCase{"memory fault", kFaults, 50000, BudgetPolicy::kFail, 0, 0, -1, kStackTop,
                                  kCallInRunFailed, 1},
                      FailureCase{"unserved stub", kUnservedStub, 50000, BudgetPolicy::kFail, 0, 0, -1,
                                  kStackTop, kCallInRunFailed, 2},
                      FailureCase{"budget fails", kLongLoop, 100, BudgetPolicy::kFail, 0, 0, -1, kStackTop,
                                  kCallInBudgetUsed, 3},
                      FailureCase{"too many runs", kLongLoop, 100, BudgetPolicy::kContinueWithFreshSteps, 5,
                                  0, -1, kStackTop, kCallInTooManyRuns, 3},
                      FailureCase{"service refused", kCallsStub, 50000, BudgetPolicy::kFail, 0, 0, 1,
                                  kStackTop, kCallInServiceFailed, 4},
                      FailureCase{"too many services", kCallsStub, 50000, BudgetPolicy::kFail, 0, 1, -1,
                                  kStackTop, kCallInTooManyServices, 4},
                      FailureCase{"stack above memory", kAddArgs, 50000, BudgetPolicy::kFail, 0, 0, -1,
                                  0x11000001u, kCallInNoStack, 0},
                      FailureCase{"stack at base", kAddArgs, 50000, BudgetPolicy::kFail, 0, 0, -1,
                                  0x10000000u, kCallInNoStack, 0},
                      // Fresh steps of nothing would run forever; the run limit only bounds this row.
                      FailureCase{"budget 0", kLongLoop, 0, BudgetPolicy::kContinueWithFreshSteps, 4, 0, -1,
                                  kStackTop, kCallInBadArguments, 0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so spaces become
        // underscores.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(CallInTest, UsedUpBudgetContinuesWithFreshSteps) {
    CallInPlan p = plan(kLongLoop);
    p.budget = 300;
    p.on_budget = BudgetPolicy::kContinueWithFreshSteps;
    const CallInOutcome out = guest_call_in(*routines.program, memory.state(), p);
    EXPECT_EQ(kCallInReturned, out.status);
    EXPECT_EQ(7u, out.r3);
    // 2 + 2 * 1000 + 2 instructions: six full runs of 300 and the rest in the seventh.
    EXPECT_EQ(7u, out.runs);
    // Six runs of 300 use 1800 steps, so the seventh takes the remaining 204. steps counts only
    // that last run.
    EXPECT_EQ(2004u - 6 * 300, out.steps);
    expect_caller_untouched();
}

TEST_F(CallInTest, StackTopAtTheEndOfMemoryIsAccepted) {
    CallInPlan p = plan(kAddArgs);
    // A stack top one past the last byte of guest memory is valid.
    p.stack_top = memory.state().base + memory.state().size;
    EXPECT_EQ(kCallInReturned, guest_call_in(*routines.program, memory.state(), p).status);
}

}  // namespace
