// The two boot phases against a synthetic game and a fake dispatcher: the
// call and pass limits, the wait that ends the boot, the shared budget and
// each failure's own status.
#include <gtest/gtest.h>

#include "guest/core/import_call.h"
#include "guest/game/game_boot.h"
#include "guest/game/game_graph.h"
#include "guest/game/game_image.h"
#include "tests/guest/game/synthetic_game.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

namespace asm_ = ppc_asm;

constexpr uint32_t kPhase1Loop = game_routines::gameEntry;  // bl BlockMove; cmpwi r3,0; bne loop
constexpr uint32_t kNewGWorldCall = kPhase1Loop + 12;       // bl NewGWorld
constexpr uint32_t kPhase2Loop = kNewGWorldCall + 4;        // bl BlockMove; cmpwi r3,0; bne loop
// The loading wait's bl sits one word before its recorded return address kLoadingWait.
constexpr uint32_t kLoadingWaitCall = game_call_sites::kLoadingWait - 4;
constexpr uint32_t kMainLoopWaitCall = game_routines::kMainLoopWaitCall;

// The synthetic game: phase 1 calls BlockMove until the service answers 0,
// then NewGWorld; phase 2 calls BlockMove the same way, waits once between
// loading steps and then enters the main loop's wait.
asm_::ProgramImage synthetic_game() {
    // Starts from the filled code block and overwrites only the words of the boot path, so
    // everything else in the runs keeps the filled block's words.
    asm_::ProgramImage image = filled_code_block();
    // at.pc() is the address of the word about to be written, so each bl and bne is encoded
    // relative to its own position: gameEntry+0 bl BlockMove, +4 cmpwi, +8 bne, +12 bl NewGWorld,
    // +16 bl BlockMove, +20 cmpwi, +24 bne, +28 b to the loading wait.
    asm_::CodeCursor at(image, kPhase1Loop);
    at.emit(asm_::bl(at.pc(), game_stubs::BlockMove));
    at.emit(asm_::cmpwi(3, 0));
    at.emit(asm_::bne(at.pc(), kPhase1Loop));
    at.emit(asm_::bl(at.pc(), game_stubs::NewGWorld));
    at.emit(asm_::bl(at.pc(), game_stubs::BlockMove));
    at.emit(asm_::cmpwi(3, 0));
    at.emit(asm_::bne(at.pc(), kPhase2Loop));
    at.emit(asm_::b(at.pc(), kLoadingWaitCall));
    // The loading wait calls WaitNextEvent once and then branches to the main-loop wait, which
    // calls WaitNextEvent and loops on itself, so only a phase stopping at the stub ends the run.
    image.put(kLoadingWaitCall, {asm_::bl(kLoadingWaitCall, game_stubs::WaitNextEvent),
                                 asm_::b(kLoadingWaitCall + 4, kMainLoopWaitCall)});
    image.put(kMainLoopWaitCall, {asm_::bl(kMainLoopWaitCall, game_stubs::WaitNextEvent),
                                  asm_::b(kMainLoopWaitCall + 4, kMainLoopWaitCall)});
    return image;
}

// Completes every call as the dispatcher does; BlockMove answers r3 = 1
// (call again) `repeats` times, then 0.
struct FakeDispatcher {
    // How many more BlockMove calls answer 1; the call after the count reaches 0 answers 0.
    uint32_t repeats = 0;
    // Counts every call, refused ones included, before anything else, so refuse_at_call and
    // jump_after_call compare against it.
    uint32_t calls = 0;
    uint32_t block_moves = 0;
    uint32_t new_gworlds = 0;
    uint32_t waits_loading = 0;
    uint32_t waits_main_loop = 0;
    uint32_t refuse_at_call = 0;   // 1-based; 0 never
    uint32_t jump_after_call = 0;  // 1-based: resume at `jump_to` instead of the caller
    uint32_t jump_to = 0;

    // Plain-function entry for BootDispatcher; context is the FakeDispatcher the fixture passes
    // in.
    static int serve(void* context, GuestState* state, RunControl* control) {
        return static_cast<FakeDispatcher*>(context)->serve_call(state, control);
    }

