// The keyboard check over a fake host: its script of window keys, each
// stage's requirement and its wait for it, the samples; and stages 3 to 5 replayed on the real
// view's queue.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/host/probe_test_input.h"
#include "app/view/probe_view.h"
#include "guest/game/game_globals.h"
#include "tests/verify/fake_verify_host.h"
#include "verify/verify_keyboard.h"

namespace {

// Address the test gives the player's record. The fixture stores it in the actors global, and the
// record holds x at +8, y at +10 and direction at +44, each as 16 bits.
constexpr uint32_t kPlayer = 0x10100000;
// The longest a stage waits for its requirement. A call 1 µs before this still waits, and a call
// at exactly this time fails, as EachStageFailsOnItsOwnRequirement checks.
constexpr uint64_t kWaitLimitUS = 20000000;

// What each stage needs when it acts, and the keys it then sends
// (code, repeat, up), the click of stage 0 aside.
struct StageRow {
    // A stage acts only on a call strictly after this time. run_stage shows that a call at exactly
    // this time leaves the stage unchanged.
    uint64_t actsAfterUS;
    // Value put in host.decodedKey before the stage acts. From stage 4 on, a stage fails or waits
    // unless the character matches.
    uint32_t decoded;
    // Player y the stage sees. Stages 6 and 7 compare it with the y remembered by the stage before
    // them.
    int16_t y;
    std::vector<std::tuple<uint8_t, bool, bool>> keys;
};

const std::vector<StageRow>& stage_rows() {
    static const std::vector<StageRow> rows = [] {
        // Stage 4's burst is 100 auto-repeats of key 123 and then a fresh press of 124. The
        // report's repeat_burst value of 100 counts these repeats.
        std::vector<std::tuple<uint8_t, bool, bool>> burst(100, {123, true, false});
        burst.emplace_back(124, false, false);
        // Rows are indexed by stage. For example, row 5 needs character 29 and y -20, then sends a
        // repeat of 124, a release of 124 and a press of 125. Row 9 sends nothing and ends the
        // check.
        return std::vector<StageRow>{
            {200000, 0, 0, {}},
            {1500000, 0, 0, {{36, false, false}}},
            {2000000, 0, 0, {{124, false, false}}},
            {2200000, 0, 0, {{124, true, false}, {123, false, false}}},
            {2800000, 28, 0, burst},
            {3400000, 29, -20, {{124, true, false}, {124, false, true}, {125, false, false}}},
            {4000000, 31, -11, {{125, true, false}, {126, false, false}}},
            {4600000, 30, -20, {{123, false, false}}},
            {5200000, 28, 0, {{124, false, false}}},
            {5800000, 29, 0, {}},
        };
    }();
    return rows;
}

struct KeyboardFixture {
    // By default the verify and keyboard checks are on, and the player is linked through the
    // actors global and placed at (100, 0) with direction 2.
    KeyboardFixture() {
        host.modeFlags = {.verify = true, .keyboardCheck = true};
        host.memory.write32(game_globals::actors.address, kPlayer);
        place(100, 0, 2);
    }
    void place(int16_t x, int16_t y, int16_t direction) {
        host.memory.write16(kPlayer + 8, uint16_t(x));
        host.memory.write16(kPlayer + 10, uint16_t(y));
        host.memory.write16(kPlayer + 44, uint16_t(direction));
    }
    // Runs stage `stage` with its row's character and y: at its time (nothing
    // happens) and just after it.
    std::string run_stage(uint32_t stage) {
        const StageRow& row = stage_rows()[stage];
        host.decodedKey = row.decoded;
        place(100, row.y, 2);
        // failure_of returns the message the block failed with, or an empty string when it ran
        // without a failure.
        return failure_of([&] {
            // At exactly the row's time the stage must not act yet, so host.stage still equals the
            // index. The call 1 µs later makes it act.
            verify_keyboard(host, row.actsAfterUS);
            EXPECT_EQ(host.stage, stage);
            verify_keyboard(host, row.actsAfterUS + 1);
        });
    }
    FakeVerifyHost host;
};

TEST(Keyboard, TheScriptSendsItsKeysThroughTheWindowAndReports) {
    KeyboardFixture check;
    for (uint32_t stage = 0; stage < stage_rows().size(); ++stage) {
        // Cleared before each stage, so inputs holds only what this stage sent.
        check.host.inputs.clear();
        ASSERT_EQ(check.run_stage(stage), "") << stage;
        EXPECT_EQ(check.host.stage, stage + 1);
        const auto& keys = stage_rows()[stage].keys;
        // Stage 0 sends no key, only one mouse click through the window route at (320, 215).
        if (stage == 0) {
            ASSERT_EQ(check.host.inputs.size(), 1u);
            EXPECT_TRUE(check.host.inputs[0].mouse);
            EXPECT_EQ(check.host.inputs[0].route, SentInput::kWindow);
            EXPECT_EQ(check.host.inputs[0].point, QPointF(320, 215));
            continue;
        }
        // Keys go out in row order, each through the window route, with the text that
        // test_key_text gives for its code.
        ASSERT_EQ(check.host.inputs.size(), keys.size()) << stage;
        for (size_t i = 0; i < keys.size(); ++i) {
            const SentInput& sent = check.host.inputs[i];
            EXPECT_EQ(sent.route, SentInput::kWindow);
            EXPECT_EQ(std::tuple(sent.keyCode, sent.repeat, sent.up), keys[i]) << stage << " key " << i;
            EXPECT_EQ(sent.text, test_key_text(sent.keyCode));
        }
    }
    // After stage 9 the check terminates once and writes keyboard-verified.json with four fields.
    // The report's samples equal the samples collected on the host.
    EXPECT_EQ(check.host.terminations, 1);
    const QJsonObject report = check.host.report("keyboard-verified.json");
    EXPECT_EQ(report.size(), 4);
    EXPECT_EQ(report["repeat_burst"].toInt(), 100);
    EXPECT_EQ(report["player_moved_down_and_up"], QJsonValue(true));
    EXPECT_EQ(report["samples"].toArray(), check.host.keyboardSamples);
    EXPECT_FALSE(check.host.keyboardSamples.isEmpty());
}

TEST(Keyboard, EachStageFailsOnItsOwnRequirement) {
    struct Row {
        uint32_t stage;
        uint32_t decoded;
        int16_t y;  // y when the stage acts; the stage before remembered its row's y
        const char* failure;
    };
    // Each row breaks only its own stage's character or y. The host's queued count of 7 and
    // pending count of 1 appear in the messages as "fila 7" and "pendente 1", and character 29
    // appears in hex as 1d.
    const Row rows[] = {
        {4, 29, 0, "Seta esquerda bloqueada após repetição: caractere 1d, fila 7"},
        {5, 28, -20, "Seta direita perdida após 100 repetições: caractere 1c, fila 7, pendente 1"},
        {6, 30, 0, "Seta para baixo não chegou ao código original"},
        {6, 31, -12, "O jogador não se deslocou para baixo"},  // -12 is not below -20 + 8
        {7, 31, -20, "Seta para cima não chegou ao código original"},
        {7, 30, -19, "O jogador não inverteu o movimento para cima"},  // -19 is not above -11 - 8
        {8, 29, 0, "Seta esquerda deixou de responder"},
        {9, 28, 0, "Seta direita deixou de responder"},
    };
    for (const Row& row : rows) {
        KeyboardFixture check;
        check.host.queued = 7;
        check.host.pending = 1;
        // The stages before the tested one run on their passing rows, so the tested stage
        // remembers its predecessor's y.
        for (uint32_t stage = 0; stage < row.stage; ++stage) ASSERT_EQ(check.run_stage(stage), "");
        check.host.inputs.clear();
        check.host.decodedKey = row.decoded;
        check.place(100, row.y, 2);
        // The stage waits for its state up to the limit, then fails on it.
        for (uint64_t t : {stage_rows()[row.stage].actsAfterUS + 1, kWaitLimitUS - 1})
            EXPECT_EQ(failure_of([&] { verify_keyboard(check.host, t); }), "") << row.stage << " at " << t;
        EXPECT_EQ(check.host.stage, row.stage);
        // At exactly kWaitLimitUS the wait ends and the stage fails with the row's message.
        EXPECT_EQ(failure_of([&] { verify_keyboard(check.host, kWaitLimitUS); }), row.failure) << row.stage;
        // Nothing was sent and no report was written, so the requirement is checked before the
        // stage sends its events.
        EXPECT_TRUE(check.host.inputs.empty()) << "the requirement comes before the events";
        EXPECT_TRUE(check.host.reports.empty());
    }
}

// A loaded machine runs the game's frames late: a stage whose arrow or move
// has not come yet waits for it, then acts as in its row.
TEST(Keyboard, AStageWaitsForTheStateItRequires) {
    struct Row {
        const char* label;
        uint32_t stage;
        bool player;  // the game made its actors
        uint32_t decoded;
        int16_t y;
    };
    const Row rows[] = {
        {"the first arrow before the game made its player", 2, false, 0, 0},
        {"the left arrow not taken yet after the right repeat", 4, true, 29, 0},
        {"the right arrow not taken yet after the burst", 5, true, 28, -20},
        {"the player not turned down yet", 6, true, 31, -20},
        {"the up arrow not taken yet", 7, true, 31, -20},
        {"the player not turned up yet", 7, true, 30, -11},
    };
    for (const Row& row : rows) {
        KeyboardFixture check;
        for (uint32_t stage = 0; stage < row.stage; ++stage) ASSERT_EQ(check.run_stage(stage), "");
        check.host.inputs.clear();
        check.host.decodedKey = row.decoded;
        check.place(100, row.y, 2);
        // A zero actors pointer means no player. Stage 2 then waits instead of failing;
        // AnUnreadablePlayerFails covers the failing case.
        if (!row.player) check.host.memory.write32(game_globals::actors.address, 0);
        // Calls after the stage's time, and as late as 9 s, send nothing and leave the stage where
        // it was.
        for (uint64_t t : {stage_rows()[row.stage].actsAfterUS + 1, uint64_t(9000000)})
            EXPECT_EQ(failure_of([&] { verify_keyboard(check.host, t); }), "") << row.label;
        EXPECT_TRUE(check.host.inputs.empty()) << row.label;
        EXPECT_EQ(check.host.stage, row.stage) << row.label;

        // Now the required state arrives: the player is linked again and the stage's own character
        // and y are set. The call at 9.1 s makes the stage act and send exactly its row's keys.
        const StageRow& reached = stage_rows()[row.stage];
        check.host.memory.write32(game_globals::actors.address, kPlayer);
        check.host.decodedKey = reached.decoded;
        check.place(100, reached.y, 2);
        EXPECT_EQ(failure_of([&] { verify_keyboard(check.host, 9100000); }), "") << row.label;
        EXPECT_EQ(check.host.stage, row.stage + 1) << row.label;
        std::vector<std::tuple<uint8_t, bool, bool>> sent;
        for (const SentInput& input : check.host.inputs)
            sent.emplace_back(input.keyCode, input.repeat, input.up);
        EXPECT_EQ(sent, reached.keys) << row.label;
    }
}

TEST(Keyboard, SamplesAreAtLeast100msApartAndZeroWithoutAPlayer) {
    KeyboardFixture check;
    // A zero actors pointer still yields samples, with x, y and direction all 0.
    check.host.memory.write32(game_globals::actors.address, 0);
    check.host.decodedKey = 30;
    check.host.queued = 3;
    // A sample is taken only once more than 100 ms have passed since the last, counting from 0. So
    // 100000 µs is not enough, and 100001 µs is.
    for (uint64_t t : {50000u, 100000u}) verify_keyboard(check.host, t);
    EXPECT_TRUE(check.host.keyboardSamples.isEmpty()) << "the first sample comes after 100 ms";
    verify_keyboard(check.host, 100001);
    ASSERT_EQ(check.host.keyboardSamples.size(), 1);
    const QJsonObject first = check.host.keyboardSamples[0].toObject();
    EXPECT_EQ(
        first,
        (QJsonObject{
            {"us", 100001}, {"x", 0}, {"y", 0}, {"direction", 0}, {"last_character", 30}, {"queued", 3}}));

    check.host.memory.write32(game_globals::actors.address, kPlayer);
    check.place(-5, 300, 4);
    // Counting from the sample at 100001, the calls at 150000 and 200001 are too close. The call
    // at 200002 is 100001 µs later and is sampled. Likewise 300002 is skipped, 300003 is taken,
    // and 450000 is taken 146997 µs later.
    for (uint64_t t : {150000u, 200001u, 200002u, 300002u, 300003u, 450000u}) verify_keyboard(check.host, t);
    std::vector<qint64> times;
    for (const QJsonValue& sample : check.host.keyboardSamples) times.push_back(sample["us"].toInteger());
    EXPECT_EQ(times, (std::vector<qint64>{100001, 200002, 300003, 450000}));
    const QJsonObject last = check.host.keyboardSamples.last().toObject();
    // place writes -5 as the 16-bit value 0xFFFB, and the sample reads it back as signed, giving
    // -5.
    EXPECT_EQ(last["x"].toInt(), -5);
    EXPECT_EQ(last["y"].toInt(), 300);
    EXPECT_EQ(last["direction"].toInt(), 4);
}

TEST(Keyboard, AnUnreadablePlayerFails) {
    KeyboardFixture check;
    // An actors pointer outside guest memory makes the player unreadable. The check then fails at
    // once instead of waiting.
    check.host.memory.write32(game_globals::actors.address, 0x0F000000);  // below guest memory
    EXPECT_EQ(failure_of([&] { verify_keyboard(check.host, 1); }), "Estado do jogador indisponível");
}

// The fake host's window route delivered to a real view.
class ViewKeyboardHost : public FakeVerifyHost {
  public:
    ViewKeyboardHost() { view.resize(640, 480); }
    // Window keys reach a real ProbeView through send_window_key, and queuedEvents gives that
    // view's queue length. So the check's queue figures come from the real view.
    void sendWindowKey(uint8_t code, const QString& text, bool repeat, bool up) override {
        send_window_key(view, code, text, repeat, up);
    }
    uint32_t queuedEvents() const override { return uint32_t(view.events.size()); }
    ProbeView view;
};

TEST(Keyboard, OnTheRealViewEachNewKeyLeavesNoRepeatQueued) {
    ViewKeyboardHost host;
    host.modeFlags = {.verify = true, .keyboardCheck = true};
    // The test starts directly at stage 3 without running stages 0 to 2. Only stages 3 to 5 are
    // replayed.
    host.stage = 3;
    auto queued_kinds = [&] {
        std::vector<std::pair<uint16_t, uint8_t>> kinds;  // (what, key code)
        for (const ClassicRecord& record : host.view.events) {
            const classic_event::Fields fields = classic_event::unpack(record.data());
            // The key code is taken from bits 8 to 15 of the event message.
            kinds.emplace_back(fields.what, uint8_t(fields.message >> 8));
        }
        return kinds;
    };
    // After stage 3 sends the right-arrow repeat and then the left press, only the left key-down
    // is left in the queue.
    verify_keyboard(host, 2200001);  // right repeat; left down
    EXPECT_EQ(queued_kinds(), (std::vector<std::pair<uint16_t, uint8_t>>{{classic_event::kKeyDown, 123}}));

    host.decodedKey = 28;
    verify_keyboard(host, 2800001);  // 100 left repeats; right down
    auto kinds = queued_kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), std::make_pair(uint16_t(classic_event::kKeyDown), uint8_t(124)));
    // None of the 100 left-arrow repeats stays queued as an auto-key event once the right arrow is
    // pressed, and the right key-down is last in the queue.
    for (const auto& [what, code] : kinds) EXPECT_NE(what, classic_event::kAutoKey);

    host.decodedKey = 29;
    verify_keyboard(host, 3400001);  // right repeat; right release; down down
    EXPECT_EQ(queued_kinds().back(), std::make_pair(uint16_t(classic_event::kKeyDown), uint8_t(125)));
    for (const auto& [what, code] : queued_kinds()) EXPECT_NE(what, classic_event::kAutoKey);
    // Stage 5 acted with character 29 set, which moves the check on to stage 6.
    EXPECT_EQ(host.stage, 6u);
}

}  // namespace
