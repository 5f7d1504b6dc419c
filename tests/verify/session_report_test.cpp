/*
 * Exercises the long-play session report and route recording. session_report builds a JSON object
 * from the host's LongPlayStore, counters and draw values, adding three route members when
 * MAZZLE_RECORD_ROUTE is exactly "1". write_session_report fails the run when writes are refused,
 * while the harness's failure-report write does not. session_short and session_word are checked
 * guest reads. recording_direction steers an actor along the kRoute corners, logs an event at each
 * corner it reaches, and stops at the last one.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "tests/verify/fake_verify_host.h"
#include "tests/verify/long_play_fixture.h"
#include "verify/verify_harness.h"
#include "verify/verify_long_play_route.h"
#include "verify/verify_session_report.h"

namespace {

class SessionTest : public ::testing::Test {
  protected:
    // A tile size of 28 makes pixel positions tile × 28. For example, column 7 gives 196.
    SessionTest() {
        host.modeFlags.longCheck = true;
        host.memory.write16(game_globals::tileSize.address, 28);
    }
    FakeVerifyHost host;
    GameScene scene{host.memory};
};

TEST_F(SessionTest, ReportMembersWithAndWithoutRecording) {
    LongPlayStore& s = host.longStore;
    s.gameplayUS = 2500000;
    s.games = 2;
    s.deaths = 3;
    s.gameOvers = 1;
    s.levels = 4;
    s.foodCollected = 5;
    s.maxScore = 4000000000u;
    s.samples.append(QJsonObject{{"seconds", 1.0}});
    host.counterValues.audioSeconds = 1.5;
    host.counterValues.audioBlocks = 7;
    host.counterValues.inputEvents = 8;
    host.counterValues.callbacks = 9;
    // The traced means give 3000 / 2 frames / 1000 = 1.5 ms for HD drawing and 500 / 1 / 1000 =
    // 0.5 ms for preparation. The classic pair 0, 0 gives 0.
    host.drawValues = {3000, 2, 0, 0, 500, 1};

    // 3000000 µs reports as 3.0 elapsed seconds, and 2500000 gameplay µs as 2.5 seconds.
    QJsonObject report = session_report(host, 3000000);
    EXPECT_EQ(report.size(), 19);
    EXPECT_EQ(report["elapsed_seconds"].toDouble(), 3.0);
    EXPECT_EQ(report["gameplay_seconds"].toDouble(), 2.5);
    EXPECT_EQ(report["samples"].toArray().size(), 1);
    EXPECT_EQ(report["games_started"].toInteger(), 2);
    EXPECT_EQ(report["lives_lost"].toInteger(), 3);
    EXPECT_EQ(report["game_overs"].toInteger(), 1);
    EXPECT_EQ(report["level_transitions"].toInteger(), 4);
    EXPECT_EQ(report["food_collected"].toInteger(), 5);
    // 4000000000 is beyond a 32-bit signed range, yet it comes back exactly as an integer.
    EXPECT_EQ(report["max_score"].toInteger(), 4000000000);
    EXPECT_EQ(report["audio_seconds"].toDouble(), 1.5);
    EXPECT_EQ(report["audio_blocks"].toInteger(), 7);
    EXPECT_EQ(report["input_events"].toInteger(), 8);
    EXPECT_EQ(report["callbacks"].toInteger(), 9);
    EXPECT_EQ(report["guest_state_modified"], QJsonValue(false));
    EXPECT_EQ(report["hd_draw_mean_ms"].toDouble(), 1.5);
    EXPECT_EQ(report["classic_draw_mean_ms"], QJsonValue(0.0));  // no frames: 0, not a division by 0
    EXPECT_EQ(report["hd_draw_frames"].toInteger(), 2);
    EXPECT_EQ(report["hd_preparation_mean_ms"].toDouble(), 0.5);
    EXPECT_EQ(report["classic_draw_frames"].toInteger(), 0);
    EXPECT_FALSE(report.contains("route_events"));

    host.env["MAZZLE_RECORD_ROUTE"] = "1";
    report = session_report(host, 3000000);
    // The 19 base members plus three route members, all empty because nothing was recorded.
    EXPECT_EQ(report.size(), 22);
    EXPECT_EQ(report["route_waypoints_reached"].toInteger(), 0);
    EXPECT_EQ(report["route_direction_changes"].toInteger(), 0);
    EXPECT_EQ(report["route_events"], QJsonValue(QJsonArray()));
    host.env["MAZZLE_RECORD_ROUTE"] = "1 ";  // only the exact value counts
    EXPECT_EQ(session_report(host, 0).size(), 19);
}

TEST_F(SessionTest, WritingFailsTheRunButNotTheFailureReport) {
    host.refuseWrites = true;
    EXPECT_EQ(failure_of([&] { write_session_report(host, "long-play-progress.json", 0); }),
              "Falha ao salvar diagnóstico da sessão");
    VerifyHarness harness(host, VerifyChecks{});
    // The failure report is written through the harness, which swallows the refused write instead
    // of failing the run.
    EXPECT_EQ(failure_of([&] { harness.writeSessionReport("long-play-failed.json", 0); }), "");
    host.refuseWrites = false;
    harness.writeSessionReport("long-play-failed.json", 5000000);
    EXPECT_EQ(host.report("long-play-failed.json")["elapsed_seconds"].toDouble(), 5.0);
}

// Shorts are read signed, so 0xFFFE gives -2. An odd address or one outside memory fails. A word
// may start at an odd address, but one starting two bytes below 0x11000000, where a short already
// fails, is refused.
TEST_F(SessionTest, GuestReadsAreChecked) {
    host.memory.write16(0x10100000u, 0xFFFE);
    EXPECT_EQ(session_short(host, 0x10100000u), -2);
    host.memory.write32(0x10100001u, 0x12345678u);
    EXPECT_EQ(session_word(host, 0x10100001u), 0x12345678u);  // words may sit anywhere
    for (uint32_t address : {0x10100001u, 0x0FFFFFFEu, 0x11000000u})
        EXPECT_EQ(failure_of([&] { session_short(host, address); }), "Estado da sessão indisponível")
            << address;
    EXPECT_EQ(failure_of([&] { session_word(host, 0x10FFFFFEu); }), "Estado da sessão indisponível");
}

TEST_F(SessionTest, RouteAdvancesOverReachedCorners) {
    // The actor sits exactly on corner 0 at pixels (196, 252). The route moves on to index 1 and
    // yields direction 2, toward the larger column. It logs one seven-member event stamped at 2.5
    // s.
    scene.place(0, 7, 9);  // on corner 0; corner 1 is (18, 9)
    host.memory.write16(scene.actor(0) + 8, 7 * 28);
    host.memory.write16(scene.actor(0) + 10, 9 * 28);
    host.nowUS = 2500000;
    EXPECT_EQ(recording_direction(host, scene.actor(0)), 2u);
    EXPECT_EQ(host.longStore.routeIndex, 1u);
    ASSERT_EQ(host.longStore.routeEvents.size(), 1);
    const QJsonObject event = host.longStore.routeEvents[0].toObject();
    EXPECT_EQ(event.size(), 7);
    EXPECT_EQ(event["seconds"].toDouble(), 2.5);
    EXPECT_EQ(event["corner"].toInteger(), 1);
    EXPECT_EQ(event["x"].toInt(), 7);
    EXPECT_EQ(event["y"].toInt(), 9);
    EXPECT_EQ(event["direction"].toInteger(), 2);
    EXPECT_EQ(event["pixel_x"].toInt(), 196);
    EXPECT_EQ(event["pixel_y"].toInt(), 252);

    // The same direction once posted logs nothing more.
    host.longStore.lastDirection = 2;
    // The direction already equals lastDirection, so no event is logged and the change count stays
    // 1.
    scene.place(0, 10, 9);
    EXPECT_EQ(recording_direction(host, scene.actor(0)), 2u);
    EXPECT_EQ(host.longStore.directionChanges, 1u);
}

TEST_F(SessionTest, RouteTurnsEarlyWithinHalfATile) {
    // Heading for corner 1 at (18, 9); corner 2 at (18, 13) lies below it.
    struct Row {
        int dx;
        uint32_t expected;
    } rows[] = {{-15, 2}, {-14, 3}, {-1, 3}};
    for (const Row& row : rows) {
        host.longStore.routeIndex = 1;
        scene.place(0, 17, 9);
        host.memory.write16(scene.actor(0) + 8, uint32_t(18 * 28 + row.dx));
        host.memory.write16(scene.actor(0) + 10, 9 * 28);
        EXPECT_EQ(recording_direction(host, scene.actor(0)), row.expected) << row.dx;
    }
    // The last corner has no next one to turn toward.
    host.longStore.routeIndex = 40;  // (18, 4)
    scene.place(0, 18, 5);
    host.memory.write16(scene.actor(0) + 8, 18 * 28);
    host.memory.write16(scene.actor(0) + 10, 4 * 28 + 3);
    // Three pixels below the last corner (18, 4), the actor gets direction 4, toward the smaller
    // row.
    EXPECT_EQ(recording_direction(host, scene.actor(0)), 4u);
}

TEST_F(SessionTest, AFinishedRouteStaysFinished) {
    host.longStore.routeIndex = 40;
    scene.place(0, kRoute[40].column, kRoute[40].row);
    const int events = int(host.longStore.routeEvents.size());
    // Standing on corner 40 finishes the route: the index becomes kRouteCorners and the direction
    // 0. Repeating the call adds no events.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(recording_direction(host, scene.actor(0)), 0u);
    EXPECT_EQ(host.longStore.routeIndex, kRouteCorners);
    EXPECT_EQ(host.longStore.routeEvents.size(), events);
}

}  // namespace
