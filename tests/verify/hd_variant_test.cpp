/*
 * Tests `verify_hd_end` and its hand-over from `verify_long_play`. The run ends only once the
 * long-play store shows enough play (51 food with score 501 pass, score 500 does not) and the
 * renderer draws the maze. Until then it keeps waiting up to `kHDVariantLimitUS` and throws one
 * microsecond later. On success it sizes the window, captures classic then HD frames, writes
 * "hd-verified.json" and terminates. Its probes run on a private copy of guest memory and leave
 * the renderer updated with the live state, as the copy and failure tests check.
 */
#include <gtest/gtest.h>

#include "app/host/probe_hd_renderer.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/hd_guest_frame.h"
#include "tests/verify/fake_verify_host.h"
#include "tests/verify/renderer_double.h"
#include "verify/verify_hd_variant.h"
#include "verify/verify_long_play.h"

namespace {

class HDVariantTest : public ::testing::Test {
  protected:
    HDVariantTest() {
        host.modeFlags.longCheck = true;
        host.env["MAZZLE_VERIFY_HD"] = "1";
        host.renderer = &renderer;
        host.memory.write8(kLevelLowByte, 3);
        host.memory.write8(0x1002CBC3u, 1);
    }
    // Just over the needed amounts; one less score point fails.
    void exercised() {
        host.longStore.foodCollected = 51;
        host.longStore.maxScore = 501;
    }
    FakeVerifyHost host;
    ProbeRendererDouble renderer;
};

TEST_F(HDVariantTest, EndsAtOnceWhenExercisedElseFailsAtFiftySeconds) {
    EXPECT_FALSE(verify_hd_end(host, 18000001));
    host.longStore.foodCollected = 51;
    host.longStore.maxScore = 500;
    // Not yet exercised: the limit itself still waits, and one microsecond past it throws.
    EXPECT_FALSE(verify_hd_end(host, kHDVariantLimitUS));
    EXPECT_EQ(failure_of([&] { verify_hd_end(host, kHDVariantLimitUS + 1); }),
              "A sessão HD não exercitou o labirinto e a coleta");
    exercised();
    renderer.supported = false;  // the maze is not drawn in HD: only the limit ends the run
    EXPECT_FALSE(verify_hd_end(host, 20000000));
    EXPECT_EQ(failure_of([&] { verify_hd_end(host, kHDVariantLimitUS + 1); }),
              "A sessão HD não exercitou o labirinto e a coleta");
    // No renderer at all counts as the maze not being drawn in HD.
    host.renderer = nullptr;
    EXPECT_EQ(failure_of([&] { verify_hd_end(host, kHDVariantLimitUS + 1); }),
              "A sessão HD não exercitou o labirinto e a coleta");
    EXPECT_EQ(host.terminations, 0);

    host.renderer = &renderer;
    renderer.supported = true;
    // Exercised and drawn, the run ends at the first call past 18 s. The window becomes 960 x 720,
    // and the classic capture is taken with HD off before the HD capture.
    EXPECT_TRUE(verify_hd_end(host, 18000001));
    EXPECT_EQ(host.terminations, 1);
    EXPECT_EQ(host.contentSize, QSize(960, 720));
    EXPECT_EQ(host.captures, (std::vector<std::string>{"hd-classic.png", "hd-gameplay.png"}));
    EXPECT_EQ(renderer.enabledLog, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.report("hd-verified.json")["food_collected"].toInt(), 51);
    // Without the dump variable, no state dump is written.
    EXPECT_FALSE(host.reports.count("hd-state.bin"));
}

TEST_F(HDVariantTest, LongPlayHandsOverFromEighteenSeconds) {
    exercised();
    host.memory.write16(0x1002CDA6u, 1);  // the title: no play needed for the hand-over
    // At exactly 18 s there is no hand-over; one microsecond later `verify_hd_end` runs and
    // terminates.
    verify_long_play(host, 18000000, verify_hd_end);
    EXPECT_EQ(host.terminations, 0);
    verify_long_play(host, 18000001, verify_hd_end);
    EXPECT_EQ(host.terminations, 1);
}

TEST_F(HDVariantTest, ProbesWorkOnAPrivateCopy) {
    exercised();
    const std::vector<uint8_t> before = host.memory.memory();
    ASSERT_TRUE(verify_hd_end(host, 20000000));
    EXPECT_TRUE(host.memory.memory() == before) << "the live game was changed";
    // Four updates: the live state, two probes on the copy (level 1 in play, then level 0 out of
    // play), then the live state again.
    ASSERT_EQ(renderer.seen.size(), 4u);
    const GuestState* live = &host.memory.state();
    EXPECT_EQ(renderer.seen[0].state, live);
    EXPECT_NE(renderer.seen[1].state, live);
    EXPECT_EQ(renderer.seen[1].level, 1u);
    EXPECT_EQ(renderer.seen[1].inPlay, 1u);
    EXPECT_EQ(renderer.seen[2].level, 0u);
    EXPECT_EQ(renderer.seen[2].inPlay, 0u);
    EXPECT_EQ(renderer.seen[3].state, live);
}

TEST_F(HDVariantTest, FailuresNameTheirCaseAndLeaveTheRendererOnTheLiveGame) {
    const auto all = [](uint32_t, uint32_t) { return true; };
    struct Row {
        std::function<bool(uint32_t, uint32_t)> supports;
        bool dumpRefused;  // the state dump is asked for and its write refused
        const char* message;
    } rows[] = {
        {[](uint32_t level, uint32_t) { return level != 1; }, false, "Outro nível perdeu o desenho HD"},
        {[](uint32_t, uint32_t inPlay) { return inPlay != 0; }, false, "Transição perdeu a apresentação HD"},
        {all, true, "Relatório de verificação não gravado: hd-state.bin"},
    };
    for (const Row& row : rows) {
        ProbeRendererDouble probe;
        probe.supports = row.supports;
        // The frame loop left the renderer on the live game.
        probe.updateWithState(&host.memory.state());
        host.renderer = &probe;
        host.env["MAZZLE_HD_DUMP_STATE"] = row.dumpRefused ? "1" : "";
        host.refuseWrites = row.dumpRefused;
        exercised();
        EXPECT_EQ(failure_of([&] { verify_hd_end(host, 20000000); }), row.message);
        EXPECT_EQ(probe.seen.back().state, &host.memory.state());
    }
    EXPECT_EQ(host.terminations, 0);
}

TEST_F(HDVariantTest, DrawingThatWritesGuestMemoryFails) {
    exercised();
    // The double writes guest memory while drawing, which the check must catch.
    renderer.scribble = true;
    EXPECT_EQ(failure_of([&] { verify_hd_end(host, 20000000); }), "O desenho HD alterou o estado do jogo");
}

TEST_F(HDVariantTest, TheRealRendererLeavesTheDigestAsItWas) {
    kit_write_hd_frame(host.memory, kit_hd_gameplay());
    QString reason;
    ProbeHDRenderer real(
        MazzleHDRenderer::withGeometry(QByteArray::fromStdString(kit_geometry_json()), &reason));
    real.updateWithState(&host.memory.state());
    ASSERT_TRUE(real.supportedFrame()) << reason.toStdString();
    host.renderer = &real;
    host.env["MAZZLE_HD_DUMP_STATE"] = "1";
    exercised();
    // The digest is taken before the check and compared after. The dump must cover the whole guest
    // state, byte count for byte count.
    const QByteArray digest = guest_memory_digest(host.memory.state());
    EXPECT_EQ(failure_of([&] { EXPECT_TRUE(verify_hd_end(host, 20000000)); }), "");
    EXPECT_EQ(guest_memory_digest(host.memory.state()), digest);
    EXPECT_EQ(host.reports.at("hd-state.bin").size(), qsizetype(host.memory.state().size));
}

}  // namespace
