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
constexpr int32_t kLeastMove = 8;
constexpr uint32_t kRepeatBurst = 100;

// Classic key codes and the arrow characters the view gives them.
constexpr uint8_t kReturn = 36, kLeft = 123, kRight = 124, kDown = 125, kUp = 126;
constexpr uint32_t kLeftChar = 28, kRightChar = 29, kUpChar = 30, kDownChar = 31;

struct Player {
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
    return {player.x, player.y, player.direction};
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

// The stage's requirement first, then its events; the events reach the
// view's queue before the call returns and the game takes them in the
// following ticks.
void act(VerifyHost& host, uint32_t stage, uint32_t c, const Player& player) {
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
            require(c == kLeftChar,
                    QStringLiteral("Seta esquerda bloqueada após repetição: caractere %1, fila %2")
                        .arg(c, 0, 16)
                        .arg(queued));
            for (uint32_t i = 0; i < kRepeatBurst; ++i) repeat(host, kLeft);
            down(host, kRight);
            break;
        case 5:
            require(
                c == kRightChar,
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
            require(c == kDownChar, QStringLiteral("Seta para baixo não chegou ao código original"));
            require(player.y > *state.keyboardY + kLeastMove,
                    QStringLiteral("O jogador não se deslocou para baixo"));
            *state.keyboardY = player.y;
            repeat(host, kDown);
            down(host, kUp);
            break;
        case 7:
            require(c == kUpChar, QStringLiteral("Seta para cima não chegou ao código original"));
            require(player.y < *state.keyboardY - kLeastMove,
                    QStringLiteral("O jogador não inverteu o movimento para cima"));
            down(host, kLeft);
            break;
        case 8:
            require(c == kLeftChar, QStringLiteral("Seta esquerda deixou de responder"));
            down(host, kRight);
            break;
        default:
            require(c == kRightChar, QStringLiteral("Seta direita deixou de responder"));
            write_report(host);
            break;
    }
}

// When each stage acts: after this much elapsed time.
constexpr uint64_t kStageUS[] = {200000,  1500000, 2000000, 2200000, 2800000,
                                 3400000, 4000000, 4600000, 5200000, 5800000};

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
    if (stage >= std::size(kStageUS) || elapsedUS <= kStageUS[stage]) return;
    act(host, stage, c, player);
    ++stage;
}