    int serve_call(GuestState* state, RunControl* control) {
        ++calls;
        // The refusal comes before the caller's TOC is stored or pc is restored, and moves pc
        // away, so the tests can check that the boot code reports pc back at the stub itself.
        if (calls == refuse_at_call) {
            control->pc = 0x0BADBAD0u;  // a refusing service may leave pc anywhere
            return 2;
        }
        // A nonzero result from storing the caller's TOC ends the call with 1 and no registers
        // changed.
        if (ppc_store_caller_toc(state) != 0) return 1;
        switch (control->pc) {
            case game_stubs::BlockMove:
                ++block_moves;
                // r3 = 1 makes the guest's cmpwi/bne loop call BlockMove again; repeats 998 gives
                // 998 answers of 1 and then one 0, 999 calls in all.
                state->r[3] = repeats > 0 ? 1 : 0;
                if (repeats > 0) --repeats;
                break;
            case game_stubs::NewGWorld:
                ++new_gworlds;
                break;
            case game_stubs::WaitNextEvent:
                // The two WaitNextEvent calls are told apart only by the return address in lr.
                if (state->lr == game_call_sites::kLoadingWait) ++waits_loading;
                if (state->lr == game_call_sites::kMainLoopWait) ++waits_main_loop;
                break;
            // Any other stub is refused with 2.
            default:
                return 2;
        }
        ppc_return_to_caller(state, &control->pc);
        // The redirect happens after the normal return, so it acts like the guest branching
        // elsewhere once the call has completed.
        if (calls == jump_after_call) control->pc = jump_to;
        return 0;
    }
};

class GameBootTest : public ::testing::Test {
  protected:
    // Every test starts from the synthetic game loaded and the boot registers prepared; TearDown
    // installs no program so no test runs another test's code.
    void SetUp() override { load(synthetic_game()); }
    void TearDown() override { mazzle_graph_install(nullptr); }

    void load(const asm_::ProgramImage& image) {
        const GameCodeLoad load =
            game_load_code_block(&memory_.state(), image.bytes().data(), image.bytes().size());
        // ASSERT inside a helper returns only from load, not from the calling test.
        ASSERT_EQ(load.status, kImagePlaced) << load.error;
        game_boot_prepare(&memory_.state(), &control_);
    }

    // Both phases share control_, so pc, steps and budget carry from phase 1 into phase 2; the
    // helpers only set how often BlockMove answers 1.
    GameBootOutcome phase1(uint32_t repeats) {
        fake_.repeats = repeats;
        return game_boot_phase1(&memory_.state(), &control_, BootDispatcher{&FakeDispatcher::serve, &fake_});
    }
    GameBootOutcome phase2(uint32_t repeats) {
        fake_.repeats = repeats;
        return game_boot_phase2(&memory_.state(), &control_, BootDispatcher{&FakeDispatcher::serve, &fake_});
    }

    GuestMemoryFixture memory_;
    RunControl control_{};
    FakeDispatcher fake_;
};

// Puts every outcome field on one line for failure messages.
std::string describe(const GameBootOutcome& o) {
    return std::string(game_boot_status_text(o.status)) + " run " + std::to_string(o.run_result) +
           " service " + std::to_string(o.service_status) + " pc " + hex32(o.pc) + " lr " + hex32(o.lr) +
           " calls " + std::to_string(o.calls) + " passes " + std::to_string(o.passes);
}

TEST_F(GameBootTest, PrepareSetsTheBootRegisterFileAndRunControl) {
    GuestState& s = memory_.state();
    // Only r1 (the boot stack top) and r2 (the game TOC) are set; every other general register is
    // zero.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(s.r[i], i == 1 ? kBootStackTop : i == 2 ? kGameToc : 0u) << "r" << i;
    EXPECT_EQ(s.lr, kBootReturnSentinel);
    EXPECT_EQ(s.current_vref, -42);
    EXPECT_EQ(s.base, kGuestBase) << "guest memory is kept";
    EXPECT_EQ(control_.pc, game_routines::gameEntry);
    EXPECT_EQ(control_.stop, 0u);
    EXPECT_EQ(control_.budget, 5000000u);
    EXPECT_EQ(control_.steps, 0u);
}

