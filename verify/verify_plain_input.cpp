/*
 * Drives a half-minute scripted session, then judges it. Each tick posts at most one scripted
 * event. These are a mouse-down on the start item after 0.2 s, Return after 1.5 s and Right after
 * 2 s. After that come up, left, down and right every 0.5 s until stage 55. After 5 s one copy of
 * the view's frame is kept. After 30 s that copy is compared with the current frame and the host
 * counters are checked. The run ends with a capture, a preferences save, the report and
 * termination.
 */
#include "verify/verify_plain_input.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <cstring>

#include "app/host/probe_host.h"
#include "verify/verify_report.h"
#include "verify/verify_session_report.h"

namespace {

constexpr uint64_t kClickUS = 200000;
constexpr uint64_t kReturnUS = 1500000;
constexpr uint64_t kFirstArrowUS = 2000000;
constexpr uint64_t kArrowIntervalUS = 500000;
constexpr uint32_t kFirstCycleStage = 3;
constexpr uint32_t kLastStage = 55;  // no event from here on
constexpr uint64_t kSnapshotUS = 5000000;
constexpr uint64_t kVerdictUS = 30000000;
constexpr int kFrameWidth = 640;
constexpr size_t kFrameBytes = 640 * 480 * 4;

struct Arrow {
    uint8_t keyCode;
    char16_t character;  // the function-key character a keyboard gives the arrow
};
// Key code 124 is used at stage 2 and again as the last slot of the cycle.
constexpr Arrow kRight{124, 0xF703};
// The cycle from stage 3 on: up, left, down, right.
constexpr Arrow kArrowCycle[4] = {{126, 0xF700}, {123, 0xF702}, {125, 0xF701}, kRight};

// Stage 3 is due after 2.5 s, stage 4 after 3 s, and stage 54, the last one posted, after 28 s.
uint64_t stage_time(uint32_t stage) {
    if (stage == 0) return kClickUS;
    if (stage == 1) return kReturnUS;
    if (stage == 2) return kFirstArrowUS;
    return (uint64_t(stage) + 2) * kArrowIntervalUS;
}

// One event per call: late ticks post the missing ones one by one, never together.
void script_step(VerifyHost& host, uint32_t& stage, uint64_t elapsedUS) {
    // From stage 55 on nothing is posted, and a stage is posted only once its time has passed.
    if (stage >= kLastStage || elapsedUS <= stage_time(stage)) return;
    if (stage == 0) {
        host.postQueuedMouseDown(session_play::kStartGameItem);
    } else if (stage == 1) {
        host.postQueuedKey(36, QStringLiteral("\r"));
    } else {
        // (stage - 3) % 4 walks the cycle: stage 3 is up, 6 is right, and 7 is up again.
        const Arrow arrow = stage == 2 ? kRight : kArrowCycle[(stage - kFirstCycleStage) % 4];
        host.postQueuedKey(arrow.keyCode, QString(QChar(arrow.character)));
    }
    ++stage;
}

}  // namespace

uint32_t verify_maze_pixels_changed(const uchar* before, const uchar* after) {
    uint32_t changed = 0;
    // The area is 420 rows by 560 columns, 235,200 pixels. Only the first three of each pixel's
    // four bytes are compared.
    for (int row = 30; row <= 449; ++row)
        for (int column = 40; column <= 599; ++column) {
            // Row 30, column 40 starts at byte (30 × 640 + 40) × 4 = 76960.
            const size_t at = (size_t(row) * kFrameWidth + column) * 4;
            if (std::memcmp(before + at, after + at, 3) != 0) ++changed;
        }
    return changed;
}

QString verify_effect_list(const VerifyCounters& counters) {
    QStringList counts;
    for (uint32_t count : counters.effectRequests) counts << QString::number(count);
    return QStringLiteral("[%1]").arg(counts.join(QStringLiteral(", ")));
}

void verify_plain_input(VerifyHost& host, uint64_t elapsedUS) {
    // The state is copied, but stage and frame are reached by dereference, so writes through them
    // outlast this call.
    const VerifyState state = host.state();
    script_step(host, *state.stage, elapsedUS);

    const QImage& bitmap = host.viewBitmap();
    // The frame is taken once, on the first tick after 5 s that finds the buffer empty and the
    // bitmap at its full 640 × 480 × 4 bytes.
    if (state.frame->isEmpty() && elapsedUS > kSnapshotUS && bitmap.sizeInBytes() == qsizetype(kFrameBytes))
        *state.frame = QByteArray(reinterpret_cast<const char*>(bitmap.constBits()), kFrameBytes);
    if (elapsedUS <= kVerdictUS) return;

    const VerifyCounters counters = host.counters();
    // The view's picture is always the full frame; anything else counts as unchanged.
    const bool comparable =
        state.frame->size() == qsizetype(kFrameBytes) && bitmap.sizeInBytes() == qsizetype(kFrameBytes);
    const uint32_t changed =
        comparable ? verify_maze_pixels_changed(reinterpret_cast<const uchar*>(state.frame->constData()),
                                                bitmap.constBits())
                   : 0;
    // A direction mask of 15 needs all four low bits set. More than 40 changed maze pixels counts
    // as a moving picture.
    require(counters.callbacks >= 300 && counters.inputEvents >= 6 && counters.directionMask == 15 &&
                counters.audioBlocks >= 300 && changed > 40,
            QStringLiteral("Verificação: callbacks %1, entradas %2, direções %3, áudio %4, pixels %5")
                .arg(counters.callbacks)
                .arg(counters.inputEvents)
                .arg(QString::number(counters.directionMask, 16))
                .arg(counters.audioBlocks)
                .arg(changed));
    // A game that was really played asks for effect 8 or 9 at least once.
    const uint32_t eating = counters.effectRequests[8] + counters.effectRequests[9];
    // Over 28 s of audio out of the 30 s run means the sound ran almost without gaps.
    require(counters.audioSeconds > 28.0 && eating != 0,
            QStringLiteral("Áudio descontínuo ou sem efeitos: %1 segundos, efeitos %2")
                .arg(counters.audioSeconds, 0, 'f', 3)
                .arg(verify_effect_list(counters)));
    require(host.windowVisible(), QStringLiteral("A janela não está visível"));

    host.captureNamed(QStringLiteral("interactive-window.png"));
    QJsonArray effects;
    for (uint32_t count : counters.effectRequests) effects.append(qint64(count));
    const QJsonObject report{{"callbacks", qint64(counters.callbacks)},
                             {"events", qint64(counters.events)},
                             {"input_events", qint64(counters.inputEvents)},
                             {"direction_mask", qint64(counters.directionMask)},
                             {"elapsed_us", qint64(elapsedUS)},
                             {"pc", qint64(host.control().pc)},
                             {"window_visible", host.windowVisible()},
                             {"window_key", host.windowIsKey()},
                             {"audio_blocks", qint64(counters.audioBlocks)},
                             {"audio_seconds", counters.audioSeconds},
                             {"effect_requests", effects},
                             {"maze_pixels_changed", qint64(changed)}};
    // Preferences are saved before the report is written and the run ends.
    host.savePreferences();
    write_json_report(host, QStringLiteral("interactive-verified.json"), report);
    host.terminate();
}
