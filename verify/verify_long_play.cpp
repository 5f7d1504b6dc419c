/*
 * Runs one tick of the long-play check. Each tick reads the game's globals into a snapshot and
 * adds time in active play and per-game statistics to the host-kept LongPlayFields. Once a second
 * it appends a sample and rewrites the progress report. It then either posts the next input or,
 * past the end time, checks the totals and ends the run. LongPlayFields holds references into the
 * host, so every change made through the copy taken here persists to the next tick.
 */
#include "verify/verify_long_play.h"

#include <QJsonObject>

#include "app/host/probe_host.h"
#include "guest/game/game_globals.h"
#include "verify/verify_autopilot.h"
#include "verify/verify_long_play_route.h"
#include "verify/verify_session_report.h"

namespace {

namespace g = game_globals;
using namespace session_play;

constexpr uint64_t kSampleIntervalUS = 1000000;
constexpr uint64_t kActionIntervalUS = 120000;
constexpr uint64_t kRecordingIntervalUS = 5000;
constexpr uint64_t kFirstClickUS = 200000;
constexpr uint64_t kClickRetryUS = 2000000;
// Byte offsets into the actor record, read with session_short; kDirection and kDead are only
// tested for being nonzero.
constexpr uint32_t kX = 8, kY = 10, kDirection = 44, kDead = 54;

struct GameView {
    int32_t screen, lives, food, level;
    uint32_t score;
    bool active;
};

GameView read_game(VerifyHost& host) {
    GameView view{};
    view.screen = session_short(host, g::screen.address);
    view.lives = session_short(host, g::lives.address);
    view.food = session_short(host, g::food.address);
    view.level = session_short(host, g::levelNumber.address);
    view.score = session_word(host, g::score.address);
    uint8_t inPlay = 0;
    require(game_read(&host.guest(), g::inPlay, &inPlay) == 0,
            QStringLiteral("Estado da sessão indisponível"));
    view.active = inPlay != 0;
    return view;
}

uint32_t player(VerifyHost& host) {
    return session_word(host, g::actors.address);
}

// Compares against the previous tick: a drop in lives adds the difference to deaths (3 to 1 adds
// 2), and reaching 0 also counts a game over. A rise in level adds the levels gained. A lastLives
// of -1 marks a game's first tick, so its starting lives are never taken as a loss.
void count_statistics(LongPlayFields& play, const GameView& game) {
    if (play.lastLives >= 0 && game.lives < play.lastLives) {
        play.deaths += uint32_t(play.lastLives - game.lives);
        if (game.lives == 0) ++play.gameOvers;
    }
    if (game.level > play.lastLevel) play.levels += uint32_t(game.level - play.lastLevel);
    // A new level refills the board: food rising is never counted.
    if (game.food < play.lastFood) play.foodCollected += uint32_t(play.lastFood - game.food);
    play.lastLives = game.lives;
    play.lastLevel = game.level;
    play.lastFood = game.food;
    if (game.score > play.maxScore) play.maxScore = game.score;
}

// Before a game exists there is no player to place: the sample says 0, 0.
QJsonObject sample(VerifyHost& host, const GameView& game, uint64_t elapsedUS) {
    const uint32_t actor = player(host);
    const int32_t x = actor == 0 ? 0 : session_short(host, actor + kX);
    const int32_t y = actor == 0 ? 0 : session_short(host, actor + kY);
    return QJsonObject{
        {"seconds", double(elapsedUS) / 1e6},
        {"screen", game.screen},
        {"active", game.active},
        {"lives", game.lives},
        {"food", game.food},
        {"level", game.level},
        {"score", qint64(game.score)},
        {"pc", qint64(host.control().pc)},
        {"player_x", x},
        {"player_y", y},
    };
}

void act(VerifyHost& host, LongPlayFields& play, const GameView& game, uint64_t elapsedUS) {
    const bool recording = is_gameplay_recording(host);
    // At most one action per 120 ms, or per 5 ms while recording, measured from the last action
    // step.
    if (elapsedUS - play.actionUS < (recording ? kRecordingIntervalUS : kActionIntervalUS)) return;
    play.actionUS = elapsedUS;

    if (game.screen == game_screen::kTitleMenu) {
        // A click the menu missed is repeated after two seconds.
        if (elapsedUS > kFirstClickUS && (play.launchUS == 0 || elapsedUS - play.launchUS > kClickRetryUS)) {
            play.launchUS = elapsedUS;
            host.postTestClick(kStartGameItem);
        }
        return;
    }
    if (game.screen != game_screen::kGameplay) return;
    // On the gameplay screen with no game in play, a Return key-down is posted at every action
    // step.
    if (!game.active) {
        verify_post_test_key(host, kReturnKey, false, false);
        return;
    }
    const uint32_t actor = player(host);
    // With no player, or with the dead field nonzero, nothing is sent. While recording, the route
    // restarts at its first corner and lastDirection is cleared, so the first turn is posted
    // again.
    if (actor == 0 || session_short(host, actor + kDead) != 0) {
        if (recording) play.routeIndex = play.lastDirection = 0;
        return;
    }
    const uint32_t direction = session_direction(host, actor);
    if (direction == 0) return;
    // Recording sends changes only, so the route log shows the turns.
    if (recording && direction == play.lastDirection) return;
    // A key counts as a repeat only when it matches the last posted direction and the actor's
    // kDirection field is nonzero; otherwise it is a fresh press.
    const bool repeat = direction == play.lastDirection && session_short(host, actor + kDirection) != 0;
    verify_post_test_key(host, kArrowKeys[direction], repeat, false);
    play.lastDirection = direction;
}

// At the end the run must meet three conditions. First, more than 240 of the 300 s must be spent
// in active play. Second, there must be at least one game, 20 food eaten, a best score of 200, and
// a death or a level gained. Third, the host's counters must show more than 3000 callbacks and 100
// input events. Only after these does the function write the final picture, the preferences and
// the report, and end the run.
void finish(VerifyHost& host, const LongPlayFields& play, uint64_t elapsedUS) {
    require(play.gameplayUS > 240000000,
            QStringLiteral("A sessão longa permaneceu tempo demais fora da partida"));
    require(play.games != 0 && play.foodCollected >= 20 && play.maxScore >= 200 &&
                (play.deaths != 0 || play.levels != 0),
            QStringLiteral("A sessão longa não exercitou coleta, pontuação e perda de vida"));
    const VerifyCounters counters = host.counters();
    require(counters.callbacks > 3000 && counters.inputEvents > 100,
            QStringLiteral("A sessão longa não manteve processamento e entrada"));
    host.captureNamed(QStringLiteral("long-play-final.png"));
    host.savePreferences();
    write_session_report(host, QStringLiteral("long-play-verified.json"), elapsedUS);
    host.terminate();
}

}  // namespace

