// Handle locks: the sixteen slots of locked zone B handles, the call refused
// for a locked handle, the effect player's request counts, the slot freed
// when a handle is disposed of or released, and the single locks of 'vers' 1
// and of the music plug-in's code.
#include <gtest/gtest.h>

#include "tests/session/dispatch/arms_test_support.h"
#include "toolbox/windows/bridge.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

constexpr uint32_t kEffectLock = 0x1001EA18u;
constexpr uint32_t kEffectTable = kScratch + 0x400;
constexpr uint32_t kEffectHandlesVariable = 0x1002AE78u;

class LockTest : public ArmsTest {
  public:
    void SetUp() override {
        ArmsTest::SetUp();
        continuation();
        window();
    }
    uint32_t locked_count() const {
        uint32_t count = 0;
        for (uint32_t slot : session->lockedHandles) count += slot != 0 ? 1 : 0;
        return count;
    }
};

TEST_F(LockTest, DoubleLockTakesOneSlotAndUnlockFreesIt) {
    const uint32_t handle = new_handle(session->zoneB, 32);
    session->zoneB.memError = -108;
    expect_completed("HLock", call(st::HLock, {{3, handle}}));
    EXPECT_EQ(g().r[3], handle) << "r3 unchanged";
    EXPECT_EQ(session->zoneB.memError, 0);
    expect_completed("HLock again", call(st::HLock, {{3, handle}}));
    EXPECT_EQ(locked_count(), 1u);
    EXPECT_EQ(session->lockedHandles[0], handle);
    expect_completed("HUnlock", call(st::HUnlock, {{3, handle}}));
    EXPECT_EQ(locked_count(), 0u);
    expect_completed("HUnlock of an unlocked handle", call(st::HUnlock, {{3, handle}}));
}

TEST_F(LockTest, SeventeenthLockAnswersTwoAndChangesNothing) {
    for (uint32_t i = 0; i < kLockedHandleSlots; ++i)
        ASSERT_EQ(call(st::HLock, {{3, new_handle(session->zoneB, 8)}}).status, 0u) << i;
    const uint32_t seventeenth = new_handle(session->zoneB, 8);
    expect_unchanged("17th lock", call_after_snapshot(st::HLock, {{3, seventeenth}}), st::HLock, 2);
    // A handle that holds a slot may still be locked again.
    EXPECT_EQ(call(st::HLock, {{3, session->lockedHandles[5]}}).status, 0u);
}

TEST_F(LockTest, CallOnLockedHandleIsRefused) {
    const uint32_t handle = new_handle(session->zoneB, 8);
    expect_completed("on an unlocked handle", call(st::LockedHandleCall, {{3, handle}}));
    ASSERT_EQ(call(st::HLock, {{3, handle}}).status, 0u);
    expect_unchanged("on a locked handle", call_after_snapshot(st::LockedHandleCall, {{3, handle}}),
                     st::LockedHandleCall, 2);
}

// A disposed handle's master pointer goes to the next new handle, which
// must not read as locked.
TEST_F(LockTest, DisposeAndReleaseFreeTheSlot) {
    const uint32_t handle = new_handle(session->zoneB, 8);
    ASSERT_EQ(call(st::HLock, {{3, handle}}).status, 0u);
    expect_completed("DisposeHandle", call(st::DisposeHandle, {{3, handle}}));
    EXPECT_EQ(locked_count(), 0u);
    const uint32_t reused = new_handle(session->zoneB, 8);
    ASSERT_EQ(reused, handle) << "master pointers are reused lowest first";
    expect_completed("call on the new handle", call(st::LockedHandleCall, {{3, reused}}));

    // The same for a resource released from zone B.
    session->windowState.liveStage = 1;
    ResourceForkBuilder builder;
    builder.add(fork_type("PICT"), 0, {1, 2, 3, 4});
    static const ResourceFork pictures = builder.build();
    ASSERT_EQ(classic_res_open(&session->resources, pictures.data(), pictures.size(), 7), 0);
    ASSERT_EQ(call(st::GetPicture, {{3, 0}}).status, 0u);
    const uint32_t picture = g().r[3];
    ASSERT_EQ(call(st::HLock, {{3, picture}}).status, 0u);
    expect_completed("ReleaseResource", call(st::ReleaseResource, {{3, picture}}));
    EXPECT_EQ(locked_count(), 0u);
    classic_res_remove_file(&session->resources, 7);
}

