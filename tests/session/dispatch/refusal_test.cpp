// Refusals and the fallback chain: calls nothing serves, addresses that are
// no stubs, a selected arm that refuses, a menu bar and a plain resource released
// through their bridges, misses answered as nil handles, and a session with
// no resource file open.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/session/dispatch/test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

constexpr uint32_t kUntouched = 0xDEADBEEFu;

class FallbackTest : public DispatchTest {
  public:
    // The fork supplies what the tests look up: menu bar 128 naming MENU 128 with three items
    // (Open, Save, Quit), 'STR ' 300 holding "Hello" and 'STR#' 200 holding the single string
    // "Mazzle"; ids 201 and 301 and type 'XXXX' are absent on purpose so misses can be tested.
    ResourceFork fork() override {
        ResourceForkBuilder builder;
        builder.add(fork_type("clut"), 128, session_test::clut_bytes());
        builder.add(fork_type("MBAR"), 128, mbar_bytes({128}));
        builder.add(fork_type("MENU"), 128,
                    menu_bytes(128, 0xFFFFFFFFu, "File", {{"Open"}, {"Save"}, {"Quit"}}));
        builder.add(fork_type("STR "), 300, pascal_bytes("Hello"));
        builder.add(fork_type("STR#"), 200, string_list_bytes({"Mazzle"}));
        return builder.build();
    }

    // Dispatches and expects a refusal that stored nothing and left pc.
    void expect_untouched_refusal(const char* what, uint32_t stub, uint32_t status = 2) {
        // A sentinel goes into the stack word where the TOC would be saved, and r3 is captured
        // next, so any store made before the refusal shows up as a changed word or register.
        mem().write32(kStack + 20, kUntouched);
        const uint32_t r3 = g().r[3];
        const Outcome out = call(stub);
        EXPECT_EQ(out.status, status) << what << " at " << hex(stub);
        EXPECT_EQ(out.pc, stub) << what;
        EXPECT_EQ(mem().read32(kStack + 20), kUntouched) << what << ": the TOC word was stored";
        EXPECT_EQ(g().r[3], r3) << what;
    }

    // Answers the block size when the handle still resolves in the zone, and 0xFFFFFFFF when it
    // does not; tests compare against 0xFFFFFFFF to show that a release really freed the handle.
    uint32_t resolve_size(ClassicHeap& zone, uint32_t handle) {
        uint32_t address = 0, size = 0;
        return classic_heap_resolve(&zone, &g(), handle, &address, &size) == 0 ? size : 0xFFFFFFFFu;
    }
};

// Each entry point answers 2 when the session, the guest state or the pc pointer is null, and pc
// keeps its stub address throughout.
TEST_F(FallbackTest, NullArgumentsAreRefused) {
    uint32_t pc = st::BlockMove;
    EXPECT_EQ(exploration_dispatch(nullptr, &g(), &pc), 2u);
    EXPECT_EQ(exploration_dispatch(session, nullptr, &pc), 2u);
    EXPECT_EQ(exploration_dispatch(session, &g(), nullptr), 2u);
    EXPECT_EQ(pc, st::BlockMove);
    EXPECT_EQ(
        mazzle_graph_bridge_menu(&g(), &pc, nullptr, &session->zoneA, &session->resources, &session->menus),
        2u);
    EXPECT_EQ(mazzle_graph_bridge_resources(&g(), &pc, &session->gameFolder, nullptr, &session->resources),
              2u);
    EXPECT_EQ(mazzle_graph_bridge(&g(), nullptr, &session->gameFolder, &session->zoneA), 2u);
    // A copy of the guest state with no memory behind it; dispatch and the memory bridge refuse
    // it, and the selector picks no route for it.
    GuestState noMemory = g();
    noMemory.bytes = nullptr;
    EXPECT_EQ(exploration_dispatch(session, &noMemory, &pc), 2u);
    EXPECT_EQ(mazzle_graph_bridge(&noMemory, &pc, &session->gameFolder, &session->zoneA), 2u);
    EXPECT_TRUE(same_route(dispatch_select(session, &noMemory, pc), kRefused));
    EXPECT_EQ(pc, st::BlockMove);
}

