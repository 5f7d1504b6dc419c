// The game's code set over a synthetic block: which addresses run, which stop
// with 2, which stub slots are served, and what the diagnostics report.
#include <gtest/gtest.h>

#include <algorithm>

#include "guest/game/game_code_set.h"
#include "guest/game/game_graph.h"
#include "guest/game/game_image.h"
#include "tests/guest/game/synthetic_game.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

class GameCodeSetTest : public ::testing::Test {
  protected:
    void TearDown() override { mazzle_graph_install(nullptr); }

    // Keeps the whole GameCodeLoad so tests can read its diagnostics; ASSERT here returns only
    // from the helper.
    void load(const ppc_asm::ProgramImage& image) {
        load_ = game_load_code_block(&memory_.state(), image.bytes().data(), image.bytes().size());
        ASSERT_EQ(load_.status, kImagePlaced) << load_.error;
    }

    // Runs one step from `pc`; returns the result and leaves the control for inspection.
    int step_at(uint32_t pc) {
        // Budget 1 with steps 0 and stop 0: one executed word returns kRunBudgetUsed with pc
        // advanced by 4, while an address without code returns with pc unchanged.
        control_ = RunControl{pc, 0, 1, 0};
        return mazzle_graph_run(&memory_.state(), &control_);
    }

    GuestMemoryFixture memory_;
    GameCodeLoad load_;
    RunControl control_{};
};

// True for words kept unsupported even though they lie inside a run.
bool is_forced(uint32_t address) {
    return std::find(kGameForcedUnsupported.begin(), kGameForcedUnsupported.end(), address) !=
           kGameForcedUnsupported.end();
}

// For each run: the first word runs, the last runs unless forced unsupported, the word after the
// last has no code, and so does the word before the run when a gap precedes it.
TEST_F(GameCodeSetTest, SweepOverTheRunsRunsInsideAndStopsOutside) {
    load(filled_code_block());
    for (size_t i = 0; i < kGameCodeRuns.size(); ++i) {
        const CodeRun run = kGameCodeRuns[i];
        SCOPED_TRACE("run " + std::to_string(i) + " " + hex32(run.first) + ".." + hex32(run.last));

        EXPECT_EQ(step_at(run.first), kRunBudgetUsed) << "first word must execute";
        EXPECT_EQ(control_.pc, run.first + 4);
        EXPECT_EQ(control_.steps, 1u);

        if (is_forced(run.last)) {
            EXPECT_EQ(step_at(run.last), kRunNoCode) << "forced-unsupported word";
            EXPECT_EQ(control_.pc, run.last);
        } else {
            EXPECT_EQ(step_at(run.last), kRunBudgetUsed) << "last word must execute";
            EXPECT_EQ(control_.pc, run.last + 4);
        }
        EXPECT_EQ(control_.steps, 1u);

        // The filled block holds the same word past the run, so kRunNoCode comes from the code
        // set, not from the word; one step is still counted.
        EXPECT_EQ(step_at(run.last + 4), kRunNoCode) << "one word past the run holds the same word";
        EXPECT_EQ(control_.pc, run.last + 4);
        EXPECT_EQ(control_.steps, 1u) << "a step is counted at an address without code";

        // Adjacent runs leave no word between them: previous last 0x100 and run.first 0x104 give
        // 0x100 > 0x100, false, so nothing is tested.
        const bool gap_before = i > 0 && run.first - 4 > kGameCodeRuns[i - 1].last;
        if (gap_before) {
            EXPECT_EQ(step_at(run.first - 4), kRunNoCode) << "the word before the run is a gap";
            EXPECT_EQ(control_.pc, run.first - 4);
        }
    }
}

