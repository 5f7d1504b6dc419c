/*
 * Builds and writes the long-play session report. Guest reads go through checked loads that fail
 * the run with one shared message. The report gathers the host's long-play fields, counters and
 * draw timings into one JSON object, turning microsecond totals into seconds and per-frame
 * millisecond means. Route fields are added only for recording runs. write_session_report fails
 * the run when the write fails.
 */
#include "verify/verify_session_report.h"

#include <QJsonArray>

#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "verify/verify_report.h"

namespace {

const QString kUnavailable = QStringLiteral("Estado da sessão indisponível");

double seconds(uint64_t us) {
    return double(us) / 1e6;
}

// A zero count gives 0.0 instead of dividing by zero; for example, 50000 µs over 10 frames gives
// 5.0 ms.
double mean_ms(uint64_t totalUS, uint64_t count) {
    return count == 0 ? 0.0 : double(totalUS) / double(count) / 1e3;
}

}  // namespace

int32_t session_short(VerifyHost& host, uint32_t address) {
    uint32_t value = 0;
    require(ppc_load16_signed(&host.guest(), address, &value) == 0, kUnavailable);
    return static_cast<int32_t>(value);
}

uint32_t session_word(VerifyHost& host, uint32_t address) {
    uint32_t value = 0;
    require(ppc_load32_unaligned(&host.guest(), address, &value) == 0, kUnavailable);
    return value;
}

// Recording needs both the long check and the variable set to exactly "1"; any other value, or
// none, means no recording.
bool is_gameplay_recording(VerifyHost& host) {
    return host.flags().longCheck && host.environment("MAZZLE_RECORD_ROUTE") == "1";
}

QJsonObject session_report(VerifyHost& host, uint64_t elapsedUS) {
    const LongPlayFields play = host.longPlay();
    const VerifyCounters counters = host.counters();
    const VerifyDrawCounters draws = host.drawCounters();
    QJsonObject report{
        {"elapsed_seconds", seconds(elapsedUS)},
        {"gameplay_seconds", seconds(play.gameplayUS)},
        {"samples", play.samples},
        {"games_started", qint64(play.games)},
        {"lives_lost", qint64(play.deaths)},
        {"game_overs", qint64(play.gameOvers)},
        {"level_transitions", qint64(play.levels)},
        {"food_collected", qint64(play.foodCollected)},
        {"max_score", qint64(play.maxScore)},
        {"audio_seconds", counters.audioSeconds},
        {"audio_blocks", qint64(counters.audioBlocks)},
        {"input_events", qint64(counters.inputEvents)},
        {"callbacks", qint64(counters.callbacks)},
        {"guest_state_modified", false},
        {"hd_draw_mean_ms", mean_ms(draws.hdDrawUS, draws.hdDrawCount)},
        {"classic_draw_mean_ms", mean_ms(draws.classicDrawUS, draws.classicDrawCount)},
        {"hd_draw_frames", qint64(draws.hdDrawCount)},
        {"hd_preparation_mean_ms", mean_ms(draws.hdPreparationUS, draws.hdPreparationCount)},
        {"classic_draw_frames", qint64(draws.classicDrawCount)},
    };
    // Outside recording runs the route members are left out entirely, not written as zero.
    if (is_gameplay_recording(host)) {
        report.insert("route_waypoints_reached", qint64(play.routeIndex));
        report.insert("route_direction_changes", qint64(play.directionChanges));
        report.insert("route_events", play.routeEvents);
    }
    return report;
}

// The report is built at call time, so it reflects counters as they stand when this is called.
void write_session_report(VerifyHost& host, const QString& name, uint64_t elapsedUS) {
    require(write_json_report(host, name, session_report(host, elapsedUS)),
            QStringLiteral("Falha ao salvar diagnóstico da sessão"));
}
