/*
 * Starts a game and checks that the running game holds the lives and extra-life scores from the
 * bundle's "MazzleGameParameters" entry. verify_game_parameters is called once per tick. After 0.2
 * s it clicks the start item, and from 1.2 s on it calls check_game. check_game waits for the
 * gameplay screen, parses the entry through game_parameters, and compares the lives, award step,
 * score and HUD text. It then feeds points through the game's own routine in check_awards. The
 * stage value in the host's state is the only thing carried between calls, and the whole run must
 * finish within 12 s.
 */
#include "verify/verify_parameters.h"

#include <QJsonValue>
#include <QString>
#include <cmath>

#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "hd/guest_readers.h"
#include "platform/mac_roman.h"
#include "verify/verify_report.h"
#include "verify/verify_session_report.h"

namespace {

// Past 12 s of elapsed time every call fails at its first line, whatever the stage.
constexpr uint64_t kLimitUS = 12000000;
constexpr uint64_t kClickUS = 200000;
constexpr uint64_t kCheckUS = 1200000;
constexpr uint32_t kStageCheck = 1;
constexpr uint32_t kStageDone = 2;

const QString kLivesKey = QStringLiteral("vidas_iniciais");
const QString kFirstAwardKey = QStringLiteral("pontos_primeira_vida_extra");
const QString kIntervalKey = QStringLiteral("pontos_entre_vidas_extras");

std::optional<uint32_t> u32_member(const QJsonObject& entry, const QString& key) {
    const QJsonValue value = entry.value(key);
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!(number >= 0 && number <= double(UINT32_MAX)) || std::floor(number) != number) return std::nullopt;
    return uint32_t(number);
}

// The int32_t cast makes a loaded word with its top bit set read as negative in the 64-bit result,
// not as a value above 2^31.
bool read_s16(const GuestState& guest, uint32_t address, int64_t* value) {
    uint32_t word = 0;
    if (ppc_load16_signed(&guest, address, &word) != 0) return false;
    *value = int32_t(word);
    return true;
}

// An unsigned 32-bit word always fits int64_t unchanged.
bool read_u32(const GuestState& guest, uint32_t address, int64_t* value) {
    uint32_t word = 0;
    if (ppc_load32(&guest, address, &word) != 0) return false;
    *value = word;
    return true;
}

// The display's lives text: a zero-terminated Mac Roman text in its field.
QString hud_lives(const GuestState& guest) {
    return hd_guest::guestString(&guest, game_globals::hudLives.address, game_globals::hudLives.size, false);
}

// The award test's steps: points added, extra lives expected afterwards.
struct AwardStep {
    uint32_t points;
    uint32_t extraLives;
};

void check_awards(VerifyHost& host, const GameParameters& p) {
    const AwardStep steps[] = {
        {p.firstAward - 1, 0}, {1, 1}, {p.secondAward - p.firstAward - 1, 1}, {1, 2}, {p.awardInterval, 3}};
    const GuestState& guest = host.guest();
    int64_t total = 0;
    for (uint32_t k = 0; k < std::size(steps); ++k) {
        host.runNativeRoutine(game_routines::addPointsRoutine, steps[k].points, 0);
        total += steps[k].points;
        int64_t lives = 0;
        int64_t score = 0;
        const bool livesRead = read_s16(guest, game_globals::lives.address, &lives);
        const bool scoreRead = read_u32(guest, game_globals::score.address, &score);
        // The score must equal the running sum, so each step also proves the routine added exactly
        // its points.
        require(livesRead && lives == int64_t(p.lives) + steps[k].extraLives && scoreRead && score == total,
                QStringLiteral("Vida extra incorreta na etapa %1: vidas %2, pontos %3")
                    .arg(k)
                    .arg(lives)
                    .arg(score));
    }
}