// The window bridge disposes of its regions and of the loading bar's control
// itself; the slot must go all the same, or the next region reads as locked.
TEST_F(LockTest, WindowBridgeDisposalsFreeTheSlot) {
    namespace ws = window_stubs;
    window_created();
    live();
    const uint32_t bounds = kScratch, title = kScratch + 8;
    mem().write32(bounds, 0x00640064u);      // top 100, left 100
    mem().write32(bounds + 4, 0x006E01F4u);  // bottom 110, right 500
    mem().write8(title, 0);
    mem().write32(kStack + 56, 0);  // the control's reference constant
    struct Disposal {
        const char* what;
        uint32_t make;
        std::initializer_list<std::pair<int, uint32_t>> arguments;
        uint32_t dispose;
    };
    const Disposal disposals[] = {
        {"DisposeRgn", ws::kNewRgn, {}, ws::kDisposeRgn},
        {"DisposeControl",
         ws::kNewControl,
         {{3, session->windowState.windowPort},
          {4, bounds},
          {5, title},
          {6, 1},
          {7, 0},
          {8, 0},
          {9, uint32_t(kProgressMaximum)},
          {10, kProgressProcID}},
         ws::kDisposeControl},
    };
    for (const Disposal& d : disposals) {
        ASSERT_EQ(call(d.make, d.arguments).status, 0u) << d.what;
        const uint32_t handle = g().r[3];
        ASSERT_EQ(call(st::HLock, {{3, handle}}).status, 0u) << d.what;
        expect_completed(d.what, call(d.dispose, {{3, handle}}));
        EXPECT_EQ(locked_count(), 0u) << d.what;
        ASSERT_EQ(call(ws::kNewRgn).status, 0u) << d.what;
        ASSERT_EQ(g().r[3], handle) << d.what << ": master pointers are reused lowest first";
        expect_completed("call on the new region", call(st::LockedHandleCall, {{3, handle}}));
        ASSERT_EQ(call(ws::kDisposeRgn, {{3, handle}}).status, 0u) << d.what;
    }
}

TEST_F(LockTest, EffectPlayerCountsEveryMatchingEntry) {
    const uint32_t effect = new_handle(session->zoneB, 8);
    const uint32_t other = new_handle(session->zoneB, 8);
    mem().write32(kEffectHandlesVariable, kEffectTable);
    for (uint32_t k = 0; k < kEffectRequestSlots; ++k) mem().write32(kEffectTable + 4 * k, other);
    mem().write32(kEffectTable + 4 * 2, effect);
    mem().write32(kEffectTable + 4 * 9, effect);
    ASSERT_EQ(call(st::HLock, {{3, effect}}, kEffectLock).status, 0u);
    ASSERT_EQ(call(st::HLock, {{3, effect}}, kEffectLock).status, 0u) << "counted although locked";
    ASSERT_EQ(call(st::HLock, {{3, effect}}).status, 0u) << "not the effect player";
    for (uint32_t k = 0; k < kEffectRequestSlots; ++k) {
        EXPECT_EQ(exploration_effect_requests(session, k), k == 2 || k == 9 ? 2u : 0u) << "effect " << k;
    }
    EXPECT_EQ(locked_count(), 1u);
}

// An unreadable table, or an entry past guest memory, is skipped silently.
TEST_F(LockTest, EffectCountingSkipsUnreadableEntries) {
    const uint32_t effect = new_handle(session->zoneB, 8);
    const uint32_t nearEnd = kGuestBase + kGuestSize - 8;  // entries 0 and 1 read, the rest do not
    mem().write32(kEffectHandlesVariable, nearEnd);
    mem().write32(nearEnd, effect);
    mem().write32(nearEnd + 4, effect);
    ASSERT_EQ(call(st::HLock, {{3, effect}}, kEffectLock).status, 0u);
    EXPECT_EQ(exploration_effect_requests(session, 0), 1u);
    EXPECT_EQ(exploration_effect_requests(session, 1), 1u);
    EXPECT_EQ(exploration_effect_requests(session, 2), 0u);
    mem().write32(kEffectHandlesVariable, 0x1002AE7Bu);  // a misaligned table
    ASSERT_EQ(call(st::HLock, {{3, effect}}, kEffectLock).status, 0u);
    EXPECT_EQ(exploration_effect_requests(session, 0), 1u);
}

TEST_F(LockTest, VersionLockHoldsOneLoadedVersionResource) {
    const uint32_t version = new_handle(session->zoneA, 8);
    session->resources.loaded[5] = LoadedResource{resource_type("vers"), version, 1, kResRefGame, 1};
    const uint32_t lockSite = 0x10012078u, unlockSite = 0x100120A4u;
    const uint32_t plain = new_handle(session->zoneA, 8);
    session->resources.loaded[6] = LoadedResource{resource_type("vers"), plain, 2, kResRefGame, 1};
    expect_unchanged("'vers' 2", call_after_snapshot(st::HLock, {{3, plain}}, lockSite), st::HLock, 2);
    expect_completed("HLock 'vers' 1", call(st::HLock, {{3, version}}, lockSite));
    EXPECT_EQ(session->versionHandle, version);
    expect_unchanged("second lock", call_after_snapshot(st::HLock, {{3, version}}, lockSite), st::HLock, 2);
    // Another HUnlock at the site is not this arm's.
    EXPECT_TRUE(same_route(route(st::HUnlock, {{3, plain}}, unlockSite), kRefused));
    expect_completed("HUnlock 'vers' 1", call(st::HUnlock, {{3, version}}, unlockSite));
    EXPECT_EQ(session->versionHandle, 0u);
}

