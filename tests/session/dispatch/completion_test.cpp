// The import-call completion: the caller's TOC word at r1 + 20, pc = lr & ~3
// and status 0; a TOC store that faults answers 1 (2 in arms 80 and 81) and
// leaves pc at the stub and the service undone.
#include <gtest/gtest.h>

#include "tests/session/dispatch/test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

constexpr uint32_t kThePort = 0x1002E746u;  // where the game keeps thePort
// Placed in r2 before each call; completion must copy it to r1 + 20.
constexpr uint32_t kTocWord = 0x1002A3A0u;
// Pre-written marker, so a missing store or a store of the wrong word shows up.
constexpr uint32_t kUntouched = 0xDEADBEEFu;

class CompletionTest;
using Prepare = void (*)(CompletionTest& t);

// One serviced call: a label, the stub address, an optional setup of registers or session state,
// and the status expected when the TOC store faults.
struct CompletionCase {
    const char* what;
    uint32_t stub;
    Prepare prepare;
    uint32_t tocFaultStatus;
};

class CompletionTest : public DispatchTest, public ::testing::WithParamInterface<CompletionCase> {
  public:
    // Serves InitGraf directly so later calls such as Random find thePort recorded; it fails the
    // test if InitGraf's status is not 0.
    void init_graf() {
        uint32_t pc = st::InitGraf;
        g().r[3] = kThePort;
        ASSERT_EQ(exploration_dispatch(session, &g(), &pc), 0u);
    }
};

// Every serviced call completes the same way, whatever lr's low bits hold.
TEST_P(CompletionTest, StoresTheTocWordAndResumesAtTheCaller) {
    const CompletionCase& c = GetParam();
    // The three lr values differ only in their low bits, 00, 01 and 11, and each must resume at
    // 0x10003458.
    for (uint32_t lr : {0x10003458u, 0x10003459u, 0x1000345Bu}) {
        ground.destroy();  // each round on a fresh session
        SetUp();
        if (c.prepare != nullptr) c.prepare(*this);
        mem().write32(kStack + 20, kUntouched);
        g().r[2] = kTocWord;
        const Outcome out = call(c.stub, {}, lr);
        EXPECT_EQ(out.status, 0u) << c.what;
        EXPECT_EQ(out.pc, lr & ~3u) << c.what << " lr " << hex(lr) << " pc " << hex(out.pc);
        EXPECT_EQ(mem().read32(kStack + 20), kTocWord) << c.what;
    }
}

TEST_P(CompletionTest, TocStoreAtTheEndOfGuestMemoryFails) {
    const CompletionCase& c = GetParam();
    // r1 + 20 lands exactly at the end of guest memory, 2 bytes before it so the word straddles
    // the end, or at kStack + 22, which is not word-aligned; all three are expected to fault.
    for (uint32_t stack : {kGuestBase + kGuestSize - 20, kGuestBase + kGuestSize - 22, kStack + 2}) {
        ground.destroy();  // each round on a fresh session
        SetUp();
        if (c.prepare != nullptr) c.prepare(*this);
        g().r[1] = stack;
        const Outcome out = call(c.stub);
        EXPECT_EQ(out.status, c.tocFaultStatus) << c.what << " r1 " << hex(stack);
        EXPECT_EQ(out.pc, c.stub) << c.what << ": pc must still hold the stub";
    }
}

void after_init_graf(CompletionTest& t) {
    t.init_graf();
}
void rect_at_scratch(CompletionTest& t) {
    t.g().r[3] = kScratch;
    for (int n = 4; n <= 7; ++n) t.g().r[n] = uint32_t(n * 10);
}
// An odd address: the first test still expects status 0 for this case, so the version write itself
// does not fault here.
void version_buffer(CompletionTest& t) {
    t.g().r[3] = kScratch + 1;
}
void thePort(CompletionTest& t) {
    t.g().r[3] = kThePort;
}
// Gives ResError a recorded result to hand back.
void result_recorded(CompletionTest& t) {
    t.session->resErrorValid = 1;
    t.session->resError = -43;
}
// Source kScratch, destination kScratch + 64, 8 bytes.
void block_move(CompletionTest& t) {
    t.g().r[3] = kScratch;
    t.g().r[4] = kScratch + 64;
    t.g().r[5] = 8;
}
void gestalt_sysv(CompletionTest& t) {
    t.g().r[3] = resource_type("sysv");
    t.g().r[4] = kScratch;
}
// Also used for GetDateTime, since both calls take a buffer address in r3.
void volume_word(CompletionTest& t) {
    t.g().r[3] = kScratch;
}
void routine_vector(CompletionTest& t) {
    t.mem().write32(kScratch, 0x10004000u);
    t.mem().write32(kScratch + 4, kTocWord);
    t.g().r[3] = kScratch;
    t.g().r[4] = 0xFE0;
    t.g().r[5] = 1;
}