TEST_F(GameBootTest, Phase1Services999CallsAndStopsAtNewGWorldUnserviced) {
    // The phase stops on reaching the NewGWorld stub without calling the dispatcher for it, which
    // is why pc is left at that stub.
    const GameBootOutcome o = phase1(998);  // 999 BlockMove calls
    EXPECT_EQ(o.status, kBootPhaseDone) << describe(o);
    EXPECT_EQ(o.calls, 999u);
    EXPECT_EQ(fake_.calls, 999u);
    EXPECT_EQ(fake_.new_gworlds, 0u) << "the NewGWorld call is left for phase 2";
    EXPECT_EQ(control_.pc, game_stubs::NewGWorld);
}

TEST_F(GameBootTest, Phase1FailsAtA1000thCallWithoutServicingIt) {
    // 999 repeats would need 1,000 BlockMove calls; the fake serves 999 and the 1,000th stops the
    // phase at the BlockMove stub unserved.
    const GameBootOutcome o = phase1(999);  // would need 1,000 calls
    EXPECT_EQ(o.status, kBootPhase1TooManyCalls) << describe(o);
    EXPECT_EQ(fake_.calls, 999u);
    EXPECT_EQ(o.pc, game_stubs::BlockMove);
    EXPECT_EQ(control_.pc, game_stubs::BlockMove);
}

TEST_F(GameBootTest, Phase1EndsAtTheFirstNewGWorldEvenWithNoCallBefore) {
    // Starting right at the NewGWorld call shows phase 1 ends there even when no call came before
    // it.
    control_.pc = kNewGWorldCall;
    const GameBootOutcome o = phase1(0);
    EXPECT_EQ(o.status, kBootPhaseDone) << describe(o);
    EXPECT_EQ(o.calls, 0u);
    EXPECT_EQ(fake_.calls, 0u);
}

TEST_F(GameBootTest, Phase2ReachingTheWaitAfter5999PassesSucceeds) {
    ASSERT_EQ(phase1(0).status, kBootPhaseDone);
    // Resets the fake's count so its refuse/jump limits would count phase 2 calls only.
    fake_.calls = 0;
    // Passes: NewGWorld, repeats + 1 BlockMove calls, the loading wait.
    const GameBootOutcome o = phase2(5999 - 3);
    EXPECT_EQ(o.status, kBootPhaseDone) << describe(o);
    // 5996 repeats give 1 NewGWorld + 5997 BlockMove + 1 loading wait = 5999 passes, the most that
    // still succeeds.
    EXPECT_EQ(o.passes, 5999u);
    EXPECT_EQ(fake_.new_gworlds, 1u) << "phase 2 services the call phase 1 stopped at";
    EXPECT_EQ(fake_.waits_loading, 1u) << "the loading wait does not end the boot";
    EXPECT_EQ(fake_.waits_main_loop, 0u) << "the main loop's wait is left for live play";
    // The phase stops at the WaitNextEvent stub with lr at the main-loop site, leaving that call
    // unserved.
    EXPECT_EQ(control_.pc, game_stubs::WaitNextEvent);
    EXPECT_EQ(memory_.state().lr, game_call_sites::kMainLoopWait);
}

TEST_F(GameBootTest, Phase2ReachingTheWaitOnlyAfter6000PassesFails) {
    ASSERT_EQ(phase1(0).status, kBootPhaseDone);
    // One more repeat makes 6000 passes, which is one too many.
    const GameBootOutcome o = phase2(6000 - 3);
    EXPECT_EQ(o.status, kBootPhase2TooManyPasses) << describe(o);
    EXPECT_EQ(o.passes, 6000u);
    EXPECT_EQ(fake_.waits_main_loop, 0u);
}

TEST_F(GameBootTest, LoadingWaitDoesNotEndTheBootButTheMainLoopWaitDoes) {
    ASSERT_EQ(phase1(0).status, kBootPhaseDone);
    // Steps are never reset: phase 2 continues counting from where phase 1 left off.
    const uint32_t steps_after_phase1 = control_.steps;
    const GameBootOutcome o = phase2(0);
    EXPECT_EQ(o.status, kBootPhaseDone) << describe(o);
    EXPECT_EQ(o.passes, 3u) << "NewGWorld, one BlockMove, the loading wait";
    EXPECT_EQ(fake_.waits_loading, 1u);
    EXPECT_GT(control_.steps, steps_after_phase1) << "steps are never reset between the phases";
}