// Stubs and addresses nothing serves: refused before anything is stored.
TEST_F(FallbackTest, CallsNothingServesAreRefusedUntouched) {
    // These mix named stubs whose stage or argument is not met with raw addresses inside, before
    // and after the stub table; all must give status 2 with nothing stored.
    const std::pair<const char*, uint32_t> cases[] = {
        {"the exit call", 0x100284E0u},
        {"sound channel disposal", 0x100284B0u},
        {"HLock before any lock stage", st::HLock},
        {"DetachResource of no known handle", st::DetachResource},
        {"NewGWorld in the start-up stage", 0x10029878u},
        {"inside a stub slot", st::BlockMove + 8},
        {"the first word of the game's code", 0x10000000u},
        {"the pointer-call glue", 0x1002A148u},
        {"past the last stub", 0x1002A130u + 24},
    };
    for (const auto& [what, stub] : cases) expect_untouched_refusal(what, stub);
}

// A selected arm answers for its call even when it refuses it: a sound
// buffer asked for before zone C exists never reaches the memory bridge.
TEST_F(FallbackTest, SelectedArmRefusesWithoutFallingThrough) {
    // Enabling this plug-in image and configuring continuation brings the session to the stage
    // where the sound-buffer request below selects arm 50.
    static const std::vector<uint8_t> image(10791, 0x22);
    ASSERT_EQ(exploration_enable_mod_plugin(session, &g(), image.data(), image.size()), 0);
    exploration_configure_continuation(session);
    // Size 8192 with this return address is the sound-buffer request that routing picks arm 50
    // for, checked on the next line before dispatching.
    g().r[3] = 8192;
    g().lr = 0x1001C8F8u;
    EXPECT_TRUE(same_route(dispatch_select(session, &g(), st::NewPtrClear), arm(50)));
    // Sums the live flags of zone A's pointer blocks; an unchanged sum proves that no pointer was
    // allocated there.
    const auto live_pointers = [this] {
        uint32_t live = 0;
        for (const HeapBlock& block : session->zoneA.pointerBlocks) live += block.live;
        return live;
    };
    const uint32_t zoneAPointers = live_pointers();
    uint32_t pc = st::NewPtrClear;
    EXPECT_EQ(exploration_dispatch(session, &g(), &pc), 2u);
    EXPECT_EQ(pc, st::NewPtrClear);
    EXPECT_EQ(live_pointers(), zoneAPointers) << "the call must not reach the memory bridge";
}

TEST_F(FallbackTest, UnreadableHandleVariableOfHandToHandAnswersOne) {
    // With windowEnabled set, r3 points two bytes before the end of guest memory, so HandToHand's
    // four-byte handle variable cannot be read; that refusal answers 1 instead of 2, still without
    // storing anything.
    session->windowEnabled = 1;
    g().r[3] = kGuestBase + kGuestSize - 2;
    expect_untouched_refusal("HandToHand", st::HandToHand, 1);
}

TEST_F(FallbackTest, MenuBarGoesToTheMenuBridgeAndIsDisposed) {
    // GetNewMBar records the bar's handle in menus.bars[0], which is how ReleaseResource later
    // recognises it as a menu bar.
    ASSERT_EQ(call(st::GetNewMBar, {{3, 128}}).status, 0u);
    const uint32_t bar = g().r[3];
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(session->menus.bars[0].handle, bar);
    EXPECT_TRUE(same_route(route(st::ReleaseResource, {{3, bar}}), kMenuBridge));
    // Releasing through the menu bridge resumes at kResume, clears the bar slot and frees the
    // handle, so resolve_size reports 0xFFFFFFFF.
    const Outcome out = call(st::ReleaseResource, {{3, bar}});
    EXPECT_EQ(out.status, 0u);
    EXPECT_EQ(out.pc, kResume);
    EXPECT_EQ(session->menus.bars[0].handle, 0u);
    EXPECT_EQ(resolve_size(session->zoneA, bar), 0xFFFFFFFFu) << "the bar's handle is still live";
}