TEST_F(GameCodeSetTest, GlueRunsAndTheAddressesAroundTheCodeHaveNone) {
    load(filled_code_block());
    // Every glue word runs one step.
    for (uint32_t a = kGlueFirst; a <= kGlueLast; a += 4) {
        EXPECT_EQ(step_at(a), kRunBudgetUsed) << hex32(a);
        EXPECT_EQ(control_.pc, a + 4);
    }
    // Past the glue, before the data, before the code start, a misaligned address and one more
    // fixed address: each stops with pc unchanged and one step counted.
    for (uint32_t a :
         {kGlueLast + 4, kGameDataStart - 4, kGameCodeStart - 4, kGameCodeStart + 2, 0x100195D8u}) {
        EXPECT_EQ(step_at(a), kRunNoCode) << hex32(a);
        EXPECT_EQ(control_.pc, a);
        EXPECT_EQ(control_.steps, 1u);
    }
}

TEST_F(GameCodeSetTest, FilledBlockDiagnosticsCountEveryWordAndOnlyTheForcedUnsupported) {
    load(filled_code_block());
    const ProgramDiagnostics& d = load_.diagnostics;
    // The filled block calls no stub, so no slot is served; its only unsupported words are the
    // forced ones, listed in the same order.
    EXPECT_EQ(d.instructions, kExpectedInstructions);
    EXPECT_EQ(d.glue_instructions, 5u);
    EXPECT_EQ(d.served_stubs, 0u);
    EXPECT_EQ(d.stub_calls, 0u);
    EXPECT_EQ(d.unsupported_words, 3u);
    std::vector<uint32_t> forced(kGameForcedUnsupported.begin(), kGameForcedUnsupported.end());
    EXPECT_EQ(d.unsupported_addresses, forced);
    EXPECT_TRUE(d.branches_without_code.empty());
    // The block differs from the real one (no stub is called), which is reported, not refused.
    EXPECT_FALSE(game_code_is_as_expected(d));
    const std::string report = game_code_report(d);
    // The report is matched by substring, so other lines may change without failing this test.
    EXPECT_NE(report.find("instructions: 32345\n"), std::string::npos) << report;
    EXPECT_NE(report.find("served import stubs: 0 (expected 229)"), std::string::npos) << report;
    EXPECT_EQ(report.find("unexpected unsupported"), std::string::npos) << report;
}

TEST_F(GameCodeSetTest, StubsAreServedExactlyWhereTheCodeCallsThem) {
    ppc_asm::ProgramImage image = filled_code_block();
    // One bl per slot in consecutive words from kGameCodeStart; only slots some code calls become
    // served.
    const uint32_t served[] = {0, 200, 336};
    uint32_t site = kGameCodeStart;
    for (uint32_t k : served) {
        image.put(site, ppc_asm::bl(site, stub_slot_address(k)));
        site += 4;
    }
    load(image);
    EXPECT_EQ(load_.diagnostics.served_stubs, 3u);
    EXPECT_EQ(load_.diagnostics.stub_calls, 3u);

    // Served slots stop with kRunImportStub and the rest with kRunNoCode, both with pc at the slot
    // and one step counted.
    for (uint32_t k = 0; k < kStubCount; ++k) {
        const bool is_served = std::find(std::begin(served), std::end(served), k) != std::end(served);
        const uint32_t slot = stub_slot_address(k);
        EXPECT_EQ(step_at(slot), is_served ? kRunImportStub : kRunNoCode)
            << "slot " << k << " at " << hex32(slot);
        EXPECT_EQ(control_.pc, slot);
        EXPECT_EQ(control_.steps, 1u);
    }
    // Only a slot's first word has code, even in a served slot.
    for (uint32_t k : served)
        for (uint32_t inside = 4; inside < kStubStride; inside += 4) {
            EXPECT_EQ(step_at(stub_slot_address(k) + inside), kRunNoCode) << "slot " << k << " + " << inside;
        }

    // The call itself reaches the stub with the return address in lr.
    control_ = RunControl{kGameCodeStart + 4, 0, 10, 0};
    // Starting at the second bl with budget 10: executing the bl is step 1 and arriving at slot
    // 200's stub is step 2; lr holds the word after that bl.
    EXPECT_EQ(mazzle_graph_run(&memory_.state(), &control_), kRunImportStub);
    EXPECT_EQ(control_.pc, stub_slot_address(200));
    EXPECT_EQ(memory_.state().lr, kGameCodeStart + 8);
    EXPECT_EQ(control_.steps, 2u);
}

