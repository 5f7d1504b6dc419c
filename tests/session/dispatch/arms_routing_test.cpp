// Routing of the stubs several arms share, with the session taken through
// its real set-ups (continuation, window, GWorld, live stage): which arm
// answers SetGWorld, CopyBits, the lock calls, the zone B handle calls,
// GetPicture and Gestalt in each stage. Which arm is selected, not what it
// then does: each arm's service has its own tests.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/session/dispatch/arms_test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

// Each bit asks stage() to run one of ArmsTest's set-ups before a case, and a case's stages field
// is an OR of these bits.
enum StageSet : uint32_t {
    kContinuation = 1u << 0,
    kWindow = 1u << 1,
    kCreated = 1u << 2,
    kGWorld = 1u << 3,
    kLive = 1u << 4,
};
// kAll runs every set-up. A case that routes differently before some stage leaves that stage's bit
// out: "SetGWorld before the GWorld stage" drops kGWorld and expects kRefused, where the same port
// with kAll expects arm(12).
constexpr uint32_t kAll = kContinuation | kWindow | kCreated | kGWorld | kLive;

class ArmsRoutingTest;
// One row of the table: a stub address, the lr the dispatcher sees, and the route dispatch_select
// must return once the stages and prepare have run. what is both the failure label and, through
// case_name, the test's name. When prepare is null, the registers keep whatever the set-ups left
// in them.
struct SharedStubCase {
    const char* what;
    uint32_t stages;
    uint32_t stub;
    // Most rows use kCallerLr. The HLock and HUnlock rows for the 'vers' and effect sites give a
    // fixed caller address of their own, so the same stub with another lr may route elsewhere.
    uint32_t lr;
    std::function<void(ArmsRoutingTest&)> prepare;  // sets the registers
    DispatchRoute expected;
};

// Parameterised over kSharedStubs. Each instance starts from a fresh ArmsTest session, so one
// case's staging never carries into the next.
class ArmsRoutingTest : public ArmsTest, public ::testing::WithParamInterface<SharedStubCase> {
  public:
    // Runs the set-ups in the order continuation, window, GWorld, created, live, not in bit order:
    // kCreated is a lower bit than kGWorld but runs after gworld().
    void stage(uint32_t stages) {
        if (stages & kContinuation) continuation();
        if (stages & kWindow) window();
        if (stages & kGWorld) gworld();
        if (stages & kCreated) window_created();
        if (stages & kLive) live();
    }
    // The port window_created() stored (0x10402000 by default), so prepare can aim SetGWorld at
    // the window or make it the GWorld's current port for CopyBits.
    uint32_t port() const { return session->windowState.windowPort; }
};

// The order is staging, then lr, then prepare, so prepare can overwrite registers or session
// fields the set-ups wrote. Only the chosen route is compared, and the failure message prints r3
// and r4 because these are what most rows vary.
TEST_P(ArmsRoutingTest, ReachesItsArm) {
    const SharedStubCase& c = GetParam();
    stage(c.stages);
    g().lr = c.lr;
    if (c.prepare) c.prepare(*this);
    // same_route compares the whole route, so a row expecting kRefused fails if any arm or
    // kMemoryBridge is chosen instead.
    const DispatchRoute actual = dispatch_select(session, &g(), c.stub);
    EXPECT_TRUE(same_route(actual, c.expected))
        << c.what << ": stub " << hex(c.stub) << " r3 " << hex(g().r[3]) << " r4 " << hex(g().r[4])
        << "\n  expected " << route_text(c.expected) << "\n  actual   " << route_text(actual);
}

// Sets r3, the first argument register, to a port, handle, resource ID or count. For example,
// "SetGWorld to the window before it exists" puts 0x10402000, the port window_created would store,
// in r3 with kCreated left out, and expects arm(12), not arm(7).
void r3_is(ArmsRoutingTest& t, uint32_t value) {
    t.g().r[3] = value;
}