TEST_F(FallbackTest, PlainResourceGoesToTheResourceBridgeAndIsReleased) {
    // The handle's size must equal the built 'STR#' bytes, showing that the resource data itself
    // was loaded into zone A.
    ASSERT_EQ(call(st::GetResource, {{3, resource_type("STR#")}, {4, 200}}).status, 0u);
    const uint32_t handle = g().r[3];
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(resolve_size(session->zoneA, handle), string_list_bytes({"Mazzle"}).size());
    EXPECT_TRUE(same_route(route(st::ReleaseResource, {{3, handle}}), kResourceBridge));
    const Outcome out = call(st::ReleaseResource, {{3, handle}});
    EXPECT_EQ(out.status, 0u);
    EXPECT_EQ(resolve_size(session->zoneA, handle), 0xFFFFFFFFu);
    // After the first release frees it, the handle is unknown to the resource bridge, which
    // refuses it with 2.
    EXPECT_EQ(call(st::ReleaseResource, {{3, handle}}).status, 2u) << "a second release";
}

// A miss is a nil handle and success through the bridge.
TEST_F(FallbackTest, ResourceMissesAnswerNil) {
    // 'XXXX' is no type in the fork, and 'STR#' 201 and 'STR ' 301 are ids it lacks; each miss
    // still returns status 0 and resumes, with r3 cleared to nil.
    const struct {
        const char* what;
        uint32_t stub;
        uint32_t r3, r4;
    } cases[] = {
        {"GetResource", st::GetResource, resource_type("XXXX"), 1},
        {"Get1Resource", st::Get1Resource, resource_type("STR#"), 201},
        {"GetString", st::GetString, 301, 0},
    };
    for (const auto& c : cases) {
        const Outcome out = call(c.stub, {{3, c.r3}, {4, c.r4}});
        EXPECT_EQ(out.status, 0u) << c.what;
        EXPECT_EQ(out.pc, kResume) << c.what;
        EXPECT_EQ(g().r[3], 0u) << c.what;
    }
    ASSERT_EQ(call(st::GetString, {{3, 300}}).status, 0u);
    // Six bytes are the length byte plus the five characters of "Hello".
    EXPECT_EQ(resolve_size(session->zoneA, g().r[3]), 6u) << "GetString of a present 'STR '";
}

TEST_F(FallbackTest, WithNoResourceFileOpenEveryBridgeCallIsRefused) {
    // The handle is made while a file is still open, so only the later release runs with no
    // resource file.
    const uint32_t handle = new_handle(session->zoneA, 8);
    session->resources.fileCount = 0;
    const std::pair<const char*, uint32_t> stubs[] = {
        {"CurResFile", st::CurResFile}, {"GetResource", st::GetResource},
        {"BlockMove", st::BlockMove},   {"NewPtr", st::NewPtr},
        {"c2pstr", st::c2pstr},         {"NewHandleClear", st::NewHandleClear},
        {"the exit call", 0x100284E0u},
    };
    // The memory calls BlockMove, NewPtr, c2pstr and NewHandleClear are refused too, not only the
    // resource calls.
    for (const auto& [what, stub] : stubs) expect_untouched_refusal(what, stub);
    // The menu bridge stores the TOC word before it finds no bar; the
    // resource bridge then refuses.
    const Outcome release = call(st::ReleaseResource, {{3, handle}});
    EXPECT_EQ(release.status, 2u);
    EXPECT_EQ(release.pc, st::ReleaseResource);
    // The refused release left the eight-byte handle allocated.
    EXPECT_EQ(resolve_size(session->zoneA, handle), 8u) << "the handle was released";
    // With one file open, current index 1 lies past the only file, so GetResource is refused
    // untouched.
    session->resources.fileCount = 1;
    session->resources.currentFile = 1;
    expect_untouched_refusal("GetResource with the current index past the files", st::GetResource);
}

