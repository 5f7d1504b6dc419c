// Which arm or bridge each call reaches, for the stubs several arms share,
// across the stages of a session. Every case starts from a fresh session in
// the start-up stage and switches on what its stage needs. The rows that end
// in a bridge (or in no service at all) are also run through
// exploration_dispatch and compared with the selected bridge called directly
// on a twin session, so the selector cannot drift from the bridges' own lists.
#include <gtest/gtest.h>

#include <vector>

#include "tests/session/dispatch/test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

enum Stage : uint32_t {
    kStartUp = 0,
    kSeeded = 1u << 0,        // InitGraf done
    kContinuation = 1u << 1,  // zone B, the plug-in image and the continuation switches
    kWindow = 1u << 2,        // windowEnabled
    kCreated = 1u << 3,       // the game's window exists
    kLive = 1u << 4,          // the live stage
    kGWorld = 1u << 5,        // zone C and gworldEnabled
    kUpdate = 1u << 6,        // between BeginUpdate and EndUpdate
    kLoading = 1u << 7,       // the loading bar exists
    kHeld = 1u << 8,          // a loading resource is held
    kMusic = 1u << 9,         // the Music folder's catalog is open
    kPlugs = 1u << 10,        // the Music Plugs folder's catalog is open
    kPluginFork = 1u << 11,   // the plug-in's resource file is open
    kLiveClock = 1u << 12,    // GetDateTime from the host clock
    kNoFiles = 1u << 13,      // no resource file open at all
};

class RoutingTest;
// Extra set-up that needs objects made in the session (handles and the like).
using Prepare = void (*)(RoutingTest& t);

struct RoutingCase {
    const char* what;
    uint32_t stages;
    uint32_t stub;
    std::vector<std::pair<int, uint32_t>> registers;
    uint32_t lr;
    Prepare prepare;
    DispatchRoute expected;
};

const std::vector<uint8_t> kPluginImage(10791, 0x11);

class RoutingTest : public DispatchTest, public ::testing::WithParamInterface<RoutingCase> {
  public:
    void stage(uint32_t stages) {
        Exploration& s = *session;
        if (stages & kSeeded) s.screenRecord.seeded = 1;
        if (stages & kContinuation) {
            ASSERT_EQ(exploration_enable_mod_plugin(&s, &g(), kPluginImage.data(), kPluginImage.size()), 0);
            exploration_configure_continuation(&s);
        }
        if (stages & kWindow) s.windowEnabled = 1;
        if (stages & kCreated) {
            s.windowState.windowCreated = 1;
            s.windowState.windowPort = 0x10402000u;
        }
        if (stages & kLive) s.windowState.liveStage = 1;
        if (stages & kGWorld) {
            make_zone_c();
            s.gworldEnabled = 1;
        }
        if (stages & kUpdate) s.windowState.inUpdate = 1;
        if (stages & kLoading) s.windowState.progressControl = 0x10403000u;
        if (stages & kHeld) s.heldResource = 0x10400010u;
        if (stages & kMusic) s.musicOpen = 1;
        if (stages & kPlugs) s.pluginsOpen = 1;
        if (stages & kPluginFork) s.pluginFork = pluginForkStandIn;
        if (stages & kLiveClock) exploration_set_live_clock(&s);
        if (stages & kNoFiles) s.resources.fileCount = 0;
    }
    void TearDown() override {
        session->pluginFork = nullptr;  // the stand-in is not the session's to free
    }

    // Handles of the zones, made on demand.
    uint32_t zone_b_handle() { return new_handle(session->zoneB, 16); }
    uint32_t zone_c_handle() { return new_handle(session->zoneC, 16); }
    uint32_t zone_a_handle() { return new_handle(session->zoneA, 16); }

    // A 'Pref' 128 loaded from an open preferences file stands in as a
    // loaded resource of reference number 2 with its file open.
    uint32_t preferences_handle() {
        const uint32_t handle = zone_a_handle();
        session->resources.loaded[0] =
            LoadedResource{resource_type("Pref"), handle, 128, kResRefPreferences, 1};
        session->preferencesFile.isOpen = 1;
        return handle;
    }