TEST_F(LockTest, PluginCodeLockTakesOneZoneCHandle) {
    gworld();
    const uint32_t code = new_handle(session->zoneC, 64);
    const uint32_t lockSite = 0x1001BA48u;
    // A zone B handle there is an ordinary lock (the arm before); a zone A one is refused.
    const uint32_t zoneA = new_handle(session->zoneA, 8);
    expect_unchanged("a zone A handle", call_after_snapshot(st::HLock, {{3, zoneA}}, lockSite), st::HLock, 2);
    expect_completed("HLock code", call(st::HLock, {{3, code}}, lockSite));
    EXPECT_EQ(session->pluginCodeHandle, code);
    expect_unchanged("a second lock", call_after_snapshot(st::HLock, {{3, code}}, lockSite), st::HLock, 2);
    expect_completed("HUnlock code", call(st::HUnlock, {{3, code}}));
    EXPECT_EQ(session->pluginCodeHandle, 0u);
}

// Disposing of a locked 'vers' 1 or plug-in code handle ends its lock: the
// lock can be taken again, and the plug-in's gate no longer opens on code
// that is gone.
TEST_F(LockTest, DisposalEndsTheSingleLocks) {
    gworld();
    const uint32_t version = new_handle(session->zoneA, 8);
    session->resources.loaded[5] = LoadedResource{resource_type("vers"), version, 1, kResRefGame, 1};
    const uint32_t code = new_handle(session->zoneC, 64);
    ASSERT_EQ(call(st::HLock, {{3, version}}, 0x10012078u).status, 0u);
    ASSERT_EQ(call(st::HLock, {{3, code}}, 0x1001BA48u).status, 0u);
    ASSERT_EQ(session->versionHandle, version);
    ASSERT_EQ(session->pluginCodeHandle, code);

    const uint32_t other = new_handle(session->zoneC, 8);
    ASSERT_EQ(classic_dispose_handle(&session->zoneC, &g(), other), 0);
    EXPECT_EQ(session->pluginCodeHandle, code) << "another handle's disposal";

    ASSERT_EQ(classic_dispose_handle(&session->zoneA, &g(), version), 0);
    EXPECT_EQ(session->versionHandle, 0u);
    EXPECT_EQ(session->pluginCodeHandle, code);
    ASSERT_EQ(classic_dispose_handle(&session->zoneC, &g(), code), 0);
    EXPECT_EQ(session->pluginCodeHandle, 0u);

    const uint32_t reused = new_handle(session->zoneC, 64);
    ASSERT_EQ(reused, code) << "master pointers are reused lowest first";
    expect_completed("HLock of the new code", call(st::HLock, {{3, reused}}, 0x1001BA48u));
    EXPECT_EQ(session->pluginCodeHandle, reused);
}

// Lock bookkeeping is done before the TOC store: a faulting store answers 1
// and the lock stays taken (or freed), but zone B's MemError, cleared only
// after the store, keeps its value.
TEST_F(LockTest, FaultingTocStoreKeepsTheLock) {
    const uint32_t handle = new_handle(session->zoneB, 8);
    g().r[1] = kGuestBase + kGuestSize - 8;  // r1 + 20 lies outside guest memory
    session->zoneB.memError = -108;
    const Outcome out = call(st::HLock, {{3, handle}});
    EXPECT_EQ(out.status, 1u);
    EXPECT_EQ(out.pc, st::HLock);
    EXPECT_EQ(locked_count(), 1u);
    EXPECT_EQ(session->zoneB.memError, -108) << "HLock";

    const Outcome unlock = call(st::HUnlock, {{3, handle}});
    EXPECT_EQ(unlock.status, 1u);
    EXPECT_EQ(unlock.pc, st::HUnlock);
    EXPECT_EQ(locked_count(), 0u);
    EXPECT_EQ(session->zoneB.memError, -108) << "HUnlock";

    const Outcome refused = call(st::LockedHandleCall, {{3, handle}});
    EXPECT_EQ(refused.status, 1u);
    EXPECT_EQ(session->zoneB.memError, -108) << "0x1002A130";
}

}  // namespace
