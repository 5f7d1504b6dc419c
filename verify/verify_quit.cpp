/*
 * Quits through the title menu's Quit item after planting a high-score entry in guest memory. In
 * the after-play mode, verify_quit first walks kPlaySteps, one step per call once its time has
 * passed. The step at kInPlayStage also needs the gameplay screen. Back on the title menu after
 * 3.5 s, it plants the entry and clicks the Quit point. In the plain mode this happens after 0.2
 * s. The stage value in the host's state carries progress between calls.
 */
#include "verify/verify_quit.h"

#include <cstring>

#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"
#include "verify/verify_guest.h"
#include "verify/verify_session_report.h"

namespace {

constexpr uint32_t kPlantedScore = 23456;
constexpr char kPlantedName[] = "QUITTEST";  // eight bytes, no terminator written
constexpr uint32_t kQuitStage = 5;
constexpr uint32_t kPlayedStage = 4;
constexpr uint64_t kPlayLimitUS = 8000000;
constexpr uint64_t kQuitLimitUS = 4000000;
constexpr uint64_t kQuitAfterPlayUS = 3500000;
constexpr uint64_t kQuitAloneUS = 200000;

struct PlayStep {
    uint64_t afterUS;
    int keyCode;  // -1: the click that starts a game
};
// A short game: start it, go down, leave with Escape, confirm with Return.
constexpr PlayStep kPlaySteps[kPlayedStage] = {{200000, -1}, {1300000, 125}, {2000000, 53}, {2800000, 36}};
// The step that waits for the game to be in play: a start click the game
// missed must not let the run quit as if it had played.
constexpr uint32_t kInPlayStage = 1;

int16_t read_screen(VerifyHost& host) {
    uint32_t screen = 0;
    require(ppc_load16_signed(&host.guest(), game_globals::screen.address, &screen) == 0,
            QStringLiteral("Estado da tela indisponível"));
    return int16_t(screen);
}

// Besides finding the record, this checks that all kPreferencesRecordSize bytes lie inside guest
// memory. Comparing offsets instead of adding record + size avoids a wrap near the top of the
// address space.
uint32_t preferences_record(VerifyHost& host) {
    uint32_t record = 0;
    require(verify_preferences_record(host.guest(), &record), QStringLiteral("Preferências indisponíveis"));
    const GuestState& guest = host.guest();
    require(record >= guest.base && guest.size >= kPreferencesRecordSize &&
                record - guest.base <= guest.size - kPreferencesRecordSize,
            QStringLiteral("Preferências fora da memória"));
    return record;
}

void plant_entry(VerifyHost& host) {
    const uint32_t record = preferences_record(host);
    GuestState& guest = host.guest();
    uint8_t* name = guest_range(&guest, record + kHighScoresOffset, kHighScoreNameSize);
    require(name != nullptr, QStringLiteral("Preferências fora da memória"));
    // The name field is zeroed first, so any bytes past the eight letters stay zero.
    std::memset(name, 0, kHighScoreNameSize);
    // sizeof minus one copies the eight letters without the terminator.
    std::memcpy(name, kPlantedName, sizeof kPlantedName - 1);
    // The score follows the name field and is stored as a 32-bit value that need not be aligned.
    require(
        ppc_store32_unaligned(&guest, record + kHighScoresOffset + kHighScoreNameSize, kPlantedScore) == 0,
        QStringLiteral("Fixture de pontuação indisponível"));
}

}  // namespace

void verify_quit(VerifyHost& host, uint64_t elapsedUS) {
    uint32_t& stage = *host.state().stage;
    const bool afterPlay = host.flags().quitAfterPlay;
    // Only in the after-play mode, and only while steps 0..3 remain. Each call posts at most one
    // step.
    if (afterPlay && stage < kPlayedStage) {
        const PlayStep& step = kPlaySteps[stage];
        const bool inPlay = stage != kInPlayStage || read_screen(host) == game_screen::kGameplay;
        if (elapsedUS > step.afterUS && inPlay) {
            if (step.keyCode < 0)
                host.postTestClick(session_play::kStartGameItem);
            else
                verify_post_test_key(host, uint8_t(step.keyCode), false, false);
            ++stage;
        }
        // Past 8 s the first check names a start click that never reached play. The second check
        // then fails a game that never returned.
        require(elapsedUS < kPlayLimitUS || stage > kInPlayStage,
                QStringLiteral("O clique de início não abriu a partida de teste"));
        require(elapsedUS < kPlayLimitUS, QStringLiteral("A partida de teste não voltou ao menu"));
        return;
    }

    const int16_t screen = read_screen(host);
    // In the plain mode this is ready only from stage 0. In the after-play mode it needs all four
    // steps and 3.5 s.
    const bool ready = afterPlay ? stage == kPlayedStage && elapsedUS > kQuitAfterPlayUS
                                 : stage == 0 && elapsedUS > kQuitAloneUS;
    if (screen == game_screen::kTitleMenu && ready) {
        plant_entry(host);
        // Moving to stage 5 keeps the planting and the click from repeating on later ticks.
        host.postTestClick(QPointF(320, 405));
        stage = kQuitStage;
    }
    // The limit is 8 s after play and 4 s alone; a run still ticking then fails.
    require(elapsedUS < (afterPlay ? kPlayLimitUS : kQuitLimitUS),
            QStringLiteral("O botão Quit não concluiu o encerramento"));
}