TEST_F(GameCodeSetTest, DifferingBlockIsLoadedAndItsDifferencesReported) {
    ppc_asm::ProgramImage image = filled_code_block();
    const uint32_t unsupported_site = 0x10000100u;
    const uint32_t gap_branch_site = 0x10000104u;
    // This word plus the 3 forced ones makes 4 unsupported words; the gap branch is listed by the
    // address of its bl, and the glue call counts in glue_calls; the block still loads.
    image.put(unsupported_site, 0x00000000u);  // primary opcode 0: not an instruction the machine runs
    image.put(gap_branch_site, ppc_asm::bl(gap_branch_site, 0x10003880u));  // into the gap after run 0
    image.put(0x10000108u, ppc_asm::bl(0x10000108u, kGlueFirst));
    load(image);
    const ProgramDiagnostics& d = load_.diagnostics;
    EXPECT_EQ(d.unsupported_words, 4u);
    EXPECT_EQ(d.glue_calls, 1u);
    ASSERT_EQ(d.branches_without_code.size(), 1u);
    EXPECT_EQ(d.branches_without_code[0], gap_branch_site);
    EXPECT_FALSE(game_code_is_as_expected(d));
    const std::string report = game_code_report(d);
    EXPECT_NE(report.find("unexpected unsupported word at 10000100"), std::string::npos) << report;
    EXPECT_NE(report.find("branch into an address without code at 10000104"), std::string::npos) << report;
    EXPECT_EQ(step_at(unsupported_site), kRunNoCode);
}

TEST_F(GameCodeSetTest, ProgramIsBuiltFromTheBytesAsLoadedNotFromLaterGuestMemory) {
    const ppc_asm::ProgramImage image = filled_code_block();
    load(image);
    // Memory holds the block's words through the last glue word and nothing after it.
    EXPECT_EQ(memory_.read32(kGameCodeStart), kHarmlessWord);
    EXPECT_EQ(memory_.read32(kGlueLast), kHarmlessWord);
    EXPECT_EQ(memory_.read32(kGlueLast + 4), 0u) << "nothing is written past the block";
    // The installed program was built from the loaded bytes, so zeroing the first code word in
    // memory leaves that word runnable.
    memory_.write32(kGameCodeStart, 0x00000000u);
    EXPECT_EQ(step_at(kGameCodeStart), kRunBudgetUsed)
        << "a store into the code region changes nothing that runs";
}

TEST_F(GameCodeSetTest, RefusedBlocksChangeNeitherMemoryNorTheInstalledProgram) {
    load(filled_code_block());
    const GuestProgram* before = mazzle_graph_program();

    // Too short for the last run and the glue: refused by the code set.
    ppc_asm::ProgramImage short_image(kGameCodeStart, kGameCodeBlockMinimumSize - 4);
    for (uint32_t a = kGameCodeStart; a < short_image.end(); a += 4) short_image.put(a, ppc_asm::li(3, 1));
    const GameCodeLoad refused =
        game_load_code_block(&memory_.state(), short_image.bytes().data(), short_image.bytes().size());
    EXPECT_EQ(refused.status, kImageCodeRefused);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_EQ(mazzle_graph_program(), before);
    EXPECT_EQ(memory_.read32(kGameCodeStart), kHarmlessWord);

    // Longer than guest memory: refused by the fit check.
    GuestMemoryFixture small(kGuestBase, kGameCodeBlockMinimumSize - 4);
    const ppc_asm::ProgramImage image = filled_code_block();
    EXPECT_EQ(game_load_code_block(&small.state(), image.bytes().data(), image.bytes().size()).status,
              kImageDoesNotFit);
    EXPECT_EQ(small.read32(kGameCodeStart), 0u);
    EXPECT_EQ(mazzle_graph_program(), before);
}