    uint8_t pluginForkStandIn[4] = {};
};

TEST_P(RoutingTest, ReachesItsArmOrBridge) {
    const RoutingCase& c = GetParam();
    stage(c.stages);
    for (const auto& [n, value] : c.registers) g().r[n] = value;
    g().lr = c.lr;
    if (c.prepare != nullptr) c.prepare(*this);
    const DispatchRoute actual = dispatch_select(session, &g(), c.stub);
    EXPECT_TRUE(same_route(actual, c.expected))
        << c.what << ": stub " << hex(c.stub) << " r3 " << hex(g().r[3]) << " r4 " << hex(g().r[4]) << " lr "
        << hex(g().lr) << "\n  expected " << route_text(c.expected) << "\n  actual   " << route_text(actual);
}

constexpr uint32_t kAnyLr = kCallerLr;
constexpr uint32_t fourcc(const char (&code)[5]) {
    return resource_type(code);
}

void r3_zone_b_handle(RoutingTest& t) {
    t.g().r[3] = t.zone_b_handle();
}
void r3_zone_a_handle(RoutingTest& t) {
    t.g().r[3] = t.zone_a_handle();
}
void r3_zone_c_handle(RoutingTest& t) {
    t.g().r[3] = t.zone_c_handle();
}
void r3_preferences_handle(RoutingTest& t) {
    t.g().r[3] = t.preferences_handle();
}
void r3_zone_b_pointer(RoutingTest& t) {
    t.g().r[3] = t.new_ptr(t.session->zoneB, 32);
}
void r3_zone_a_pointer(RoutingTest& t) {
    t.g().r[3] = t.new_ptr(t.session->zoneA, 32);
}
void r3_menu_bar(RoutingTest& t) {
    t.session->menus.bars[0].handle = t.zone_a_handle();
    t.g().r[3] = t.session->menus.bars[0].handle;
}
void r3_points_at_zone_b_handle(RoutingTest& t) {
    t.mem().write32(kScratch, t.zone_b_handle());
    t.g().r[3] = kScratch;
}
void r3_points_at_zone_a_handle(RoutingTest& t) {
    t.mem().write32(kScratch, t.zone_a_handle());
    t.g().r[3] = kScratch;
}
void plugin_code_locked(RoutingTest& t) {
    t.session->pluginCodeHandle = t.zone_c_handle();
    t.g().r[3] = t.session->pluginCodeHandle;
}
void pref_with_file_open(RoutingTest& t) {
    t.preferences_handle();
    t.g().r[3] = fourcc("Pref");
}
void res_error_valid(RoutingTest& t) {
    t.session->resErrorValid = 1;
}

