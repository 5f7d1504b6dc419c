// The game-parameters check over a fake host whose scoring routine follows
// the game's award rule on real guest memory.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <cstring>

#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "tests/verify/fake_verify_host.h"
#include "verify/verify_parameters.h"

namespace {

namespace gg = game_globals;
// Guest address where the fake scoring routine keeps the score of the last award.
constexpr uint32_t kLastAwardScore = 0x1002CF90;

// Builds the build-info entry with the game's three key names. Values are QJsonValue so rows can
// pass strings, fractions and out-of-range numbers.
QJsonObject entry(QJsonValue lives, QJsonValue first, QJsonValue interval) {
    return {{"vidas_iniciais", lives},
            {"pontos_primeira_vida_extra", first},
            {"pontos_entre_vidas_extras", interval}};
}

// A game on screen 2 just started with `lives`, score 0 and the first award
// at `first`, whose addPointsRoutine awards as the game's does, moving to the
// interval `interval` after its first award.
struct ParametersFixture {
    explicit ParametersFixture(uint32_t lives = 5, uint32_t first = 10000, uint32_t interval = 50000,
                               const char* hud = "x05") {
        host.modeFlags = {.verify = true, .parameterCheck = true};
        host.info = {{"MazzleGameParameters", entry(5, 10000, 50000)}};
        host.memory.write16(gg::screen.address, 2);
        host.memory.write16(gg::lives.address, lives);
        host.memory.write32(gg::score.address, 0);
        host.memory.write32(gg::extraLifeStep.address, first);
        std::vector<uint8_t> text(hud, hud + std::strlen(hud) + 1);
        host.memory.write_bytes(gg::hudLives.address, text);
        // Follows the award rule. With first = 10000 and interval = 50000: 9999 gives no award,
        // and 10000 gives a sixth life. Because the step was below the interval, the last award is
        // reset to 0 and the step becomes 50000. So the next award comes at 50000 (seventh life,
        // last = 50000), and the one after at 100000 (eighth).
        host.routine = [this, interval](uint32_t address, uint32_t points, uint32_t) {
            EXPECT_EQ(address, game_routines::addPointsRoutine);
            uint32_t score = read32(gg::score.address) + points;
            host.memory.write32(gg::score.address, score);
            const uint32_t step = read32(gg::extraLifeStep.address);
            const uint32_t last = read32(kLastAwardScore);
            if (score - last >= step) {
                host.memory.write16(gg::lives.address, read16(gg::lives.address) + 1);
                host.memory.write32(kLastAwardScore, score / step * step);
                if (step < interval) {
                    host.memory.write32(kLastAwardScore, 0);
                    host.memory.write32(gg::extraLifeStep.address, interval);
                }
            }
            return 0u;
        };
    }
    // Reads through the same guest load calls the check uses, so values come from guest memory.
    uint32_t read32(uint32_t address) {
        uint32_t value = 0;
        ppc_load32(&host.guest(), address, &value);
        return value;
    }
    uint32_t read16(uint32_t address) {
        uint32_t value = 0;
        ppc_load16_signed(&host.guest(), address, &value);
        return value;
    }
    // 0.3 s sends the click and 1.2 s runs the five scoring steps.
    std::string check() {
        return failure_of([&] {
            verify_game_parameters(host, 300000);
            verify_game_parameters(host, 1200000);
        });
    }
    FakeVerifyHost host;
};

TEST(GameParameters, TheGamesOwnValuesPassThroughFiveSteps) {
    ParametersFixture game;
    verify_game_parameters(game.host, 200000);
    EXPECT_TRUE(game.host.inputs.empty()) << "the click comes after 0.2 s";
    verify_game_parameters(game.host, 200001);
    ASSERT_EQ(game.host.inputs.size(), 1u);
    EXPECT_EQ(game.host.inputs[0].route, SentInput::kView);
    EXPECT_EQ(game.host.inputs[0].point, QPointF(320, 215));
    verify_game_parameters(game.host, 1199999);
    EXPECT_TRUE(game.host.routineCalls.empty()) << "the check waits for 1.2 s";

    // Lives and scores after each step, as the routine leaves them.
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    auto award = game.host.routine;
    // Wraps the award routine to record lives and score after every call. It also checks that the
    // second argument is always 0.
    game.host.routine = [&](uint32_t a, uint32_t points, uint32_t second) {
        EXPECT_EQ(second, 0u);
        award(a, points, second);
        seen.emplace_back(game.read16(gg::lives.address), game.read32(gg::score.address));
        return 0u;
    };
    verify_game_parameters(game.host, 1200000);
    std::vector<uint32_t> points;
    for (const auto& call : game.host.routineCalls) points.push_back(call.first);
    // Each award is approached one point short and then hit exactly: 9999 + 1 reaches 10000, 39999
    // + 1 reaches 50000, and 50000 more reaches 100000.
    EXPECT_EQ(points, (std::vector<uint32_t>{9999, 1, 39999, 1, 50000}));
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{
                        {5, 9999}, {6, 10000}, {6, 49999}, {7, 50000}, {8, 100000}}));
    EXPECT_EQ(game.host.captures, std::vector<std::string>{"parameters-initial-lives.png"});
    EXPECT_EQ(game.host.stage, 2u);
    EXPECT_EQ(game.host.terminations, 1);

    const QJsonObject report = game.host.report("parameters-verified.json");
    EXPECT_EQ(report.size(), 7);
    EXPECT_EQ(report["parameters"].toObject(), entry(5, 10000, 50000));
    EXPECT_EQ(report["initial_lives_in_hud"].toString(), "x05");
    EXPECT_EQ(report["extra_lives_awarded"].toInt(), 3);
    EXPECT_EQ(report["first_award_score"].toInt(), 10000);
    EXPECT_EQ(report["second_award_score"].toInt(), 50000);
    EXPECT_EQ(report["third_award_score"].toInt(), 100000);
    EXPECT_EQ(report["original_award_routine_verified"], QJsonValue(true));
    EXPECT_TRUE(game.host.reports.at("parameters-verified.json").contains("\n    ")) << "pretty-printed";

    verify_game_parameters(game.host, 1300000);
    EXPECT_EQ(game.host.routineCalls.size(), 5u) << "after stage 2 only the time test";
}