TEST_F(GameBootTest, SharedBudgetRunningOutFailsEachPhaseWithItsOwnStatus) {
    // With 20 steps left, 101 rounds of the BlockMove loop cannot finish; the phase stops with
    // steps exactly at kBootBudget.
    control_.steps = kBootBudget - 20;
    GameBootOutcome o = phase1(100);
    EXPECT_EQ(o.status, kBootPhase1BudgetUsed) << describe(o);
    EXPECT_EQ(o.run_result, kRunBudgetUsed);
    EXPECT_EQ(control_.steps, kBootBudget);

    game_boot_prepare(&memory_.state(), &control_);
    // 60 steps left: enough for phase 1 with 5 repeats, not for phase 2 with 100, so the shortage
    // is reported with phase 2's own status.
    control_.steps = kBootBudget - 60;
    fake_ = FakeDispatcher{};
    o = phase1(5);  // about 20 steps
    ASSERT_EQ(o.status, kBootPhaseDone) << describe(o);
    o = phase2(100);  // about 300 steps: more than the budget has left
    EXPECT_EQ(o.status, kBootPhase2BudgetUsed) << describe(o);
    EXPECT_EQ(control_.steps, kBootBudget);
}

TEST_F(GameBootTest, RunResultOtherThan4FailsEachPhase) {
    // Phase 1: the game returns from gameEntry into the boot sentinel.
    asm_::ProgramImage returning = synthetic_game();
    // blr at gameEntry returns to kBootReturnSentinel, which has no code, so the run stops with
    // kRunNoCode and pc at the sentinel.
    returning.put(game_routines::gameEntry, asm_::blr());
    load(returning);
    GameBootOutcome o = phase1(0);
    EXPECT_EQ(o.status, kBootPhase1RunStopped) << describe(o);
    EXPECT_EQ(o.run_result, kRunNoCode);
    EXPECT_EQ(o.pc, kBootReturnSentinel);

    // Phase 2: the game branches into a gap after its second call.
    load(synthetic_game());
    ASSERT_EQ(phase1(0).status, kBootPhaseDone);
    fake_.calls = 0;
    // After the second phase-2 call the fake resumes at an address with no code; the outcome's pc
    // shows where the run stopped.
    fake_.jump_after_call = 2;
    fake_.jump_to = 0x10003880u;
    o = phase2(5);
    EXPECT_EQ(o.status, kBootPhase2RunStopped) << describe(o);
    EXPECT_EQ(o.run_result, kRunNoCode);
    EXPECT_EQ(o.pc, 0x10003880u);
}

TEST_F(GameBootTest, RefusedServiceLeavesPcAtItsStub) {
    // The third call is a BlockMove; the fake moves pc away, yet control_ ends back at the
    // BlockMove stub.
    fake_.refuse_at_call = 3;
    GameBootOutcome o = phase1(10);
    EXPECT_EQ(o.status, kBootPhase1ServiceRefused) << describe(o);
    EXPECT_EQ(o.service_status, 2);
    EXPECT_EQ(control_.pc, game_stubs::BlockMove);

    load(synthetic_game());
    fake_ = FakeDispatcher{};
    ASSERT_EQ(phase1(0).status, kBootPhaseDone);
    fake_.calls = 0;
    // A refused call is not counted as a pass: the first phase-2 call fails and passes stay 0.
    fake_.refuse_at_call = 1;  // the NewGWorld call
    o = phase2(0);
    EXPECT_EQ(o.status, kBootPhase2ServiceRefused) << describe(o);
    EXPECT_EQ(control_.pc, game_stubs::NewGWorld);
    EXPECT_EQ(o.passes, 0u);
}

TEST_F(GameBootTest, MissingDispatcherIsRefusedWithoutRunning) {
    // A default BootDispatcher is refused before any step is taken, so steps stay 0; a null state
    // is refused the same way in phase 2.
    const GameBootOutcome o = game_boot_phase1(&memory_.state(), &control_, BootDispatcher{});
    EXPECT_EQ(o.status, kBootBadArguments);
    EXPECT_EQ(control_.steps, 0u);
    EXPECT_EQ(game_boot_phase2(nullptr, &control_, BootDispatcher{&FakeDispatcher::serve, &fake_}).status,
              kBootBadArguments);
}

}  // namespace