TEST_F(FallbackTest, DrawMenuBarNeedsTheHook) {
    session->menus.drawHook = nullptr;
    expect_untouched_refusal("DrawMenuBar without a hook", st::DrawMenuBar);
    // After exploration_enable_event_test the same DrawMenuBar call returns 0.
    exploration_enable_event_test(session);
    EXPECT_EQ(call(st::DrawMenuBar).status, 0u);
}

TEST_F(FallbackTest, MenuCallsAreServedOnTheInstalledBar) {
    ASSERT_EQ(call(st::GetNewMBar, {{3, 128}}).status, 0u);
    // The bar must be installed with SetMenuBar before GetMenuHandle can find menu 128 in it.
    ASSERT_EQ(call(st::SetMenuBar, {{3, g().r[3]}}).status, 0u);
    ASSERT_EQ(call(st::GetMenuHandle, {{3, 128}}).status, 0u);
    const uint32_t menu = g().r[3];
    ASSERT_NE(menu, 0u);
    ASSERT_EQ(call(st::CountMItems, {{3, menu}}).status, 0u);
    EXPECT_EQ(g().r[3], 3u);
    ASSERT_EQ(call(st::CheckItem, {{3, menu}, {4, 2}, {5, 1}}).status, 0u);
    // Item 2 is "Save", written as a Pascal string: length byte 4, then the four characters.
    ASSERT_EQ(call(st::GetMenuItemText, {{3, menu}, {4, 2}, {5, kScratch}}).status, 0u);
    EXPECT_EQ(mem().read8(kScratch), 4u);
    EXPECT_EQ(mem().read32(kScratch + 1), 0x53617665u);  // "Save"
    // The menu has three items, so item 9 is refused with 2.
    EXPECT_EQ(call(st::GetMenuItemText, {{3, menu}, {4, 9}, {5, kScratch}}).status, 2u) << "no item 9";
}

TEST_F(FallbackTest, ResourceCallsOfTheBridge) {
    ASSERT_EQ(call(st::CurResFile).status, 0u);
    EXPECT_EQ(g().r[3], 1u);
    EXPECT_EQ(call(st::UseResFile, {{3, 2}}).status, 2u) << "a file that is not open";
    // 0xFFFF0001 has low half 1, the open file, so the high half is ignored and the call succeeds.
    EXPECT_EQ(call(st::UseResFile, {{3, 0xFFFF0001u}}).status, 0u) << "the low 16 bits name the file";
    ASSERT_EQ(call(st::Count1Resources, {{3, resource_type("STR#")}}).status, 0u);
    EXPECT_EQ(g().r[3], 1u);
    // Index 1 of 'STR#' 200 is "Mazzle", so the length byte is 6.
    ASSERT_EQ(call(st::GetIndString, {{3, kScratch}, {4, 200}, {5, 1}}).status, 0u);
    EXPECT_EQ(mem().read8(kScratch), 6u);
}

// The road of the game's cleared handle allocation through the whole chain.
TEST_F(FallbackTest, ClearedHandleAllocationReachesTheMemoryBridge) {
    // Both the selected route and the dispatched result are checked: a 1568-byte handle in zone A
    // with memError left 0.
    EXPECT_TRUE(same_route(route(st::NewHandleClear, {{3, 1568}}), kMemoryBridge));
    const Outcome out = call(st::NewHandleClear, {{3, 1568}});
    ASSERT_EQ(out.status, 0u);
    EXPECT_EQ(out.pc, kResume);
    EXPECT_EQ(resolve_size(session->zoneA, g().r[3]), 1568u);
    EXPECT_EQ(session->zoneA.memError, 0);
}