TEST(GameParameters, OnlyThreeIntegralKeysWithAwardsInOrderAreTaken) {
    struct Row {
        const char* label;
        QJsonValue entry;
    };
    QJsonObject four = entry(5, 10000, 50000);
    four.insert("extra", 1);
    QJsonObject misspelt = entry(5, 10000, 50000);
    misspelt.remove("vidas_iniciais");
    misspelt.insert("vidas", 5);
    // Each malformed entry must be rejected before any routine call or report is made.
    const Row rows[] = {
        {"no entry", QJsonValue()},
        {"two entries", QJsonObject{{"vidas_iniciais", 5}, {"pontos_primeira_vida_extra", 10000}}},
        {"four entries", four},
        {"a missing key", misspelt},
        {"a string", entry("5", 10000, 50000)},
        {"a fraction", entry(5, 10000.5, 50000)},
        {"negative", entry(-1, 10000, 50000)},
        {"past 32 bits", entry(5, 4294967296.0, 50000)},
        {"G = 0", entry(5, 0, 50000)},
        {"I = 2H not above G", entry(5, 60000, 25000)},
        {"I + H past 32 bits", entry(5, 10000, 4294967295.0)},
    };
    for (const Row& row : rows) {
        ParametersFixture game;
        game.host.info = {{"MazzleGameParameters", row.entry}};
        EXPECT_EQ(game.check(), "Parâmetros do build indisponíveis") << row.label;
        EXPECT_TRUE(game.host.routineCalls.empty()) << row.label;
        EXPECT_TRUE(game.host.reports.empty()) << row.label;
    }
    // With first 60000 not below interval 40000, the second award is 2 × 40000 = 80000. The third
    // is 80000 + 40000 = 120000.
    const auto derived = game_parameters(entry(3, 60000, 40000));  // G >= H: I = 2H
    ASSERT_TRUE(derived.has_value());
    EXPECT_EQ(derived->secondAward, 80000u);
    EXPECT_EQ(derived->thirdAward(), 120000u);
}

TEST(GameParameters, TheRunningGameMustHoldTheValues) {
    struct Row {
        const char* label;
        uint32_t lives, first;
        const char* hud;
        uint32_t score;
        const char* failure;
    };
    // Lives, first award and score 0 must already be in guest memory. The HUD text must contain
    // "05" anywhere, so "VIDAS 05" passes and "VIDAS 5" fails.
    const Row rows[] = {
        {"six lives", 6, 10000, "05", 0, "Os parâmetros não chegaram ao estado da partida original"},
        {"another first award", 5, 20000, "05", 0,
         "Os parâmetros não chegaram ao estado da partida original"},
        {"already scored", 5, 10000, "05", 10, "Os parâmetros não chegaram ao estado da partida original"},
        {"5 without its zero", 5, 10000, "VIDAS 5", 0, "O HUD não mostrou as vidas configuradas"},
        {"05 in any text", 5, 10000, "VIDAS 05", 0, ""},
    };
    for (const Row& row : rows) {
        ParametersFixture game(row.lives, row.first, 50000, row.hud);
        game.host.memory.write32(gg::score.address, row.score);
        EXPECT_EQ(game.check(), row.failure) << row.label;
        // A failing state is caught before any scoring call or capture.
        if (row.failure[0] != 0) {
            EXPECT_TRUE(game.host.routineCalls.empty()) << row.label;
            EXPECT_TRUE(game.host.captures.empty()) << row.label;
        }
    }
}

TEST(GameParameters, ARoutineThatAwardsWronglyFailsAtItsStep) {
    // A game whose interval stays at the first award: the second award comes
    // at 20,000, so step 2 (49,999 in all) shows a life too many (one award per call).
    ParametersFixture game(5, 10000, 10000);
    EXPECT_EQ(game.check(), "Vida extra incorreta na etapa 2: vidas 7, pontos 49999");

    // A routine that changes nothing fails at step 0 with the untouched 5 lives and 0 points. The
    // check stops after that single call.
    ParametersFixture still(5, 10000, 50000);
    still.host.routine = [](uint32_t, uint32_t, uint32_t) { return 0u; };
    EXPECT_EQ(still.check(), "Vida extra incorreta na etapa 0: vidas 5, pontos 0");
    EXPECT_EQ(still.host.routineCalls.size(), 1u);
}

// While the screen is not 2, the check neither scores nor fails until the 12 s limit.
TEST(GameParameters, WaitsForGameplayUntil12Seconds) {
    ParametersFixture game;
    game.host.memory.write16(gg::screen.address, 1);
    EXPECT_EQ(game.check(), "");
    EXPECT_EQ(failure_of([&] { verify_game_parameters(game.host, 11999999); }), "");
    EXPECT_TRUE(game.host.routineCalls.empty());
    EXPECT_EQ(failure_of([&] { verify_game_parameters(game.host, 12000000); }),
              "A partida não iniciou para verificar os parâmetros");
}

// A report that cannot be written fails the check without ending the run.
TEST(GameParameters, AFailedReportWriteFails) {
    ParametersFixture game;
    game.host.refuseWrites = true;
    EXPECT_EQ(game.check(), "Falha ao registrar os parâmetros");
    EXPECT_EQ(game.host.terminations, 0);
}

}  // namespace