void check_game(VerifyHost& host) {
    const GuestState& guest = host.guest();
    int64_t screen = 0;
    require(read_s16(guest, game_globals::screen.address, &screen), QStringLiteral("Tela indisponível"));
    // Until the game reaches its gameplay screen this returns, and the next tick tries again.
    if (screen != game_screen::kGameplay) return;

    const QJsonObject entry = host.infoDictionaryValue(QStringLiteral("MazzleGameParameters")).toObject();
    const std::optional<GameParameters> parameters = game_parameters(entry);
    require(parameters.has_value(), QStringLiteral("Parâmetros do build indisponíveis"));
    const GameParameters& p = *parameters;

    int64_t lives = 0;
    int64_t firstAward = 0;
    int64_t score = 0;
    // At the start of play the lives must equal L, the next award step must be G, and the score
    // must be zero.
    require(read_s16(guest, game_globals::lives.address, &lives) && lives == p.lives &&
                read_u32(guest, game_globals::extraLifeStep.address, &firstAward) &&
                firstAward == p.firstAward && read_u32(guest, game_globals::score.address, &score) &&
                score == 0,
            QStringLiteral("Os parâmetros não chegaram ao estado da partida original"));

    const QString hud = hud_lives(guest);
    // Field width 2 with '0' fill: L = 5 must appear as "05", while 100 or more appears in full.
    require(hud.contains(QStringLiteral("%1").arg(p.lives, 2, 10, QLatin1Char('0'))),
            QStringLiteral("O HUD não mostrou as vidas configuradas"));
    host.captureNamed(QStringLiteral("parameters-initial-lives.png"));

    check_awards(host, p);
    int64_t interval = 0;
    // After the third award, the step variable must hold H, the interval for every later life.
    require(read_u32(guest, game_globals::extraLifeStep.address, &interval) && interval == p.awardInterval,
            QStringLiteral("O intervalo das próximas vidas não foi aplicado"));

    const QJsonObject report{{"parameters", entry},
                             {"initial_lives_in_hud", hud},
                             {"extra_lives_awarded", 3},
                             {"first_award_score", qint64(p.firstAward)},
                             {"second_award_score", qint64(p.secondAward)},
                             {"third_award_score", qint64(p.thirdAward())},
                             {"original_award_routine_verified", true}};
    // Only a report that was written marks the stage done; a failed write fails the check.
    require(write_json_report(host, QStringLiteral("parameters-verified.json"), report),
            QStringLiteral("Falha ao registrar os parâmetros"));
    *host.state().stage = kStageDone;
    host.terminate();
}

}  // namespace

std::optional<GameParameters> game_parameters(const QJsonObject& entry) {
    // Any extra or missing key rejects the entry.
    if (entry.size() != 3) return std::nullopt;
    const std::optional<uint32_t> lives = u32_member(entry, kLivesKey);
    const std::optional<uint32_t> first = u32_member(entry, kFirstAwardKey);
    const std::optional<uint32_t> interval = u32_member(entry, kIntervalKey);
    if (!lives || !first || !interval) return std::nullopt;
    const uint64_t second = *first < *interval ? uint64_t(*interval) : 2 * uint64_t(*interval);
    // G >= 1 keeps the step G - 1 from wrapping, I > G does the same for I - G - 1, and I + H must
    // fit 32 bits. For example, G = 20000 and H = 8000 give I = 16000, which is not above G, so
    // the entry is refused.
    if (*first < 1 || second <= *first || second + *interval > UINT32_MAX) return std::nullopt;
    return GameParameters{*lives, *first, *interval, uint32_t(second)};
}

void verify_game_parameters(VerifyHost& host, uint64_t elapsedUS) {
    require(elapsedUS < kLimitUS, QStringLiteral("A partida não iniciou para verificar os parâmetros"));
    uint32_t& stage = *host.state().stage;
    // The click is posted once, on the first tick after 0.2 s. The check stage then waits until
    // 1.2 s before looking at the game.
    if (stage == 0 && elapsedUS > kClickUS) {
        host.postTestClick(session_play::kStartGameItem);
        stage = kStageCheck;
    } else if (stage == kStageCheck && elapsedUS >= kCheckUS) {
        check_game(host);
    }
}