TEST_F(FallbackTest, MemoryBridgeCallsAndTheirFailureStatuses) {
    // GetVol only for the game folder's working directory.
    g().current_vref = -42;
    ASSERT_EQ(call(st::GetVol, {{3, 0}, {4, kScratch}}).status, 0u);
    // 0xFFD6 is -42 as a 16-bit two's complement value, the working directory set above; any other
    // vref such as -9 is refused with 2.
    EXPECT_EQ(mem().read16(kScratch), 0xFFD6u);
    g().current_vref = -9;
    EXPECT_EQ(call(st::GetVol, {{3, 0}, {4, kScratch}}).status, 2u);
    // String utilities fail with 1, heap calls with 2.
    EXPECT_EQ(call(st::NumToString, {{3, 42}, {4, kGuestBase + kGuestSize}}).status, 1u);
    // 0xFFFFFFF9 is -7 as a signed 32-bit number, giving a two-character Pascal string.
    ASSERT_EQ(call(st::NumToString, {{3, 0xFFFFFFF9u}, {4, kScratch}}).status, 0u);
    EXPECT_EQ(mem().read8(kScratch), 2u);
    EXPECT_EQ(mem().read16(kScratch + 1), 0x2D37u);  // "-7"
    // An eight-byte move into the last four bytes of guest memory would run past the end, so it
    // fails with 1.
    EXPECT_EQ(call(st::BlockMove, {{3, kScratch}, {4, kGuestBase + kGuestSize - 4}, {5, 8}}).status, 1u);
    EXPECT_EQ(call(st::GetHandleSize, {{3, 0x10031234u}}).status, 0u)
        << "an invalid handle is a Toolbox error";
    EXPECT_EQ(g().r[3], 0u);
    // After MaxApplZone, fifteen MoreMasters calls succeed and the sixteenth is refused with 2.
    EXPECT_EQ(call(st::MaxApplZone).status, 0u);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(call(st::MoreMasters).status, 0u) << "MoreMasters " << i;
    EXPECT_EQ(call(st::MoreMasters).status, 2u) << "memError after the last MoreMasters";
}

// The boot phases hand their calls over with the run control.
TEST_F(FallbackTest, BootServiceDispatchesWithTheRunControl) {
    // Only pc and steps are checked: a served call moves pc to kResume and leaves steps at 7.
    RunControl control{st::SetRect, 0, 1000, 7};
    g().lr = kCallerLr;
    g().r[3] = kScratch;
    EXPECT_EQ(exploration_boot_service(session, &g(), &control), 0);
    EXPECT_EQ(control.pc, kResume);
    EXPECT_EQ(control.steps, 7u);
    // The exit call is refused with 2 and leaves pc on it; a null control or a null session is
    // refused too.
    control.pc = 0x100284E0u;
    EXPECT_EQ(exploration_boot_service(session, &g(), &control), 2);
    EXPECT_EQ(control.pc, 0x100284E0u);
    EXPECT_EQ(exploration_boot_service(session, &g(), nullptr), 2);
    EXPECT_EQ(exploration_boot_service(nullptr, &g(), &control), 2);
}

// A missing preferences file opened read-only is arm 69's: fnfErr through r3 = -1.
TEST_F(FallbackTest, MissingPreferencesOpenedForReadingIsArm69) {
    // An FSSpec at kScratch: 16-bit vRefNum 0xFFF7, parent directory 4, then the file name as a
    // Pascal string; with permission 1 in r4 this is the read-only open that routing gives to arm
    // 69.
    mem().write16(kScratch, 0xFFF7u);
    mem().write32(kScratch + 2, 4);
    write_pascal(kScratch + 6, "Mazzle Data");
    EXPECT_TRUE(same_route(route(st::FSpOpenResFile, {{3, kScratch}, {4, 1}}), arm(69)));
    const Outcome out = call(st::FSpOpenResFile, {{3, kScratch}, {4, 1}});
    ASSERT_EQ(out.status, 0u);
    // The open answers -1 and records fnfErr (-43) as a valid result; ResError then returns it as
    // 0xFFFFFFD5, -43 in 32 bits, while the preferences zone is set to zone A and no file is
    // marked open.
    EXPECT_EQ(g().r[3], 0xFFFFFFFFu);
    EXPECT_EQ(session->resError, -43);
    EXPECT_EQ(session->resErrorValid, 1u);
    EXPECT_EQ(session->preferencesZone, &session->zoneA);
    EXPECT_EQ(session->preferencesFile.isOpen, 0u);
    ASSERT_EQ(call(st::ResError).status, 0u);
    EXPECT_EQ(g().r[3], 0xFFFFFFD5u);
}

}  // namespace