// Only InitGraf and the six calls after it answer 2 when the TOC store faults; every other case
// answers 1.
const CompletionCase kCases[] = {
    {"Random (arm 1)", st::Random, after_init_graf, 1},
    {"SndSoundManagerVersion (arm 27)", st::SndSoundManagerVersion, version_buffer, 1},
    {"Gestalt (arm 53)", st::Gestalt, gestalt_sysv, 1},
    {"GetMainDevice (arm 54)", st::GetMainDevice, nullptr, 1},
    {"GetDeviceList (arm 55)", st::GetDeviceList, nullptr, 1},
    {"SetRect (arm 59)", st::SetRect, rect_at_scratch, 1},
    {"NewRoutineDescriptor (arm 61)", st::NewRoutineDescriptor, routine_vector, 1},
    {"output volume (arm 63)", st::GetDefaultOutputVolume, volume_word, 1},
    {"ResError (arm 73)", st::ResError, result_recorded, 1},
    {"GetDateTime (arm 75)", st::GetDateTime, volume_word, 1},
    {"InitGraf (arm 80)", st::InitGraf, thePort, 2},
    {"after InitGraf 0x10028228 (arm 81)", 0x10028228u, nullptr, 2},
    {"after InitGraf 0x10028240 (arm 81)", 0x10028240u, nullptr, 2},
    {"after InitGraf 0x10028258 (arm 81)", 0x10028258u, nullptr, 2},
    {"after InitGraf 0x10028270 (arm 81)", 0x10028270u, nullptr, 2},
    {"after InitGraf 0x10028288 (arm 81)", 0x10028288u, nullptr, 2},
    {"after InitGraf 0x100282A0 (arm 81)", 0x100282A0u, nullptr, 2},
    {"DrawMenuBar (menu bridge)", st::DrawMenuBar, nullptr, 1},
    {"CurResFile (resource bridge)", st::CurResFile, nullptr, 1},
    {"BlockMove (memory bridge)", st::BlockMove, block_move, 1},
};

INSTANTIATE_TEST_SUITE_P(Arms, CompletionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

// A faulting TOC store comes before the work: nothing of the call is done.
TEST_F(DispatchTest, FaultingTocStoreLeavesTheServiceUndone) {
    // Puts r1 + 20 exactly at the end of guest memory, so every call below faults on its TOC
    // store.
    g().r[1] = kGuestBase + kGuestSize - 20;
    EXPECT_EQ(call(st::InitGraf, {{3, kThePort}}).status, 2u);
    // Neither the screen record nor qdGlobals is set, so InitGraf did none of its work.
    EXPECT_EQ(session->screenRecord.seeded, 0u);
    EXPECT_EQ(session->qdGlobals, 0u);

    mem().write32(kScratch, kUntouched);
    EXPECT_EQ(call(st::SetRect, {{3, kScratch}, {4, 1}, {5, 2}, {6, 3}, {7, 4}}).status, 1u);
    EXPECT_EQ(mem().read32(kScratch), kUntouched);

    EXPECT_EQ(call(st::SetDefaultOutputVolume, {{3, 0x00800080u}}).status, 1u);
    // The volume keeps 0x01000100 rather than the requested 0x00800080, and r3 still holds the
    // argument.
    EXPECT_EQ(session->outputVolumes.firstVolume, 0x01000100u);
    EXPECT_EQ(g().r[3], 0x00800080u);
}

// The six calls after InitGraf change nothing, r3 included.
TEST_F(DispatchTest, CallsAfterInitGrafLeaveR3) {
    for (uint32_t stub : {0x10028228u, 0x10028240u, 0x10028258u, 0x10028270u, 0x10028288u, 0x100282A0u}) {
        const Outcome out = call(stub, {{3, 0x13572468u}});
        EXPECT_EQ(out.status, 0u) << hex(stub);
        EXPECT_EQ(g().r[3], 0x13572468u) << hex(stub);
    }
}

}  // namespace