// clang-format off
const RoutingCase kCases[] = {
    // NewPtrClear: inside an update, at the two sound-buffer sites, else zone A.
    {"NewPtrClear at start-up", kStartUp, st::NewPtrClear, {{3, 64}}, kAnyLr, nullptr, kMemoryBridge},
    {"NewPtrClear sound buffer 8192", kContinuation, st::NewPtrClear, {{3, 8192}}, 0x1001C8F8u, nullptr, arm(50)},
    {"NewPtrClear sound buffer 5928", kContinuation, st::NewPtrClear, {{3, 5928}}, 0x1001C8F8u, nullptr, arm(50)},
    {"NewPtrClear 78632 at the large site", kContinuation, st::NewPtrClear, {{3, 78632}}, 0x1001CE98u, nullptr, arm(50)},
    {"NewPtrClear 8192 at the large site", kContinuation, st::NewPtrClear, {{3, 8192}}, 0x1001CE98u, nullptr, kMemoryBridge},
    {"NewPtrClear 4096 at the sound site", kContinuation, st::NewPtrClear, {{3, 4096}}, 0x1001C8F8u, nullptr, kMemoryBridge},
    {"NewPtrClear in an update wins", kContinuation | kUpdate, st::NewPtrClear, {{3, 8192}}, 0x1001C8F8u, nullptr, arm(6)},
    // GetMainDevice: seeded until the window exists, then read from the window.
    {"GetMainDevice at start-up", kStartUp, st::GetMainDevice, {}, kAnyLr, nullptr, arm(54)},
    {"GetMainDevice after the window", kContinuation | kWindow | kCreated, st::GetMainDevice, {}, kAnyLr, nullptr, arm(4)},
    // DisposePtr: zones B and C by arm 57, the rest by arm 58.
    {"DisposePtr at start-up", kStartUp, st::DisposePtr, {{3, 0x10031000u}}, kAnyLr, nullptr, arm(58)},
    {"DisposePtr of a zone B pointer", kContinuation, st::DisposePtr, {}, kAnyLr, r3_zone_b_pointer, arm(57)},
    {"DisposePtr of a zone A pointer", kContinuation, st::DisposePtr, {}, kAnyLr, r3_zone_a_pointer, arm(58)},
    // GetResource: loading sites, 'Afnt', 'Pref' 128, else the resource bridge.
    {"GetResource at start-up", kStartUp, st::GetResource, {{3, fourcc("STR#")}, {4, 200}}, kAnyLr, nullptr, kResourceBridge},
    {"GetResource 'Maze' while loading", kContinuation | kWindow | kLoading, st::GetResource, {{3, fourcc("Maze")}, {4, 4000}}, 0x10000E70u, nullptr, arm(10)},
    {"GetResource 'Afnt' at a loading site", kContinuation | kWindow | kLoading, st::GetResource, {{3, fourcc("Afnt")}, {4, 128}}, 0x10000E70u, nullptr, arm(10)},
    {"GetResource 'Afnt' elsewhere", kContinuation | kWindow | kLoading, st::GetResource, {{3, fourcc("Afnt")}, {4, 128}}, kAnyLr, nullptr, arm(35)},
    {"GetResource 'Pref' 129 with the file open", kStartUp, st::GetResource, {{4, 129}}, kAnyLr, pref_with_file_open, kResourceBridge},
    {"GetResource 'Pref' 128 with the file open", kStartUp, st::GetResource, {{4, 128}}, kAnyLr, pref_with_file_open, arm(70)},
    // ReleaseResource: zone B by arm 36, a menu bar by bridge 1, zone A by bridge 2.
    {"ReleaseResource of a zone B handle", kContinuation | kWindow, st::ReleaseResource, {}, kAnyLr, r3_zone_b_handle, arm(36)},
    {"ReleaseResource of a menu bar", kContinuation | kWindow, st::ReleaseResource, {}, kAnyLr, r3_menu_bar, kMenuBridge},
    {"ReleaseResource of a zone A handle", kContinuation | kWindow, st::ReleaseResource, {}, kAnyLr, r3_zone_a_handle, kResourceBridge},
    {"ReleaseResource of nil", kStartUp, st::ReleaseResource, {{3, 0}}, kAnyLr, nullptr, kMenuBridge},
    // FSpOpenResFile: the preferences file by permission, the plug-in's file.
    {"FSpOpenResFile permission 1", kStartUp, st::FSpOpenResFile, {{4, 1}}, kAnyLr, nullptr, arm(69)},
    {"FSpOpenResFile permission 2", kStartUp, st::FSpOpenResFile, {{4, 0xFFFFFF02u}}, kAnyLr, nullptr, arm(69)},
    {"FSpOpenResFile permission 3", kStartUp, st::FSpOpenResFile, {{4, 3}}, kAnyLr, nullptr, arm(71)},
    {"FSpOpenResFile permission 0", kStartUp, st::FSpOpenResFile, {{4, 0}}, kAnyLr, nullptr, arm(71)},
    {"FSpOpenResFile of a plug-in", kContinuation | kPlugs, st::FSpOpenResFile, {{4, 0}}, kAnyLr, nullptr, arm(65)},
    {"FSpOpenResFile permission 0 before Music Plugs", kContinuation, st::FSpOpenResFile, {{4, 0}}, kAnyLr, nullptr, arm(71)},
    // CloseResFile: loading, the plug-in's file, else the preferences file.
    {"CloseResFile at start-up", kStartUp, st::CloseResFile, {{3, 2}}, kAnyLr, nullptr, arm(79)},
    {"CloseResFile of the sprites while loading", kContinuation | kWindow | kLoading, st::CloseResFile, {{3, 5}}, 0x10000FA4u, nullptr, arm(9)},
    {"CloseResFile elsewhere while loading", kContinuation | kWindow | kLoading, st::CloseResFile, {{3, 5}}, kAnyLr, nullptr, arm(79)},
    {"CloseResFile 3 with the plug-in's file open", kContinuation | kPluginFork, st::CloseResFile, {{3, 3}}, kAnyLr, nullptr, arm(68)},
    {"CloseResFile 2 with the plug-in's file open", kContinuation | kPluginFork, st::CloseResFile, {{3, 2}}, kAnyLr, nullptr, arm(79)},
    // FSMakeFSSpec: game folder, Music, Music Plugs, Preferences, else bridge 3.
    {"FSMakeFSSpec in Preferences", kStartUp, st::FSMakeFSSpec, {{3, 0xFFF7u}, {4, 4}}, kAnyLr, nullptr, arm(64)},
    {"FSMakeFSSpec in the game folder at start-up", kStartUp, st::FSMakeFSSpec, {{3, 0xFFFFFFD6u}, {4, 3}}, kAnyLr, nullptr, kMemoryBridge},
    {"FSMakeFSSpec in the game folder", kContinuation | kGWorld, st::FSMakeFSSpec, {{3, 0xFFFFFFD6u}, {4, 3}}, kAnyLr, nullptr, arm(19)},
    {"FSMakeFSSpec in Music", kContinuation | kGWorld | kMusic, st::FSMakeFSSpec, {{4, 5}}, kAnyLr, nullptr, arm(20)},
    {"FSMakeFSSpec in Music, not yet open", kContinuation | kGWorld, st::FSMakeFSSpec, {{3, 0}, {4, 5}}, kAnyLr, nullptr, kMemoryBridge},
    {"FSMakeFSSpec in Music Plugs", kContinuation | kGWorld | kPlugs, st::FSMakeFSSpec, {{4, 6}}, kAnyLr, nullptr, arm(21)},
    {"FSMakeFSSpec in Preferences, GWorld stage", kContinuation | kGWorld, st::FSMakeFSSpec, {{3, 0xFFF7u}, {4, 4}}, kAnyLr, nullptr, arm(64)},
    // HLock and HUnlock.
    {"HLock at start-up", kStartUp, st::HLock, {{3, 0x10031000u}}, kAnyLr, nullptr, kRefused},
    {"HLock of a zone B handle", kContinuation | kWindow, st::HLock, {}, kAnyLr, r3_zone_b_handle, arm(33)},
    {"HLock of 'vers' 1", kContinuation | kWindow, st::HLock, {}, 0x10012078u, r3_zone_a_handle, arm(38)},
    {"HLock of a zone B handle at the 'vers' site", kContinuation | kWindow, st::HLock, {}, 0x10012078u, r3_zone_b_handle, arm(33)},
    {"HLock of the plug-in code", kContinuation | kWindow | kGWorld, st::HLock, {}, 0x1001BA48u, r3_zone_c_handle, arm(45)},
    {"HUnlock of the plug-in code", kContinuation | kWindow | kGWorld, st::HUnlock, {}, kAnyLr, plugin_code_locked, arm(44)},
    {"HUnlock of another zone C handle", kContinuation | kWindow | kGWorld, st::HUnlock, {}, kAnyLr, r3_zone_c_handle, kRefused},
    // SetHandleSize, DetachResource and MemError.
    {"SetHandleSize at start-up", kStartUp, st::SetHandleSize, {}, kAnyLr, r3_zone_a_handle, kMemoryBridge},
    {"SetHandleSize of 'Pref' 128", kStartUp, st::SetHandleSize, {}, kAnyLr, r3_preferences_handle, arm(23)},
    {"SetHandleSize of a held resource", kContinuation | kWindow | kGWorld | kHeld, st::SetHandleSize, {}, 0x10000E9Cu, r3_zone_b_handle, arm(11)},
    {"SetHandleSize of a list", kContinuation | kWindow | kGWorld | kHeld, st::SetHandleSize, {}, kAnyLr, r3_zone_a_handle, arm(24)},
    {"DetachResource of 'Pref' 128", kStartUp, st::DetachResource, {}, kAnyLr, r3_preferences_handle, arm(23)},
    {"DetachResource of a held resource", kContinuation | kWindow | kHeld, st::DetachResource, {}, 0x10000E84u, r3_zone_b_handle, arm(11)},
    {"DetachResource in the plug-in's file", kContinuation | kPluginFork, st::DetachResource, {}, kAnyLr, r3_zone_a_handle, arm(67)},
    {"DetachResource at start-up", kStartUp, st::DetachResource, {}, kAnyLr, r3_zone_a_handle, kRefused},
    {"MemError at start-up", kStartUp, st::MemError, {}, kAnyLr, nullptr, kRefused},
    {"MemError after a held resource", kContinuation | kHeld, st::MemError, {}, 0x10000EA4u, nullptr, arm(11)},
    {"MemError of the music loader", kContinuation, st::MemError, {}, 0x100167C8u, nullptr, arm(30)},
    // Gestalt, NewRoutineDescriptor, HSetVol, GetDateTime, Get1Resource.
    {"Gestalt 'sysv'", kStartUp, st::Gestalt, {{3, fourcc("sysv")}}, kAnyLr, nullptr, arm(53)},
    {"Gestalt 'snd '", kContinuation, st::Gestalt, {{3, fourcc("snd ")}}, kAnyLr, nullptr, arm(51)},
    {"Gestalt 'sysv' in continuation", kContinuation, st::Gestalt, {{3, fourcc("sysv")}}, kAnyLr, nullptr, arm(53)},
    {"NewRoutineDescriptor at start-up", kStartUp, st::NewRoutineDescriptor, {{4, 0xFE0}}, kAnyLr, nullptr, arm(61)},
    {"NewRoutineDescriptor double-back", kContinuation, st::NewRoutineDescriptor, {{4, 0x3C0}}, kAnyLr, nullptr, arm(48)},
    {"NewRoutineDescriptor timer", kContinuation | kLive, st::NewRoutineDescriptor, {{4, 0xB802}}, kAnyLr, nullptr, arm(2)},
    {"NewRoutineDescriptor timer before live", kContinuation, st::NewRoutineDescriptor, {{4, 0xB802}}, kAnyLr, nullptr, arm(61)},
    {"HSetVol at start-up", kStartUp, st::HSetVol, {{3, 0}, {4, 0}, {5, 0}}, kAnyLr, nullptr, kRefused},
    {"HSetVol to nothing", kContinuation | kGWorld, st::HSetVol, {{3, 0}, {4, 0}, {5, 0}}, kAnyLr, nullptr, arm(14)},
    {"HSetVol to Music", kContinuation | kGWorld | kMusic, st::HSetVol, {{3, 0}, {4, 0xFFF7u}, {5, 5}}, kAnyLr, nullptr, arm(15)},
    {"HSetVol to Music, not yet open", kContinuation | kGWorld, st::HSetVol, {{3, 0}, {4, 0xFFF7u}, {5, 5}}, kAnyLr, nullptr, arm(16)},
    {"HSetVol to Levels", kContinuation | kGWorld, st::HSetVol, {{3, kScratch}, {4, 0xFFD6u}, {5, 0}}, kAnyLr, nullptr, arm(16)},
    {"GetDateTime fixed", kStartUp, st::GetDateTime, {{3, kScratch}}, kAnyLr, nullptr, arm(75)},
    {"GetDateTime live", kLiveClock, st::GetDateTime, {{3, kScratch}}, kAnyLr, nullptr, kMemoryBridge},
    {"Get1Resource at start-up", kStartUp, st::Get1Resource, {{3, fourcc("TEXT")}}, kAnyLr, nullptr, kResourceBridge},
    {"Get1Resource 'TEXT'", kContinuation | kWindow | kPluginFork, st::Get1Resource, {{3, fourcc("TEXT")}}, kAnyLr, nullptr, arm(31)},
    {"Get1Resource in the plug-in's file", kContinuation | kWindow | kPluginFork, st::Get1Resource, {{3, fourcc("STR ")}}, kAnyLr, nullptr, arm(66)},
    // Arm 37's three gate groups.
    {"group 1 with the window test", kContinuation | kWindow, 0x1002A118u, {}, kAnyLr, nullptr, arm(37)},
    {"group 2 before the window", kContinuation | kWindow, 0x10028888u, {}, kAnyLr, nullptr, kRefused},
    {"group 2 with the window", kContinuation | kWindow | kCreated, 0x10028888u, {}, kAnyLr, nullptr, arm(37)},
    {"group 3 before the live stage", kContinuation | kWindow | kCreated, 0x10028A98u, {}, kAnyLr, nullptr, kRefused},
    {"group 3 in the live stage", kContinuation | kWindow | kCreated | kLive, 0x10028A98u, {}, kAnyLr, nullptr, arm(37)},
    {"group 1 without the window test", kContinuation, 0x1002A118u, {}, kAnyLr, nullptr, kRefused},
    // Zone B handle calls: the handle variable of HandToHand.
    {"HandToHand of a zone B handle", kContinuation | kWindow, st::HandToHand, {}, kAnyLr, r3_points_at_zone_b_handle, arm(32)},
    {"HandToHand of a zone A handle", kContinuation | kWindow, st::HandToHand, {}, kAnyLr, r3_points_at_zone_a_handle, kMemoryBridge},
    {"HandToHand of an unreadable variable", kContinuation | kWindow, st::HandToHand, {{3, 0x0FFFFFF0u}}, kAnyLr, nullptr, {DispatchRouteKind::kSelectionFault, 32}},
    {"GetHandleSize of a zone B handle", kContinuation | kWindow, st::GetHandleSize, {}, kAnyLr, r3_zone_b_handle, arm(32)},
    // Random, ResError, the bridges and addresses that are no stubs.
    {"Random before InitGraf", kStartUp, st::Random, {}, kAnyLr, nullptr, kRefused},
    {"Random after InitGraf", kSeeded, st::Random, {}, kAnyLr, nullptr, arm(1)},
    {"ResError before any result", kStartUp, st::ResError, {}, kAnyLr, nullptr, kRefused},
    {"ResError with a result", kStartUp, st::ResError, {}, kAnyLr, res_error_valid, arm(73)},
    {"DrawMenuBar", kStartUp, st::DrawMenuBar, {}, kAnyLr, nullptr, kMenuBridge},
    {"BlockMove", kStartUp, st::BlockMove, {}, kAnyLr, nullptr, kMemoryBridge},
    {"BlockMove with no resource file", kNoFiles, st::BlockMove, {}, kAnyLr, nullptr, kResourceBridge},
    {"CurResFile", kStartUp, st::CurResFile, {}, kAnyLr, nullptr, kResourceBridge},
    {"the exit call", kStartUp, 0x100284E0u, {}, kAnyLr, nullptr, kRefused},
    {"NewGWorld before its stage", kStartUp, 0x10029878u, {}, kAnyLr, nullptr, kRefused},
    {"inside a stub slot", kStartUp, st::BlockMove + 4, {}, kAnyLr, nullptr, kRefused},
    {"below the stubs", kStartUp, 0x100281B0u - 24, {}, kAnyLr, nullptr, kRefused},
    {"the glue after the stubs", kStartUp, 0x1002A148u, {}, kAnyLr, nullptr, kRefused},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SharedStubs, RoutingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

// A second session set up like the case's, to run the selected bridge on.
class TwinSession : public RoutingTest {
  public:
    void TestBody() override {}
};

// What a call left behind: its status, where it resumes, the registers and
// every byte of guest memory.
struct CallResult {
    uint32_t status;
    uint32_t pc;
    GuestState registers;
    std::vector<uint8_t> memory;
};

CallResult result_of(uint32_t status, uint32_t pc, RoutingTest& t) {
    const GuestState& g = t.g();
    return {status, pc, g, std::vector<uint8_t>(g.bytes, g.bytes + g.size)};
}

// Calls the bridge `route` names on the session, as exploration_dispatch's
// fallback chain would reach it.
uint32_t call_bridge(DispatchRoute route, RoutingTest& t, uint32_t* pc) {
    Exploration& s = *t.session;
    switch (route.kind) {
        case DispatchRouteKind::kMenuBridge:
            return mazzle_graph_bridge_menu(&t.g(), pc, &s.gameFolder, &s.zoneA, &s.resources, &s.menus);
        case DispatchRouteKind::kResourceBridge:
            return mazzle_graph_bridge_resources(&t.g(), pc, &s.gameFolder, &s.zoneA, &s.resources);
        case DispatchRouteKind::kMemoryBridge:
            return mazzle_graph_bridge(&t.g(), pc, &s.gameFolder, &s.zoneA);
        default:
            return 2;  // nothing serves it
    }
}

bool ends_in_a_bridge(const RoutingCase& c) {
    return c.expected.kind == DispatchRouteKind::kMenuBridge ||
           c.expected.kind == DispatchRouteKind::kResourceBridge ||
           c.expected.kind == DispatchRouteKind::kMemoryBridge ||
           c.expected.kind == DispatchRouteKind::kRefused;
}

// Rows on the host's live clock are left out: the second may turn between
// the two calls, and the answers would differ for that reason alone.
std::vector<RoutingCase> bridge_rows() {
    std::vector<RoutingCase> rows;
    for (const RoutingCase& c : kCases) {
        if (ends_in_a_bridge(c) && (c.stages & kLiveClock) == 0) rows.push_back(c);
    }
    return rows;
}

class BridgeRoutingTest : public RoutingTest {};

TEST_P(BridgeRoutingTest, DispatchServesAsTheSelectedBridgeDoes) {
    const RoutingCase& c = GetParam();
    TwinSession twin;
    twin.SetUp();
    for (RoutingTest* t : {static_cast<RoutingTest*>(this), static_cast<RoutingTest*>(&twin)}) {
        t->stage(c.stages);
        for (const auto& [n, value] : c.registers) t->g().r[n] = value;
        t->g().lr = c.lr;
        if (c.prepare != nullptr) c.prepare(*t);
    }
    const DispatchRoute selected = dispatch_select(session, &g(), c.stub);
    ASSERT_TRUE(same_route(selected, c.expected)) << c.what << ": " << route_text(selected);

    // The two calls run back to back, before either result is copied.
    uint32_t pc = c.stub;
    const uint32_t dispatchedStatus = exploration_dispatch(session, &g(), &pc);
    uint32_t twin_pc = c.stub;
    const uint32_t bridgedStatus = call_bridge(selected, twin, &twin_pc);
    const CallResult dispatched = result_of(dispatchedStatus, pc, *this);
    const CallResult bridged = result_of(bridgedStatus, twin_pc, twin);
    twin.TearDown();

    EXPECT_EQ(dispatched.status, bridged.status) << c.what << " through " << route_text(selected);
    EXPECT_EQ(dispatched.pc, bridged.pc) << c.what;
    if (selected.kind == DispatchRouteKind::kRefused) {
        EXPECT_EQ(dispatched.status, 2u) << c.what;
        EXPECT_EQ(dispatched.pc, c.stub) << c.what;
    }
    for (int n = 0; n < 32; ++n) {
        EXPECT_EQ(dispatched.registers.r[n], bridged.registers.r[n]) << c.what << ": r" << n;
    }
    EXPECT_TRUE(dispatched.memory == bridged.memory) << c.what << ": guest memory differs";
}

INSTANTIATE_TEST_SUITE_P(BridgeRows, BridgeRoutingTest, ::testing::ValuesIn(bridge_rows()),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

}  // namespace
