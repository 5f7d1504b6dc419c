// The live-play hooks: a run stops before them only in live play, and the
// host's checks and return at each hook.
#include "guest/game/live_play.h"

#include <gtest/gtest.h>

#include "guest/game/game_globals.h"
#include "guest/game/game_graph.h"
#include "guest/game/game_image.h"
#include "tests/guest/game/synthetic_game.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

class LivePlayTest : public ::testing::Test {
  protected:
    // Each test starts with the synthetic code block placed in guest memory, so that graph runs
    // have instructions at the hook addresses.
    void SetUp() override {
        const ppc_asm::ProgramImage image = filled_code_block();
        ASSERT_EQ(game_load_code_block(&memory_.state(), image.bytes().data(), image.bytes().size()).status,
                  kImagePlaced);
    }
    // The installed graph is cleared after each test so it cannot carry over into the next one.
    void TearDown() override { mazzle_graph_install(nullptr); }

    GuestMemoryFixture memory_;
};

TEST_F(LivePlayTest, HooksStopARunOnlyInLivePlay) {
    for (uint32_t hook : kGameLiveHooks) {
        SCOPED_TRACE(hex32(hook));
        // The fields are pc, stop value, step budget and steps taken. With kLivePlayStop the run
        // halts at the hook before executing it.
        RunControl live{hook, kLivePlayStop, 10, 0};
        EXPECT_EQ(mazzle_graph_run(&memory_.state(), &live), kRunStopped);
        EXPECT_EQ(live.pc, hook);
        EXPECT_EQ(live.steps, 0u) << "a stop at a hook counts no step";
        EXPECT_TRUE(game_stopped_at_live_hook(&live));

        // Any other stop value, including zero and kHostCallInSentinel, lets the hook's
        // instruction run. With a budget of 1 the run ends at hook + 4 and returns kRunBudgetUsed.
        for (uint32_t other_stop : {0u, kHostCallInSentinel, kLivePlayStop + 4}) {
            RunControl control{hook, other_stop, 1, 0};
            EXPECT_EQ(mazzle_graph_run(&memory_.state(), &control), kRunBudgetUsed) << hex32(other_stop);
            EXPECT_EQ(control.pc, hook + 4) << "the hook's instruction ran";
            EXPECT_FALSE(game_stopped_at_live_hook(&control));
        }
    }
    // Live play runs every other address normally, up to the next hook.
    RunControl live{kLiveHookQuit - 8, kLivePlayStop, 100, 0};
    EXPECT_EQ(mazzle_graph_run(&memory_.state(), &live), kRunStopped);
    EXPECT_EQ(live.pc, kLiveHookQuit);
    EXPECT_EQ(live.steps, 2u);
}

TEST(LiveHookChecks, HookNamesAndChecks) {
    EXPECT_EQ(game_live_hook_at(0x10000030u), LiveHook::kQuit);
    EXPECT_EQ(game_live_hook_at(0x100044A8u), LiveHook::kPreferences);
    EXPECT_EQ(game_live_hook_at(0x100098A8u), LiveHook::kEditor);
    EXPECT_EQ(game_live_hook_at(0x1000CE38u), LiveHook::kNone);

    GuestMemoryFixture memory;
    memory.write8(game_globals::gameRunning.address, 1);
    // The quit hook is accepted only while gameRunning reads 0. A 0x1000-byte memory cannot reach
    // that variable, so the check reports unreadable.
    EXPECT_EQ(game_check_quit_hook(&memory.state()), kHookRefused);
    memory.write8(game_globals::gameRunning.address, 0);
    EXPECT_EQ(game_check_quit_hook(&memory.state()), kHookAccepted);
    GuestMemoryFixture short_memory(kGuestBase, 0x1000);
    EXPECT_EQ(game_check_quit_hook(&short_memory.state()), kHookUnreadable);

    // Menu 131's handler passes the whole menu result; only command 1 opens the preferences.
    for (uint32_t r3 : {0u, 2u, 0x00830001u, 0xFFFFFFFFu}) {
        memory.state().r[3] = r3;
        // Only r3 exactly 1 opens the preferences. 0x00830001 is refused even though its low half
        // is 1.
        EXPECT_EQ(game_check_preferences_hook(&memory.state()), kHookRefused) << hex32(r3);
    }
    memory.state().r[3] = 1;
    EXPECT_EQ(game_check_preferences_hook(&memory.state()), kHookAccepted);
}

TEST(LiveHookChecks, ReturnFromRoutineOnlyMovesPc) {
    GuestMemoryFixture memory;
    GuestState& s = memory.state();
    for (uint32_t i = 0; i < 32; ++i) s.r[i] = 0x100 + i;
    s.lr = 0x1000ABCFu;
    const GuestState before = s;
    RunControl control{kLiveHookEditor, kLivePlayStop, 50000, 17};
    // The return takes pc from lr with the low two bits cleared, so 0x1000ABCF becomes 0x1000ABCC.
    // All registers, lr, ctr, cr and the step count are left as they were.
    game_return_from_routine(&s, &control);
    EXPECT_EQ(control.pc, 0x1000ABCCu);
    EXPECT_EQ(control.steps, 17u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s.r[i], before.r[i]) << "r" << i;
    EXPECT_EQ(s.lr, before.lr);
    EXPECT_EQ(s.ctr, before.ctr);
    EXPECT_EQ(s.cr, before.cr);
}

}  // namespace
