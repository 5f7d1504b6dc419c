// The plain input check: its script against elapsed time and its verdict.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "tests/verify/fake_verify_host.h"
#include "verify/verify_plain_input.h"

namespace {

// These counters meet every requirement exactly at its threshold, so each row of the verdict table
// below changes one value and shows the limit. The limits are: callbacks at least 300, input
// events at least 6, all four direction bits set, at least 300 audio blocks, and more than 28
// audio seconds.
VerifyCounters passing_counters() {
    VerifyCounters counters;
    counters.callbacks = 300;
    counters.events = 500;
    counters.inputEvents = 6;
    // The failure message prints this mask in hex, so 15 appears as "f". The row that sets it to 7
    // fails.
    counters.directionMask = 15;
    counters.audioBlocks = 300;
    // Audio seconds must be strictly above 28: the row with exactly 28.0 fails with the audio
    // message.
    counters.audioSeconds = 28.001;
    // Index 8 is 0 and index 9 is 1 here. The table shows that one of the two must be nonzero.
    // Clearing 9 fails even at 30 seconds, while moving the 1 from 9 to 8 passes.
    counters.effectRequests = {1, 2, 3, 4, 5, 6, 7, 0, 0, 1, 0, 12};
    return counters;
}

// Paints `count` pixels of the maze area in a colour that differs from black
// only in red (so the alpha-only changes painted around them must not count).
void change_pixels(QImage& image, int count) {
    // Pixel i goes to column 40 + i % 560, row 30 + i / 560. So 41 pixels cover columns 40 to 80
    // of row 30, and 500 pixels stay within row 30.
    for (int i = 0; i < count; ++i) image.setPixelColor(40 + i % 560, 30 + i / 560, QColor(9, 0, 0));
    image.setPixelColor(300, 200, QColor(0, 0, 0, 10));  // alpha only
    image.setPixelColor(20, 200, Qt::white);             // outside the columns compared
    image.setPixelColor(300, 460, Qt::white);            // outside the rows compared
}

// Runs the check through the snapshot at 5 s with `changed` pixels changed afterwards.
std::string verdict(FakeVerifyHost& host, int changed, uint64_t at = 30000001) {
    // Stage 55 is where the whole script ends (see the script test), so these calls start past its
    // last event.
    host.stage = 55;
    // The first call after 5 s takes the snapshot. Only pixels changed after it are counted by the
    // later call at `at`.
    verify_plain_input(host, 5000001);
    change_pixels(host.bitmap, changed);
    // failure_of yields the failure message, or an empty string when the check passes.
    return failure_of([&] { verify_plain_input(host, at); });
}

// The click is due strictly after 200000 µs. At exactly 200 ms nothing is posted. At 200001 one
// queued mouse event goes to (320, 215) and the stage becomes 1.
TEST(PlainInputScript, TheClickGoesOnlyAfter200ms) {
    FakeVerifyHost host;
    verify_plain_input(host, 200000);
    EXPECT_TRUE(host.inputs.empty());
    verify_plain_input(host, 200001);
    ASSERT_EQ(host.inputs.size(), 1u);
    EXPECT_EQ(host.inputs[0].route, SentInput::kQueue);
    EXPECT_TRUE(host.inputs[0].mouse);
    EXPECT_EQ(host.inputs[0].point, QPointF(320, 215));
    EXPECT_EQ(host.stage, 1u);
}

// Ticks every 100 ms up to 30 s make 301 calls but post only 55 events. These are the click,
// Return, one right arrow, then 52 arrows cycling through key codes 126, 123, 125, 124, which is
// 13 full cycles. Each event raises the stage by one, so calls with nothing due post nothing.
TEST(PlainInputScript, TheWholeScriptPostsOneEventPerCallInOrder) {
    FakeVerifyHost host;
    for (uint64_t t = 0; t <= 30000000; t += 100000) verify_plain_input(host, t);
    ASSERT_EQ(host.inputs.size(), 55u);
    EXPECT_EQ(host.inputs[1].keyCode, 36);
    EXPECT_EQ(host.inputs[1].text, QStringLiteral("\r"));
    EXPECT_EQ(host.inputs[2].keyCode, 124);
    EXPECT_EQ(host.inputs[2].text, QString(QChar(0xF703)));
    const uint8_t cycle[4] = {126, 123, 125, 124};
    const char16_t characters[4] = {0xF700, 0xF702, 0xF701, 0xF703};
    for (size_t i = 3; i < 55; ++i) {
        EXPECT_EQ(host.inputs[i].route, SentInput::kQueue);
        EXPECT_EQ(host.inputs[i].keyCode, cycle[(i - 3) % 4]) << i;
        EXPECT_EQ(host.inputs[i].text, QString(QChar(characters[(i - 3) % 4]))) << i;
    }
    EXPECT_EQ(host.stage, 55u);
    EXPECT_EQ(host.terminations, 0) << "the verdict waits for the first call after 30 s";
}

// Stage 3 at 10 s is long overdue. Three calls still post one arrow each, in cycle order, and stop
// at stage 6 instead of posting every missed arrow at once.
TEST(PlainInputScript, LateTicksDoNotCatchUp) {
    FakeVerifyHost host;
    host.stage = 3;  // the first arrow of the cycle is due after 2.5 s
    verify_plain_input(host, 10000000);
    verify_plain_input(host, 10000001);
    verify_plain_input(host, 10000002);
    ASSERT_EQ(host.inputs.size(), 3u);
    EXPECT_EQ(host.inputs[0].keyCode, 126);
    EXPECT_EQ(host.inputs[1].keyCode, 123);
    EXPECT_EQ(host.inputs[2].keyCode, 125);
    EXPECT_EQ(host.stage, 6u);
}

// One row sets one requirement below its threshold. `change` edits the passing counters, and
// `changedPixels` is painted after the snapshot.
struct VerdictRow {
    const char* label;
    void (*change)(VerifyCounters&);
    int changedPixels;
    const char* failure;  // empty: passes
};

// The first message lists callbacks, input events, the hex direction mask, audio blocks and
// changed pixels. The second covers audio seconds and the twelve effect counts. The "40 pixels"
// row shows the pixel limit is at least 41.
const VerdictRow kVerdicts[] = {
    {"at every threshold", [](VerifyCounters&) {}, 41, ""},
    {"299 callbacks", [](VerifyCounters& c) { c.callbacks = 299; }, 41,
     "Verificação: callbacks 299, entradas 6, direções f, áudio 300, pixels 41"},
    {"5 input events", [](VerifyCounters& c) { c.inputEvents = 5; }, 41,
     "Verificação: callbacks 300, entradas 5, direções f, áudio 300, pixels 41"},
    {"no down arrow", [](VerifyCounters& c) { c.directionMask = 7; }, 41,
     "Verificação: callbacks 300, entradas 6, direções 7, áudio 300, pixels 41"},
    {"299 blocks", [](VerifyCounters& c) { c.audioBlocks = 299; }, 41,
     "Verificação: callbacks 300, entradas 6, direções f, áudio 299, pixels 41"},
    {"40 pixels", [](VerifyCounters&) {}, 40,
     "Verificação: callbacks 300, entradas 6, direções f, áudio 300, pixels 40"},
    {"28.0 seconds", [](VerifyCounters& c) { c.audioSeconds = 28.0; }, 41,
     "Áudio descontínuo ou sem efeitos: 28.000 segundos, efeitos [1, 2, 3, 4, 5, 6, 7, 0, 0, 1, 0, 12]"},
    {"effects 8 and 9 both 0",
     [](VerifyCounters& c) {
         // Index 8 is already 0, so this leaves both 8 and 9 at 0. Raising the seconds to 30 makes
         // the effects the only failing part.
         c.effectRequests[9] = 0;
         c.audioSeconds = 30;
     },
     41, "Áudio descontínuo ou sem efeitos: 30.000 segundos, efeitos [1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 12]"},
    {"effect 8 alone",
     [](VerifyCounters& c) {
         c.effectRequests[8] = 1;
         c.effectRequests[9] = 0;
     },
     41, ""},
};

// Each row uses a fresh host. A passing row terminates once, writes interactive-verified.json and
// captures interactive-window.png. A failing row does none of these.
TEST(PlainInputVerdict, EachRequirementAtItsThreshold) {
    for (const VerdictRow& row : kVerdicts) {
        FakeVerifyHost host;
        host.counterValues = passing_counters();
        row.change(host.counterValues);
        EXPECT_EQ(verdict(host, row.changedPixels), row.failure) << row.label;
        // The table marks a passing row with an empty failure string.
        const bool passes = row.failure[0] == 0;
        EXPECT_EQ(host.terminations, passes ? 1 : 0) << row.label;
        EXPECT_EQ(host.reports.count("interactive-verified.json"), passes ? 1u : 0u) << row.label;
        EXPECT_EQ(host.captures,
                  passes ? std::vector<std::string>{"interactive-window.png"} : std::vector<std::string>{})
            << row.label;
    }
}

// With the window hidden, the run fails with its own message even though 100 pixels changed, and
// nothing is saved.
TEST(PlainInputVerdict, AnInvisibleWindowFails) {
    FakeVerifyHost host;
    host.counterValues = passing_counters();
    host.visible = false;
    EXPECT_EQ(verdict(host, 100), "A janela não está visível");
    EXPECT_EQ(host.saves, 0);
}

// No call came before 30 s, so this first call takes the snapshot and compares against it at once.
// The 500 pixels painted before it count as 0. The frame holds 640 × 480 pixels at 4 bytes each,
// 1228800 bytes.
TEST(PlainInputVerdict, AFirstCallAfter30sTakesTheSnapshotThenFindsNoChange) {
    FakeVerifyHost host;
    host.counterValues = passing_counters();
    change_pixels(host.bitmap, 500);
    EXPECT_EQ(failure_of([&] { verify_plain_input(host, 31000000); }),
              "Verificação: callbacks 300, entradas 6, direções f, áudio 300, pixels 0");
    EXPECT_EQ(host.frame.size(), 640 * 480 * 4);
    ASSERT_EQ(host.inputs.size(), 1u) << "the script still posts its one event of the call";
}

// The report has twelve members: eight numbers, audio_seconds, two booleans and the effect array.
// pc comes from host.run.pc, elapsed_us is the call time 30500000, and window_key follows
// host.key.
TEST(PlainInputVerdict, TheReportHasItsTwelveMembersWithTheirTypes) {
    FakeVerifyHost host;
    host.counterValues = passing_counters();
    host.run.pc = 0x10028A98;
    host.key = false;
    ASSERT_EQ(verdict(host, 41, 30500000), "");
    EXPECT_EQ(host.saves, 1);
    const QJsonObject report = host.report("interactive-verified.json");
    EXPECT_EQ(report.size(), 12);
    const std::pair<const char*, double> numbers[] = {
        {"callbacks", 300},       {"events", 500},    {"input_events", 6},   {"direction_mask", 15},
        {"elapsed_us", 30500000}, {"pc", 0x10028A98}, {"audio_blocks", 300}, {"maze_pixels_changed", 41}};
    for (const auto& [name, value] : numbers) {
        EXPECT_TRUE(report[name].isDouble()) << name;
        EXPECT_EQ(report[name].toDouble(), value) << name;
    }
    EXPECT_DOUBLE_EQ(report["audio_seconds"].toDouble(), 28.001);
    EXPECT_EQ(report["window_visible"], QJsonValue(true));
    EXPECT_EQ(report["window_key"], QJsonValue(false));
    const QJsonArray effects = report["effect_requests"].toArray();
    ASSERT_EQ(effects.size(), 12);
    EXPECT_EQ(effects[0].toInt(), 1);
    EXPECT_EQ(effects[11].toInt(), 12);
    EXPECT_TRUE(host.reports.at("interactive-verified.json").contains("\n    \"")) << "pretty-printed";
}

}  // namespace
