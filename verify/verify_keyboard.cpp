#include "verify/verify_keyboard.h"

#include <QJsonObject>
#include <QString>

#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "guest/game/game_records.h"
#include "verify/verify_report.h"
#include "verify/verify_session_report.h"

namespace {

constexpr uint64_t kSampleIntervalUS = 100000;
// How long the stages may wait, in all, for the game to take their arrows
// and move the player: a loaded machine runs the game's frames late.
constexpr uint64_t kWaitLimitUS = 20000000;
constexpr int32_t kLeastMove = 8;
constexpr uint32_t kRepeatBurst = 100;

// Classic key codes and the arrow characters the view gives them.
constexpr uint8_t kReturn = 36, kLeft = 123, kRight = 124, kDown = 125, kUp = 126;
constexpr uint32_t kLeftChar = 28, kRightChar = 29, kUpChar = 30, kDownChar = 31;

struct Player {
    bool present = false;
    int32_t x = 0, y = 0, direction = 0;
};

// The player as the game has it; all zeros before the game made its actors.
Player read_player(const GuestState& guest) {
    uint32_t actor = 0;
    require(ppc_load32(&guest, game_globals::actors.address, &actor) == 0,
            QStringLiteral("Ponteiro do jogador indisponível"));
    if (actor == 0) return {};
    GuestActor player;
    require(game_read_actor_at(&guest, actor, &player) == 0,
            QStringLiteral("Estado do jogador indisponível"));
    return {true, player.x, player.y, player.direction};
}

void down(VerifyHost& host, uint8_t key) {
    verify_post_test_key(host, key, false, false);
}
void repeat(VerifyHost& host, uint8_t key) {
    verify_post_test_key(host, key, true, false);
}
void release(VerifyHost& host, uint8_t key) {
    verify_post_test_key(host, key, false, true);
}

void write_report(VerifyHost& host) {
    const QJsonObject report{{"samples", *host.state().keyboardSamples},
                             {"direction_mask", qint64(host.counters().directionMask)},
                             {"repeat_burst", int(kRepeatBurst)},
                             {"player_moved_down_and_up", true}};
    write_json_report(host, QStringLiteral("keyboard-verified.json"), report);
    host.terminate();
}

// Each stage acts once its time has come and the game shows what the stage
// requires: the arrow its play loop took last and, for the two moves, the
// player's y beyond the one remembered. The first arrow waits for a game.
struct KeyboardStage {
    uint64_t afterUS;
    bool needsPlayer;
    uint32_t character;  // 0: no arrow required
    int32_t move;        // 1 down, -1 up, 0 no move required
};
constexpr KeyboardStage kStages[] = {{200000, false, 0, 0},          {1500000, false, 0, 0},
                                     {2000000, true, 0, 0},          {2200000, false, 0, 0},
                                     {2800000, false, kLeftChar, 0}, {3400000, false, kRightChar, 0},
                                     {4000000, false, kDownChar, 1}, {4600000, false, kUpChar, -1},
                                     {5200000, false, kLeftChar, 0}, {5800000, false, kRightChar, 0}};

struct Reached {
    bool arrow, move;
};

Reached reached(const KeyboardStage& stage, uint32_t c, int32_t y, int32_t rememberedY) {
    const bool arrow = stage.character == 0 || c == stage.character;
    if (stage.move > 0) return {arrow, y > rememberedY + kLeastMove};
    if (stage.move < 0) return {arrow, y < rememberedY - kLeastMove};
    return {arrow, true};
}

// The stage's requirement first, then its events; the events reach the
// view's queue before the call returns and the game takes them in the
// following ticks.
void act(VerifyHost& host, uint32_t stage, uint32_t c, const Player& player, const Reached& now) {
    const VerifyState state = host.state();
    const uint32_t queued = host.queuedEvents();
    switch (stage) {
        case 0:
            host.sendWindowMouseDown(session_play::kStartGameItem);
            break;
        case 1:
            down(host, kReturn);
            break;
        case 2:
            down(host, kRight);
            break;
        case 3:
            repeat(host, kRight);
            down(host, kLeft);
            break;
        case 4:
            require(now.arrow, QStringLiteral("Seta esquerda bloqueada após repetição: caractere %1, fila %2")
                                   .arg(c, 0, 16)
                                   .arg(queued));
            for (uint32_t i = 0; i < kRepeatBurst; ++i) repeat(host, kLeft);
            down(host, kRight);
            break;
        case 5:
            require(
                now.arrow,
                QStringLiteral("Seta direita perdida após 100 repetições: caractere %1, fila %2, pendente %3")
                    .arg(c, 0, 16)
                    .arg(queued)
                    .arg(host.eventPending()));
            repeat(host, kRight);
            release(host, kRight);
            down(host, kDown);
            *state.keyboardY = player.y;
            break;
        case 6:
            require(now.arrow, QStringLiteral("Seta para baixo não chegou ao código original"));
            require(now.move, QStringLiteral("O jogador não se deslocou para baixo"));
            *state.keyboardY = player.y;
            repeat(host, kDown);
            down(host, kUp);
            break;
        case 7:
            require(now.arrow, QStringLiteral("Seta para cima não chegou ao código original"));
            require(now.move, QStringLiteral("O jogador não inverteu o movimento para cima"));
            down(host, kLeft);
            break;
        case 8:
            require(now.arrow, QStringLiteral("Seta esquerda deixou de responder"));
            down(host, kRight);
            break;
        default:
            require(now.arrow, QStringLiteral("Seta direita deixou de responder"));
            write_report(host);
            break;
    }
}

}  // namespace

void verify_keyboard(VerifyHost& host, uint64_t elapsedUS) {
    const VerifyState state = host.state();
    const Player player = read_player(host.guest());
    const uint32_t c = *state.decodedKey;
    if (elapsedUS - *state.keyboardSampleUS > kSampleIntervalUS) {
        state.keyboardSamples->append(QJsonObject{{"us", qint64(elapsedUS)},
                                                  {"x", player.x},
                                                  {"y", player.y},
                                                  {"direction", qint64(uint32_t(player.direction))},
                                                  {"last_character", qint64(c)},
                                                  {"queued", qint64(host.queuedEvents())}});
        *state.keyboardSampleUS = elapsedUS;
    }
    uint32_t& stage = *state.stage;
    if (stage >= std::size(kStages) || elapsedUS <= kStages[stage].afterUS) return;
    const KeyboardStage& next = kStages[stage];
    const Reached now = reached(next, c, player.y, *state.keyboardY);
    // Until the limit a stage waits for its state; then it decides with what it has.
    const bool ready = (player.present || !next.needsPlayer) && now.arrow && now.move;
    if (!ready && elapsedUS < kWaitLimitUS) return;
    act(host, stage, c, player, now);
    ++stage;
}
