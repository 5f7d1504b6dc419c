// The completion every arm shares, run on rows made for the test: checks
// first, then the TOC store where the row puts it, the service, the status
// policy, and pc := lr & ~3 unless the service completes the call itself.
#include <gtest/gtest.h>

#include "guest/core/guest_memory.h"
#include "session/dispatch/table.h"
#include "tests/session/dispatch/test_support.h"

namespace {

using namespace dispatch_test;

// The pc every run starts at. Rows that fail or are refused expect pc still to hold this, so it
// shows that nothing moved the guest.
constexpr uint32_t kStub = 0x10028978u;
// Written into the caller's TOC slot at kStack + 20 before each run. It differs from kCallerToc,
// so finding it afterwards proves no TOC store happened.
constexpr uint32_t kUntouched = 0xDEADBEEFu;
// Written to pc by the probe when its row says the service completes the call itself. Only the
// successful own-completion row expects it to survive.
constexpr uint32_t kOwnResume = 0x10005000u;

// What the probe service saw and does.
struct Probe {
    // answer is the status the probe returns, and setsPc says whether it writes kOwnResume. calls
    // counts its runs, and tocWordAtCall is the word at r1 + 20 as the service saw it.
    uint32_t answer = 0;
    bool setsPc = false;
    int calls = 0;
    uint32_t tocWordAtCall = 0;
};
// Global because probe_service is a plain function pointer with no context. Each test resets it
// with Probe{answer, setsPc}, which zeroes calls and tocWordAtCall.
Probe probe;

// Samples the caller's TOC slot at the moment of the call, so the test can tell whether the runner
// stored r2 before or after the service. It also sets r3 as visible work and hands back
// probe.answer as its status.
uint32_t probe_service(Exploration&, GuestState& g, uint32_t, uint32_t* pc) {
    ++probe.calls;
    ppc_load32(&g, g.r[1] + 20, &probe.tocWordAtCall);
    g.r[3] = 0x77u;
    if (probe.setsPc) *pc = kOwnResume;
    return probe.answer;
}

// A check that always refuses with 2. The row using it expects no service call, no TOC store and
// pc unchanged, so checks must run before everything else.
uint32_t refusing_checks(const Exploration&, const GuestState&, uint32_t) {
    return 2;
}

// Inputs first: where the TOC is stored, the status policy, the probe's answer, whether r1 is
// placed so the TOC store faults, whether the probe sets pc, and whether a check refuses.
// Expectations follow.
struct RunCase {
    const char* what;
    TocStore toc;
    StatusPolicy policy;
    uint32_t answer;
    bool faultingToc;
    bool setsPc;
    bool refuseInChecks;
    // Expected:
    uint32_t status;
    int calls;
    bool tocStored;
    uint32_t pc;
};

constexpr TocStore kBefore = TocStore::kBeforeService;
constexpr TocStore kBeforeTwo = TocStore::kBeforeServiceFaultIsTwo;
constexpr TocStore kAfter = TocStore::kAfterService;
constexpr TocStore kInside = TocStore::kInsideService;
constexpr TocStore kOwn = TocStore::kOwnCompletion;
// The policy rows show the mapping. kPass returns the answer as is. kAsOne turns answer 3 into 1,
// and kAsTwo turns answer 1 into 2. An answer of 0 completes with pc = kCallerLr & ~3, 0x10003459
// → 0x10003458 (kResume).
constexpr StatusPolicy kPass = StatusPolicy::kPass;

// clang-format off
const RunCase kCases[] = {
    {"served",                         kBefore,    kPass,               0, false, false, false, 0, 1, true,  kResume},
    {"failure passed on",              kBefore,    kPass,               3, false, false, false, 3, 1, true,  kStub},
    {"failure as 1",                   kBefore,    StatusPolicy::kAsOne, 3, false, false, false, 1, 1, true,  kStub},
    {"failure as 2",                   kBefore,    StatusPolicy::kAsTwo, 1, false, false, false, 2, 1, true,  kStub},
    {"TOC fault before the service",   kBefore,    kPass,               0, true,  false, false, 1, 0, false, kStub},
    {"TOC fault answering 2",          kBeforeTwo, kPass,               0, true,  false, false, 2, 0, false, kStub},
    {"TOC after the work",             kAfter,     kPass,               0, false, false, false, 0, 1, true,  kResume},
    {"TOC fault after the work",       kAfter,     kPass,               0, true,  false, false, 1, 1, false, kStub},
    {"service stores its own TOC",     kInside,    kPass,               0, false, false, false, 0, 1, false, kResume},
    {"own completion",                 kOwn,       kPass,               0, false, true,  false, 0, 1, false, kOwnResume},
    {"own completion failing",         kOwn,       kPass,               2, false, true,  false, 2, 1, false, kStub},
    {"a check refuses",                kBefore,    kPass,               0, false, false, true,  2, 0, false, kStub},
};
// clang-format on

class RunArmTest : public DispatchTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunArmTest, CompletesAsItsRowSays) {
    const RunCase& c = GetParam();
    probe = Probe{c.answer, c.setsPc};
    // Arm 90 with the single stub kStub. The checks slot gets refusing_checks only for the
    // refusing row.
    const DispatchArm row{90,      "probe",       {&kStub, 1},
                          nullptr, nullptr,       c.refuseInChecks ? refusing_checks : nullptr,
                          c.toc,   probe_service, c.policy};
    // Faulting rows set r1 20 bytes below the end of guest memory. That makes r1 + 20 the first
    // byte past it, so the TOC store faults. With kBefore this gives status 1 and no service call,
    // with kBeforeTwo status 2, and with kAfter the service runs, then status 1.
    g().r[1] = c.faultingToc ? kGuestBase + kGuestSize - 20 : kStack;
    // The low bits of kCallerLr are set so completion's clearing is visible in pc.
    g().lr = kCallerLr;
    mem().write32(kStack + 20, kUntouched);
    uint32_t pc = kStub;
    const uint32_t status = dispatch_run_arm(row, *session, g(), &pc);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(probe.calls, c.calls) << c.what;
    EXPECT_EQ(pc, c.pc) << c.what << ": pc " << hex(pc);
    // In faulting rows the store aims past memory, not at kStack + 20, so the slot says nothing
    // there.
    if (!c.faultingToc) {
        // kInside and kOwn leave the store to the service. The probe never stores, so those rows
        // expect kUntouched.
        EXPECT_EQ(mem().read32(kStack + 20) == kCallerToc, c.tocStored) << c.what;
    }
    // Before the service the word is already there; after the work it is not yet.
    if (c.calls == 1 && !c.faultingToc && c.toc == kBefore) {
        EXPECT_EQ(probe.tocWordAtCall, kCallerToc) << c.what;
    }
    if (c.calls == 1 && !c.faultingToc && c.toc == kAfter) {
        EXPECT_EQ(probe.tocWordAtCall, kUntouched) << c.what;
    }
}

// case_name keeps letters and digits and appends the index. For example, "failure as 1" at index 2
// becomes failure_as_1_2.
INSTANTIATE_TEST_SUITE_P(Rows, RunArmTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

// A row without a service stands for an arm not built yet: 2, nothing done.
TEST_F(DispatchTest, RowWithoutServiceAnswersTwo) {
    // Arm 91 has a null service and a kBeforeService store. Expecting 2 with the slot untouched
    // shows that a missing service is found before the TOC is written.
    const DispatchArm row{
        91,      "not built",        {&kStub, 1}, nullptr, nullptr, nullptr, TocStore::kBeforeService,
        nullptr, StatusPolicy::kPass};
    mem().write32(kStack + 20, kUntouched);
    uint32_t pc = kStub;
    EXPECT_EQ(dispatch_run_arm(row, *session, g(), &pc), 2u);
    EXPECT_EQ(pc, kStub);
    EXPECT_EQ(mem().read32(kStack + 20), kUntouched);
}

}  // namespace