struct PlaceCase {
    const char* what;
    uint32_t offset;
    uint32_t length;
    int status;
};

TEST(GameImagePlaceBlock, FitCheckAtTheEndOfMemory) {
    constexpr uint32_t kSize = 0x1000;
    // The block fits only when offset + length does not exceed the memory size: an empty block
    // fits at the last byte but not at offset == size, and an offset far past the end is refused.
    const PlaceCase cases[] = {
        {"last word", kSize - 4, 4, kImagePlaced},
        {"one byte past the end", kSize - 4, 5, kImageDoesNotFit},
        {"empty block at the last byte", kSize - 1, 0, kImagePlaced},
        {"offset at size", kSize, 0, kImageDoesNotFit},
        {"offset past size", 0xFFFFFFF0u, 4, kImageDoesNotFit},
        {"whole memory", 0, kSize, kImagePlaced},
        {"longer than memory", 0, kSize + 1, kImageDoesNotFit},
    };
    for (const PlaceCase& c : cases) {
        GuestMemoryFixture memory(kGuestBase, kSize);
        const std::vector<uint8_t> bytes(c.length, 0xA5);
        EXPECT_EQ(game_place_block(&memory.state(), c.offset, bytes.data(), bytes.size()), c.status)
            << c.what;
        size_t written = 0;
        // Counts bytes equal to 0xA5, so exactly length bytes must be written on success and none
        // on refusal; this relies on fresh memory holding no 0xA5.
        for (uint8_t b : memory.memory()) written += b == 0xA5;
        EXPECT_EQ(written, c.status == kImagePlaced ? c.length : 0u) << c.what;
        if (c.status == kImagePlaced && c.length != 0) {
            EXPECT_EQ(memory.memory()[c.offset], 0xA5) << c.what;
        }
    }
    // Both a state with no memory and a null state give kImageNoMemory.
    GuestState no_memory{};
    const uint8_t byte = 1;
    EXPECT_EQ(game_place_block(&no_memory, 0, &byte, 1), kImageNoMemory);
    EXPECT_EQ(game_place_block(nullptr, 0, &byte, 1), kImageNoMemory);
}

// With no program installed the head checks still apply (budget, stop, live-play hook); past them
// every address is kRunNoCode with one step counted.
TEST(GameGraphWithoutProgram, EveryAddressHasNoCodeAfterTheHeadTests) {
    mazzle_graph_install(nullptr);
    GuestMemoryFixture memory;
    struct Case {
        const char* what;
        RunControl control;
        int result;
        uint32_t steps_after;
    };
    // In "budget used" pc also equals stop, yet the result is kRunBudgetUsed, so the budget check
    // comes first; a live hook stops only when stop is kLivePlayStop.
    const Case cases[] = {
        {"code address", {kGameCodeStart, 0, 10, 0}, kRunNoCode, 1},
        {"budget used", {kGameCodeStart, kGameCodeStart, 5, 5}, kRunBudgetUsed, 5},
        {"at stop", {kGameCodeStart, kGameCodeStart, 10, 0}, kRunStopped, 0},
        {"hook in live play", {kLiveHookEditor, kLivePlayStop, 10, 0}, kRunStopped, 0},
        {"hook outside live play", {kLiveHookEditor, 0, 10, 0}, kRunNoCode, 1},
    };
    for (const Case& c : cases) {
        RunControl control = c.control;
        EXPECT_EQ(mazzle_graph_run(&memory.state(), &control), c.result) << c.what;
        EXPECT_EQ(control.pc, c.control.pc) << c.what;
        EXPECT_EQ(control.steps, c.steps_after) << c.what;
    }
    RunControl control{kGameCodeStart, 0, 10, 0};
    // A null state gives kRunNoCode without counting a step.
    EXPECT_EQ(mazzle_graph_run(nullptr, &control), kRunNoCode);
    EXPECT_EQ(control.steps, 0u);
}

}  // namespace