// Recording mode takes the route's direction. Otherwise the autopilot decides, and a nonzero
// autopilot result fails the run with the session-unavailable message.
uint32_t session_direction(VerifyHost& host, uint32_t actor) {
    if (is_gameplay_recording(host)) return recording_direction(host, actor);
    uint32_t direction = 0;
    require(autopilot_direction(&host.guest(), actor, &direction) == 0,
            QStringLiteral("Estado da sessão indisponível"));
    return direction;
}

void verify_long_play(VerifyHost& host, uint64_t elapsedUS, const LongPlayHDEnd& hdEnd) {
    LongPlayFields play = host.longPlay();
    const GameView game = read_game(host);

    // The interval since the previous tick is credited only when this tick sees active play; the
    // first call (tickUS 0) credits nothing.
    if (game.screen == game_screen::kGameplay && game.active && play.tickUS != 0)
        play.gameplayUS += elapsedUS - play.tickUS;
    play.tickUS = elapsedUS;

    // Entering gameplay from any other screen counts a new game and resets the per-game baselines.
    // Setting lastLives to -1 keeps the first tick from counting a death, and a lastFood of 0
    // means no food is counted on that tick.
    if (game.screen == game_screen::kGameplay && play.lastScreen != game_screen::kGameplay) {
        ++play.games;
        play.lastLives = -1;
        play.lastFood = play.lastLevel = 0;
        play.lastDirection = 0;
    }
    play.lastScreen = game.screen;

    // Statistics are counted only on the gameplay screen, once this check has seen a game start.
    if (game.screen == game_screen::kGameplay && play.games != 0) count_statistics(play, game);

    // One sample per second; the progress report is rewritten at the same cadence.
    if (elapsedUS - play.sampleUS >= kSampleIntervalUS) {
        play.samples.append(sample(host, game, elapsedUS));
        play.sampleUS = elapsedUS;
        write_session_report(host, QStringLiteral("long-play-progress.json"), elapsedUS);
    }

    // The HD hook is asked only after 18 s, when it is given and MAZZLE_VERIFY_HD is "1". If it
    // reports the run ended, this tick posts no action and runs no final check.
    if (elapsedUS > kLongPlayHDFromUS && hdEnd && host.environment("MAZZLE_VERIFY_HD") == "1" &&
        hdEnd(host, elapsedUS))
        return;

    // Up to 300 s the game is steered; any tick past that runs the final checks.
    if (elapsedUS <= kLongPlayEndUS)
        act(host, play, game, elapsedUS);
    else
        finish(host, play, elapsedUS);
}