// clang-format off
const SharedStubCase kSharedStubs[] = {
    {"SetGWorld to the window", kAll, st::SetGWorld, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, t.port()); }, arm(7)},
    {"SetGWorld to the window before it exists", kContinuation | kWindow | kGWorld, st::SetGWorld, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 0x10402000u); }, arm(12)},
    {"SetGWorld to another port", kAll, st::SetGWorld, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 0x10081000u); }, arm(12)},
    {"SetGWorld before the GWorld stage", kContinuation | kWindow | kCreated, st::SetGWorld, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 0x10081000u); }, kRefused},
    {"CopyBits while drawing to the window", kAll, st::CopyBits, kCallerLr, [](ArmsRoutingTest& t) { t.session->gworld.currentPort = t.port(); }, arm(8)},
    {"CopyBits inside the GWorld", kAll, st::CopyBits, kCallerLr, [](ArmsRoutingTest& t) { t.session->gworld.currentPort = 0x10081000u; }, arm(12)},
    {"HLock of a zone B handle", kAll, st::HLock, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, t.new_handle(t.session->zoneB, 8)); }, arm(33)},
    {"HLock of a zone A handle at the effect site", kAll, st::HLock, 0x1001EA18u, [](ArmsRoutingTest& t) { r3_is(t, t.new_handle(t.session->zoneA, 8)); }, kRefused},
    {"HUnlock of the locked 'vers'", kAll, st::HUnlock, 0x100120A4u, [](ArmsRoutingTest& t) { t.session->versionHandle = t.new_handle(t.session->zoneA, 8); r3_is(t, t.session->versionHandle); }, arm(39)},
    {"HUnlock at the 'vers' site, nothing locked", kAll, st::HUnlock, 0x100120A4u, [](ArmsRoutingTest& t) { r3_is(t, t.new_handle(t.session->zoneA, 8)); }, kRefused},
    {"0x1002A130 on a zone B handle", kAll, st::LockedHandleCall, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, t.new_handle(t.session->zoneB, 8)); }, arm(33)},
    {"0x1002A130 on a zone A handle", kAll, st::LockedHandleCall, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, t.new_handle(t.session->zoneA, 8)); }, kRefused},
    {"DisposeHandle of a zone B handle", kAll, st::DisposeHandle, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, t.new_handle(t.session->zoneB, 8)); }, arm(32)},
    {"DisposeHandle of a zone A handle", kAll, st::DisposeHandle, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, t.new_handle(t.session->zoneA, 8)); }, kMemoryBridge},
    {"DisposeHandle of a zone C handle", kAll, st::DisposeHandle, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, t.new_handle(t.session->zoneC, 8)); }, kMemoryBridge},
    {"GetPicture 1000 with the window", kContinuation | kWindow, st::GetPicture, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 1000); }, arm(34)},
    {"GetPicture 0 before the live stage", kContinuation | kWindow, st::GetPicture, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 0); }, kRefused},
    {"GetPicture 0 in the live stage", kAll, st::GetPicture, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 0); }, arm(34)},
    {"GetPicture 1 in the live stage", kAll, st::GetPicture, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 0x00050001u); }, arm(34)},
    {"GetPicture 2 in the live stage", kAll, st::GetPicture, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 2); }, kRefused},
    {"PBGetCatInfo before the GWorld stage", kContinuation | kWindow, st::PBGetCatInfo, kCallerLr, nullptr, kRefused},
    {"PBGetCatInfo in the GWorld stage", kAll, st::PBGetCatInfo, kCallerLr, nullptr, arm(18)},
    {"FSRead in the GWorld stage", kAll, st::FSRead, kCallerLr, nullptr, arm(26)},
    {"MaxMem", kAll, st::MaxMem, kCallerLr, nullptr, arm(25)},
    {"FreeMem before the window exists", kContinuation | kWindow, st::FreeMem, kCallerLr, nullptr, kRefused},
    {"FreeMem with the window", kAll, st::FreeMem, kCallerLr, nullptr, arm(5)},
    {"BitTst", kContinuation, st::BitTst, kCallerLr, nullptr, arm(52)},
    {"SndDoImmediate", kContinuation, st::SndDoImmediate, kCallerLr, nullptr, arm(46)},
    {"SndPlayDoubleBuffer", kContinuation, st::SndPlayDoubleBuffer, kCallerLr, nullptr, arm(47)},
    {"SndNewChannel", kContinuation, st::SndNewChannel, kCallerLr, nullptr, arm(49)},
    {"GetCTable 128", kContinuation, st::GetCTable, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 128); }, arm(41)},
    {"GetCTable 129", kContinuation, st::GetCTable, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 129); }, kRefused},
    {"SetEntries of the whole palette", kContinuation, st::SetEntries, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 0xFFFF); t.g().r[4] = 255; }, arm(40)},
    {"SetEntries of part of it", kContinuation, st::SetEntries, kCallerLr, [](ArmsRoutingTest& t) { r3_is(t, 0); t.g().r[4] = 255; }, kRefused},
    {"OpenResFile", kContinuation, st::OpenResFile, kCallerLr, nullptr, arm(42)},
    {"the plug-in call without its code locked", kAll, st::PluginCall, kCallerLr, [](ArmsRoutingTest& t) { t.g().r[4] = 0xFFE1u; t.g().r[5] = resource_type("IMPL"); }, kRefused},
    {"the plug-in call", kAll, st::PluginCall, kCallerLr, [](ArmsRoutingTest& t) { t.session->pluginCodeHandle = 1; t.g().r[4] = 0xFFE1u; t.g().r[5] = resource_type("IMPL"); }, arm(43)},
    {"PrimeTime before the descriptor", kAll, st::PrimeTime, kCallerLr, nullptr, kRefused},
    {"PrimeTime after it", kAll, st::PrimeTime, kCallerLr, [](ArmsRoutingTest& t) { t.session->timerRoutine = 0x10400100u; }, arm(3)},
    {"IUTimeString with live input", kAll, st::IUTimeString, kCallerLr, [](ArmsRoutingTest& t) { exploration_set_live_input(t.session); }, arm(74)},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(AcrossStages, ArmsRoutingTest, ::testing::ValuesIn(kSharedStubs),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

}  // namespace
