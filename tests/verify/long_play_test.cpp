/*
 * Tests the long-play check by calling verify_long_play with rising elapsed times over a
 * FakeVerifyHost, whose guest memory GameScene fills with the screen, lives, food, level, score,
 * play flag, board and actors. Each call reads that state, updates the statistics in
 * host.longStore, and may click the title or send a key. Calls also write progress samples each
 * second, and after the end time they check the totals, save, capture and terminate. Every call
 * passes the fixture's hdEnd, which one test replaces to count how often it is asked.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "tests/verify/fake_verify_host.h"
#include "tests/verify/long_play_fixture.h"
#include "verify/verify_long_play.h"

namespace {

// One second in microseconds.
constexpr uint64_t kSecond = 1000000;

class LongPlayTest : public ::testing::Test {
  protected:
    LongPlayTest() { host.modeFlags.longCheck = true; }

    void step(uint64_t elapsedUS) { verify_long_play(host, elapsedUS, hdEnd); }
    // Keeps only key inputs and drops the title clicks.
    std::vector<SentInput> keys() const {
        std::vector<SentInput> sent;
        for (const SentInput& input : host.inputs)
            if (!input.mouse) sent.push_back(input);
        return sent;
    }
    // A moving player with food to the right.
    void livePlayer() {
        // Screen 2 with the play flag set counts as active play. The player at cell (5, 5) has
        // food, tile 46, at (8, 5) to its right, and direction 2 at +44.
        scene.game(2, 3, 10, 0, 0, true);
        scene.place(0, 5, 5);
        scene.tile(8, 5, 46);
        host.memory.write16(scene.actor(0) + 44, 2);
    }
    // Counters and statistics that just pass every end requirement.
    static void passingRun(FakeVerifyHost& h) {
        LongPlayStore& s = h.longStore;
        // Each value sits at the edge of its threshold. Play time passes at 240 s plus 1 µs and
        // fails at 240 s. Callbacks pass at 3001 and input events at 101, and they fail at 3000
        // and 100. Food 20 and score 200 fail at one less.
        s.gameplayUS = 240 * kSecond + 1;
        s.games = 1;
        s.foodCollected = 20;
        s.maxScore = 200;
        s.deaths = 1;
        s.sampleUS = kLongPlayEndUS;  // no sample due
        h.counterValues.callbacks = 3001;
        h.counterValues.inputEvents = 101;
    }

    FakeVerifyHost host;
    GameScene scene{host.memory};
    LongPlayHDEnd hdEnd;
};

TEST_F(LongPlayTest, StatisticsOverScriptedStates) {
    struct Row {
        int screen, lives, food, level;
        uint32_t score;
        uint32_t games, deaths, gameOvers, levels, food_, maxScore;
    } rows[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},     // title
        {2, 3, 30, 0, 0, 1, 0, 0, 0, 0, 0},    // first gameplay call: no death counted
        {2, 3, 28, 0, 20, 1, 0, 0, 0, 2, 20},  // two eaten
        {2, 2, 28, 0, 20, 1, 1, 0, 0, 2, 20},  // a death
        {2, 2, 50, 2, 90, 1, 1, 0, 2, 2, 90},  // level up by 2, board refilled: no food
        {2, 2, 49, 2, 80, 1, 1, 0, 2, 3, 90},  // the score fell: the best stays
        {2, 0, 49, 2, 80, 1, 3, 1, 2, 3, 90},  // two lives at once, the last: game over
        {1, 0, 0, 0, 0, 1, 3, 1, 2, 3, 90},    // back to the title
        {2, 3, 30, 0, 0, 2, 3, 1, 2, 3, 90},   // a new game, lives known afresh
    };
    uint64_t t = 10000;
    for (const Row& row : rows) {
        // Calls are 10 ms apart, and the play flag follows whether the screen is 2. Each row sets
        // the state before one call and checks the totals after it.
        scene.game(row.screen, row.lives, row.food, row.level, row.score, row.screen == 2);
        step(t += 10000);
        const LongPlayStore& s = host.longStore;
        EXPECT_EQ(s.games, row.games) << "at " << t;
        EXPECT_EQ(s.deaths, row.deaths) << "at " << t;
        EXPECT_EQ(s.gameOvers, row.gameOvers) << "at " << t;
        EXPECT_EQ(s.levels, row.levels) << "at " << t;
        EXPECT_EQ(s.foodCollected, row.food_) << "at " << t;
        EXPECT_EQ(s.maxScore, row.maxScore) << "at " << t;
    }
}

TEST_F(LongPlayTest, PlayTimeCountsOnlyActivePlay) {
    scene.game(2, 3, 10, 0, 0, true);
    step(1000);  // the first call has nothing to measure from
    step(5000);
    EXPECT_EQ(host.longStore.gameplayUS, 4000u);
    scene.game(2, 3, 10, 0, 0, false);
    step(9000);
    EXPECT_EQ(host.longStore.gameplayUS, 4000u);
    scene.game(2, 3, 10, 0, 0, true);
    step(9500);
    // The 500 µs from 9000 to 9500 count because the call at 9500 finds play active. The 4000 µs
    // up to 9000 did not count, because play was inactive at that call.
    EXPECT_EQ(host.longStore.gameplayUS, 4500u);
    scene.game(1, 3, 10, 0, 0, true);
    // Screen 1 is the title, which adds no time even with the play flag set.
    step(12000);
    EXPECT_EQ(host.longStore.gameplayUS, 4500u);
}

TEST_F(LongPlayTest, TitleClickWaitsAndIsRearmedAfterTwoSeconds) {
    scene.game(1, 0, 0, 0, 0, false);
    // No click happens at 150 ms, and one has happened by 300 ms. The second click comes between
    // 2.3 s and 2.45 s, and no third comes by 2.6 s.
    const struct {
        uint64_t at;
        size_t clicks;
    } rows[] = {{150000, 0}, {300000, 1}, {600000, 1}, {2300000, 1}, {2450000, 2}, {2600000, 2}};
    for (const auto& row : rows) {
        step(row.at);
        EXPECT_EQ(host.inputs.size(), row.clicks) << row.at;
    }
    ASSERT_FALSE(host.inputs.empty());
    // Title clicks go through the view route, while keys use the window route.
    EXPECT_EQ(host.inputs[0].route, SentInput::kView);
    EXPECT_EQ(host.inputs[0].point, QPointF(320, 215));
}

TEST_F(LongPlayTest, KeysEveryActionStepWithRepeatWhenUnchangedAndMoving) {
    livePlayer();
    step(200000);
    step(250000);  // within 120 ms of the last step: nothing
    // 320000 is 120 ms after the action at 200000, so this call acts.
    step(320000);
    host.memory.write16(scene.actor(0) + 44, 0);  // standing still
    step(440000);
    const auto sent = keys();
    ASSERT_EQ(sent.size(), 3u);
    for (const SentInput& key : sent) {
        // Each press is 124, toward the food on the right.
        EXPECT_EQ(key.keyCode, 124);
        EXPECT_EQ(key.route, SentInput::kWindow);
        EXPECT_FALSE(key.up);
    }
    EXPECT_FALSE(sent[0].repeat);
    // The second press is a repeat because the direction was unchanged and the player was moving.
    // The third is a fresh press because direction 0 reads as standing still.
    EXPECT_TRUE(sent[1].repeat);
    EXPECT_FALSE(sent[2].repeat);
    EXPECT_EQ(host.longStore.lastDirection, 2u);
}

TEST_F(LongPlayTest, InactivePlayGetsReturnAndADeadPlayerNothing) {
    scene.game(2, 3, 10, 0, 0, false);
    step(200000);
    livePlayer();
    // Setting +54 to 1 marks the player dead, so the call at 400 ms sends no key.
    host.memory.write16(scene.actor(0) + 54, 1);
    step(400000);
    const auto sent = keys();
    ASSERT_EQ(sent.size(), 1u);
    // The only key is 36, sent while play was inactive.
    EXPECT_EQ(sent[0].keyCode, 36);
}

TEST_F(LongPlayTest, RecordingPostsChangesOnlyEveryFiveMilliseconds) {
    host.env["MAZZLE_RECORD_ROUTE"] = "1";
    scene.game(2, 3, 10, 0, 0, true);
    scene.place(0, 5, 9);  // toward corner 0 at (7, 9): right
    host.memory.write16(game_globals::tileSize.address, 28);
    step(100000);
    step(105000);
    step(107000);  // too soon
    // The call 5 ms later posts nothing because the direction is unchanged, and 107000 is too
    // soon. So only the first key goes out.
    ASSERT_EQ(keys().size(), 1u);
    EXPECT_EQ(keys()[0].keyCode, 124);
    EXPECT_EQ(host.longStore.directionChanges, 1u);
    host.memory.write16(scene.actor(0) + 54, 1);  // dies: the route starts over
    // routeIndex is set partway along the route to show that a death resets it.
    host.longStore.routeIndex = 3;
    step(110000);
    EXPECT_EQ(host.longStore.routeIndex, 0u);
    EXPECT_EQ(host.longStore.lastDirection, 0u);
}

TEST_F(LongPlayTest, SamplesEverySecondWithANullPlayer) {
    scene.game(1, 0, 0, 0, 0, false);
    // The pc value in each sample comes from host.run.pc.
    host.run.pc = 0x10028A98u;
    step(999999);
    EXPECT_TRUE(host.reports.empty());
    // Samples fall on whole seconds: none at 999999 µs, one at 1000000 µs, and none at 1500000 µs.
    step(1000000);
    step(1500000);
    livePlayer();
    host.memory.write16(scene.actor(0) + 8, 140);
    host.memory.write16(scene.actor(0) + 10, 150);
    step(2000000);
    const QJsonArray samples = host.report("long-play-progress.json")["samples"].toArray();
    ASSERT_EQ(samples.size(), 2);
    const QJsonObject first = samples[0].toObject();
    // The first sample has ten fields. With no player linked, player_x is 0.
    EXPECT_EQ(first.size(), 10);
    EXPECT_EQ(first["seconds"].toDouble(), 1.0);
    EXPECT_EQ(first["screen"].toInt(), 1);
    EXPECT_EQ(first["player_x"].toInt(), 0);
    EXPECT_EQ(first["pc"].toInteger(), 0x10028A98);
    const QJsonObject second = samples[1].toObject();
    EXPECT_TRUE(second["active"].toBool());
    EXPECT_EQ(second["lives"].toInt(), 3);
    EXPECT_EQ(second["player_x"].toInt(), 140);
    EXPECT_EQ(second["player_y"].toInt(), 150);
}

TEST_F(LongPlayTest, ExactlyThreeHundredSecondsStillActsAndTheNextCallEnds) {
    livePlayer();
    passingRun(host);
    // At exactly kLongPlayEndUS the action step still sends a key and nothing ends.
    step(kLongPlayEndUS);
    EXPECT_EQ(keys().size(), 1u);
    EXPECT_EQ(host.terminations, 0);
    // One call later the run saves once, captures long-play-final.png, reports 300.000001 seconds
    // and terminates.
    step(kLongPlayEndUS + 1);
    EXPECT_EQ(keys().size(), 1u);
    EXPECT_EQ(host.terminations, 1);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.captures, std::vector<std::string>{"long-play-final.png"});
    EXPECT_DOUBLE_EQ(host.report("long-play-verified.json")["elapsed_seconds"].toDouble(), 300.000001);
}

TEST_F(LongPlayTest, EndRequirements) {
    struct Row {
        const char* what;
        void (*spoil)(FakeVerifyHost&);
        const char* message;
    } rows[] = {
        {"play time", [](FakeVerifyHost& h) { h.longStore.gameplayUS = 240 * kSecond; },
         "A sessão longa permaneceu tempo demais fora da partida"},
        {"no game", [](FakeVerifyHost& h) { h.longStore.games = 0; },
         "A sessão longa não exercitou coleta, pontuação e perda de vida"},
        {"food", [](FakeVerifyHost& h) { h.longStore.foodCollected = 19; },
         "A sessão longa não exercitou coleta, pontuação e perda de vida"},
        {"score", [](FakeVerifyHost& h) { h.longStore.maxScore = 199; },
         "A sessão longa não exercitou coleta, pontuação e perda de vida"},
        {"no death, no level", [](FakeVerifyHost& h) { h.longStore.deaths = 0; },
         "A sessão longa não exercitou coleta, pontuação e perda de vida"},
        {"timer", [](FakeVerifyHost& h) { h.counterValues.callbacks = 3000; },
         "A sessão longa não manteve processamento e entrada"},
        {"input", [](FakeVerifyHost& h) { h.counterValues.inputEvents = 100; },
         "A sessão longa não manteve processamento e entrada"},
    };
    for (const Row& row : rows) {
        FakeVerifyHost fresh;
        fresh.modeFlags.longCheck = true;
        passingRun(fresh);
        row.spoil(fresh);
        // Each row runs the end check at kLongPlayEndUS + 1 on a fresh host. A broken requirement
        // fails with its message and does not terminate.
        EXPECT_EQ(failure_of([&] { verify_long_play(fresh, kLongPlayEndUS + 1, {}); }), row.message)
            << row.what;
        EXPECT_EQ(fresh.terminations, 0) << row.what;
    }
    // A level change stands in for a death.
    passingRun(host);
    host.longStore.deaths = 0;
    host.longStore.levels = 1;
    // With deaths at 0 and levels at 1, the end check passes.
    EXPECT_EQ(failure_of([&] { step(kLongPlayEndUS + 1); }), "");
}

TEST_F(LongPlayTest, HDEndIsAskedOnlyAfterEighteenSecondsWithTheVariable) {
    int asked = 0;
    // The callback answers not done the first time it is asked and done every time after.
    hdEnd = [&](VerifyHost&, uint64_t) { return ++asked > 1; };
    livePlayer();
    step(kLongPlayHDFromUS);
    EXPECT_EQ(asked, 0);
    step(kLongPlayHDFromUS + 200000);
    EXPECT_EQ(asked, 0);  // the variable is not set
    host.env["MAZZLE_VERIFY_HD"] = "1";
    step(kLongPlayHDFromUS + 400000);  // not done: the action step still runs
    step(kLongPlayHDFromUS + 600000);  // done: nothing more
    EXPECT_EQ(asked, 2);
    // Keys were sent at kLongPlayHDFromUS, 200 ms later and 400 ms later. No key follows once the
    // callback has answered done.
    EXPECT_EQ(keys().size(), 3u);
}

TEST_F(LongPlayTest, UnreadableStateFails) {
    host.memory.write32(game_globals::actors.address, 0x11000000u);  // past the end of memory
    scene.game(2, 3, 10, 0, 0, true);
    EXPECT_EQ(failure_of([&] { step(200000); }), "Estado da sessão indisponível");
}

}  // namespace
