// The native-panels check's helpers, its title-menu hover stages, its
// playing stages and its reading run, over the fake host.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QLabel>
#include <QWidget>

#include "guest/game/game_globals.h"
#include "tests/verify/native_panels_fixture.h"
#include "verify/verify_native_controls.h"

namespace {

namespace ns = native_stage;
namespace gg = game_globals;

// Checks the SHA-256 digests of "abc" and of empty input, so both the lowercase hex form and the
// zero-length case are covered.
TEST(NativePanelsHelpers, HashIsLowercaseSha256) {
    EXPECT_EQ(native_hash("abc").toStdString(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(native_hash({}).toStdString(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// native_control looks only at the panel's direct children by object name. A label under a nested
// group is not found, and of two direct children with the same name the first one created is
// returned. A null panel fails with the same message. native_control_as also fails when the
// control exists but is not of the asked type.
TEST(NativePanelsHelpers, ControlIsADirectChildByIdentifier) {
    QWidget panel;
    auto* group = new QWidget(&panel);
    auto* nested = new QLabel(group);
    nested->setObjectName(QStringLiteral("game-speed"));
    auto* first = new QCheckBox(&panel);
    first->setObjectName(QStringLiteral("game-volume"));
    auto* second = new QCheckBox(&panel);
    second->setObjectName(QStringLiteral("game-volume"));

    EXPECT_EQ(native_control(QStringLiteral("game-volume"), &panel), first);
    EXPECT_EQ(failure_of([&] { native_control(QStringLiteral("game-speed"), &panel); }),
              "Controle indisponível: game-speed");
    EXPECT_EQ(failure_of([&] { native_control(QStringLiteral("game-volume"), nullptr); }),
              "Controle indisponível: game-volume");
    // Found, but not a slider.
    EXPECT_EQ(failure_of([&] { native_control_as<QAbstractSlider>(QStringLiteral("game-volume"), &panel); }),
              "Controle indisponível: game-volume");
}

// The capture renders the widget into a PNG stored under the given report name. The picture keeps
// the widget's 120×80 size, and its centre shows the stylesheet's background colour.
TEST(NativePanelsHelpers, PanelCaptureIsAPngReport) {
    FakeVerifyHost host;
    QWidget panel;
    panel.resize(120, 80);
    panel.setStyleSheet(QStringLiteral("background: rgb(10, 200, 30)"));
    capture_native_panel(host, &panel, QStringLiteral("panel.png"));
    const QImage picture = QImage::fromData(host.reports.at("panel.png"), "PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(120, 80));
    EXPECT_EQ(picture.pixelColor(60, 40), QColor(10, 200, 30));
}

// ---- The hover stages ----

TEST(NativePanelsHover, LightsAndClearsThenOpensThePreferences) {
    // A full run up to the cancel stage. The pointer moves off to (10, 10), onto the Level Editor
    // item at (320, 330) and off again, with one capture while lit and one once cleared. The only
    // input sent is a click through the view at (320, 295), the item that opens the preferences
    // sheet.
    NativePanelsFixture f;
    EXPECT_EQ(f.run(10000, 3000000, ns::kCancel), "");
    EXPECT_EQ(f.host.stage, ns::kCancel);
    EXPECT_EQ(f.host.nativeInitialPreferences, f.record());
    EXPECT_EQ(f.host.moves, (std::vector<QPointF>{{10, 10}, {320, 330}, {10, 10}}));
    EXPECT_EQ(f.host.captures,
              (std::vector<std::string>{"level-editor-hover.png", "level-editor-hover-cleared.png"}));
    ASSERT_EQ(f.host.inputs.size(), 1u);
    EXPECT_EQ(f.host.inputs[0].route, SentInput::kView);
    EXPECT_EQ(f.host.inputs[0].point, QPointF(320, 295));
    // The snapshot is the whole picture before the hover.
    EXPECT_EQ(f.host.frame.size(), 640 * 480 * 4);
}

// Each stage moves on only strictly after its wait. Away comes after 0.2 s (200000 stays at start,
// 200001 moves). Lit comes 100 ms after that (300001 stays, 300002 moves). Cleared comes 150 ms
// after the lit stage began at 300002 (450002 stays, 450003 moves).
TEST(NativePanelsHover, StagesWaitForTheirTimes) {
    NativePanelsFixture f;
    verify_native_panels(f.host, 200000);
    EXPECT_EQ(f.host.stage, ns::kStart);
    verify_native_panels(f.host, 200001);
    EXPECT_EQ(f.host.stage, ns::kHoverAway);
    verify_native_panels(f.host, 300001);
    EXPECT_EQ(f.host.stage, ns::kHoverAway);
    verify_native_panels(f.host, 300002);
    EXPECT_EQ(f.host.stage, ns::kHoverLit);
    f.play(300002);
    verify_native_panels(f.host, 450002);
    EXPECT_EQ(f.host.stage, ns::kHoverLit);
    verify_native_panels(f.host, 450003);
    EXPECT_EQ(f.host.stage, ns::kHoverCleared);
}

struct RedRow {
    int redPixels;
    const char* failure;
};

TEST(NativePanelsHover, MoreThanTwentyRedPixelsAreNeeded) {
    // Twenty red pixels in the bar fail the hover and twenty-one pass, so the count must be above
    // 20.
    const RedRow rows[] = {{20, "O hover de Level Editor não ficou vermelho"}, {21, ""}};
    for (const RedRow& row : rows) {
        NativePanelsFixture f;
        f.redPixels = row.redPixels;
        EXPECT_EQ(f.run(10000, 20000000, ns::kHoverCleared), row.failure) << row.redPixels;
    }
}

// A loaded machine may draw the highlight late: the check waits for it up to
// its 20 s limit, not a fixed second.
TEST(NativePanelsHover, ALateHoverPassesAndAnUnlitOneFailsAtTheLimit) {
    // A highlight drawn after 0.7 s or after 5 s still reaches the cleared stage before 19.99 s.
    for (const uint64_t lightAfterUS : {700000u, 5000000u}) {
        NativePanelsFixture late;
        late.lightAfterUS = lightAfterUS;
        EXPECT_EQ(late.run(10000, 19990000, ns::kHoverCleared), "") << lightAfterUS;
        EXPECT_EQ(late.host.stage, ns::kHoverCleared) << lightAfterUS;
    }

    // A hover that never lights is not failed early: up to 19.99 s the script stays in the lit
    // stage with no error. Only the call at 20 s fails, reporting the menu index, item position,
    // enabled flag and pointer. No capture is taken, because the lit picture is never reached.
    NativePanelsFixture unlit;
    unlit.lightAfterUS = UINT64_MAX;
    EXPECT_EQ(unlit.run(10000, 19990000), "");
    EXPECT_EQ(unlit.host.stage, ns::kHoverLit);
    const std::string failure = unlit.run(20000000, 20000000);
    EXPECT_EQ(
        failure,
        "O hover não selecionou Level Editor (índice -1, posição 320/330, habilitado 1, mouse 320/330)");
    EXPECT_TRUE(unlit.host.captures.empty());
}

struct UnsettledRow {
    const char* label;
    NativePanelsFixture::Unsettled unsettled;
};

// The cleared hover is held to the picture of the settled title, taken once
// the game is on its title, has taken the move away, has nothing lit and a
// presented frame shows the bar of the frame before. A picture taken earlier
// (the title settles only after two seconds here) would never be matched.
TEST(NativePanelsHover, TheClearedPictureIsTheSettledTitle) {
    using U = NativePanelsFixture::Unsettled;
    const UnsettledRow rows[] = {
        {"still loading", U::kNotOnTitle},          {"move in the view's queue", U::kMoveQueued},
        {"move in the mailbox", U::kMoveInMailbox}, {"no frame presented", U::kNotPresented},
        {"bar still changing", U::kStillDrawing},   {"item still lit", U::kStillHovered},
    };
    // Byte offset of the bar's top-left pixel in the frame: (row × 640 + column) × 4. A bar whose
    // top-left were at column 10, row 300 would give (192000 + 10) × 4 = 768040.
    const qsizetype barPixel = (qsizetype(kLevelEditorBar.top()) * 640 + kLevelEditorBar.left()) * 4;
    for (const UnsettledRow& row : rows) {
        NativePanelsFixture f;
        f.unsettled = row.unsettled;
        f.settledUS = 2000000;
        EXPECT_EQ(f.run(10000, 20000000, ns::kCancel), "") << row.label;
        EXPECT_EQ(f.host.stage, ns::kCancel) << row.label;
        // That pixel must be the cleared grey at full alpha. The snapshot therefore comes from the
        // settled title, not from a frame taken before the 2 s settling time.
        EXPECT_EQ(f.host.frame.mid(barPixel, 4), QByteArray("\x5a\x5a\x5a\xff", 4)) << row.label;
    }

    // A title that never settles ends the script at the limit, in its stage.
    NativePanelsFixture never;
    // A title that stays unsettled forever does not fail on its own. The 20 s limit ends the run,
    // and the message reports the stage it was still waiting in, unpaused, with the pointer left
    // at 10/10.
    never.unsettled = U::kMoveQueued;
    never.settledUS = UINT64_MAX;
    EXPECT_EQ(
        never.run(10000, 20000000),
        "Os painéis nativos não concluíram a verificação (etapa 40, pausa 0, ponto 10/10, área 640/480)");
}

TEST(NativePanelsHover, UnreadableMenuFailsAtOnce) {
    NativePanelsFixture f;
    // Overwrites the main-menu global with 0x10, from which no hover state can be read. The check
    // must give its own message rather than run on to the time limit.
    f.host.memory.write32(gg::mainMenu.address, 0x00000010u);
    EXPECT_EQ(f.run(10000, 5000000), "Estado de hover indisponível");
}

// The bar is first cleared normally. Then one highlighted row is kept, and the check tolerates it
// up to 19.99 s, fails only at 20 s, and stays in the cleared stage meanwhile.
TEST(NativePanelsHover, AHighlightLeftBehindFailsAtTheLimit) {
    NativePanelsFixture f;
    ASSERT_EQ(f.run(10000, 5000000, ns::kHoverCleared), "");
    // A row of the bar stays red after the pointer left; waited for up to the limit.
    f.keepHighlightRow = true;
    const uint64_t leftUS = f.host.nativeTestUS;
    EXPECT_EQ(f.run(leftUS + 10000, 19990000), "");
    EXPECT_EQ(f.host.stage, ns::kHoverCleared);
    EXPECT_EQ(f.run(20000000, 20000000), "Level Editor manteve o destaque após a saída do mouse");
}

// The same leftover row, removed at 9 s, lets the check go on to the cancel stage with no failure.
TEST(NativePanelsHover, AHighlightThatClearsLatePasses) {
    NativePanelsFixture f;
    ASSERT_EQ(f.run(10000, 5000000, ns::kHoverCleared), "");
    f.keepHighlightRow = true;
    EXPECT_EQ(f.run(f.host.nativeTestUS + 10000, 9000000), "");
    f.keepHighlightRow = false;
    EXPECT_EQ(f.run(9010000, 9100000, ns::kCancel), "");
    EXPECT_EQ(f.host.stage, ns::kCancel);
}

// ---- Time limit ----

TEST(NativePanelsLimit, TwentySecondsEndTheScriptWhereItStands) {
    // At the limit the message reports the stage, the pause flag and the pointer. The pointer
    // (320.4, 329.6) is printed rounded as 320/330. One microsecond before 20 s nothing fails.
    NativePanelsFixture f;
    f.host.stage = ns::kEdit;
    f.host.paused = true;
    f.host.pointer = QPointF(320.4, 329.6);
    EXPECT_EQ(failure_of([&] { verify_native_panels(f.host, 19999999); }), "");
    EXPECT_EQ(
        failure_of([&] { verify_native_panels(f.host, 20000000); }),
        "Os painéis nativos não concluíram a verificação (etapa 5, pausa 1, ponto 320/330, área 640/480)");
}

// ---- The playing stages ----

struct PlayingFixture : NativePanelsFixture {
    // A game already on screen 2 and in play. Every one of the 300 board cells holds 46, except
    // the edited cell 21, which holds 0 (the painted cell, where a pill was 47). The counters
    // start at 11 timer callbacks, 2 movement and 3 collection effect requests, and 51 audio
    // blocks.
    PlayingFixture() {
        host.stage = ns::kPlaying;
        host.nativeTestTile = 21;
        host.nativeOriginalLevel = host.levels[0].second;
        host.memory.write16(gg::screen.address, 2);
        host.memory.write8(gg::inPlay.address, 1);
        for (uint32_t cell = 0; cell < 300; ++cell) host.memory.write8(gg::board.address + cell, 46);
        host.memory.write8(gg::board.address + 21, 0);
        host.counterValues.callbacks = 11;
        host.counterValues.effectRequests[8] = 2;
        host.counterValues.effectRequests[9] = 3;
        host.counterValues.audioBlocks = 51;
    }
};

// The down key is held back while the screen is not 2, while in-play is 0, and while the host is
// paused. The first call with all three met sends key code 125 through the window, as a press that
// is not a repeat. It then moves to the played stage and stamps the time. The baseline counts are
// 11, 2 + 3 = 5 and 51.
TEST(NativePanelsPlay, WaitsForPlayThenPressesDown) {
    PlayingFixture f;
    f.host.memory.write16(gg::screen.address, 1);
    verify_native_panels(f.host, 5000000);
    f.host.memory.write16(gg::screen.address, 2);
    f.host.memory.write8(gg::inPlay.address, 0);
    verify_native_panels(f.host, 5010000);
    f.host.paused = true;
    f.host.memory.write8(gg::inPlay.address, 1);
    verify_native_panels(f.host, 5020000);
    EXPECT_EQ(f.host.stage, ns::kPlaying);
    EXPECT_TRUE(f.host.inputs.empty());
    f.host.paused = false;
    verify_native_panels(f.host, 5030000);
    EXPECT_EQ(f.host.stage, ns::kPlayed);
    ASSERT_EQ(f.host.inputs.size(), 1u);
    EXPECT_EQ(f.host.inputs[0].route, SentInput::kWindow);
    EXPECT_EQ(f.host.inputs[0].keyCode, 125);
    EXPECT_FALSE(f.host.inputs[0].repeat);
    EXPECT_FALSE(f.host.inputs[0].up);
    EXPECT_EQ(f.host.nativeTestUS, 5030000u);
    // What the edited level runs is counted from here.
    EXPECT_EQ(f.host.nativeCountsAtPlay, (std::array<uint64_t, 3>{11, 5, 51}));
}

// Three separate failures. The edited cell still holds a pill (47). A byte of the built-in file
// has changed. The built-in file is one byte shorter. The last two give the same catalog message.
TEST(NativePanelsPlay, TheEditedCellAndTheOriginalFileAreChecked) {
    PlayingFixture cell;
    cell.host.memory.write8(gg::board.address + 21, 47);
    EXPECT_EQ(failure_of([&] { verify_native_panels(cell.host, 5000000); }),
              "O jogo não carregou a célula editada");

    PlayingFixture file;
    file.host.levels[0].second[60] = 9;
    EXPECT_EQ(failure_of([&] { verify_native_panels(file.host, 5000000); }),
              "O catálogo original foi alterado");

    PlayingFixture shorter;
    shorter.host.levels[0].second.chop(1);
    EXPECT_EQ(failure_of([&] { verify_native_panels(shorter.host, 5000000); }),
              "O catálogo original foi alterado");
}

struct PlayedRow {
    const char* label;
    uint32_t callbacks, movement, collection;
    uint64_t audioBlocks;
    const char* failure;
};

// The counts are what ran since the edited level started (the rows give the
// growth over the counts of that moment, which are well past every
// threshold): a short fall fails only at the check's limit.
TEST(NativePanelsPlay, TimerEffectsAndAudioMustHaveRun) {
    // Each row adds its growth to a baseline well past every threshold. The baseline is {400, 9,
    // 700}, with 9 = 4 + 5 taken from effect requests 8 and 9. Passing needs more than 10 timer
    // callbacks, at least one movement or collection request, and more than 50 audio blocks. "Ten
    // timer runs" and "fifty blocks" sit exactly on the failing side.
    const char* timer = "O nível editado não executou o temporizador original";
    const char* sound = "A partida sem música não executou os efeitos e a saída de áudio";
    const PlayedRow rows[] = {
        {"all ran", 11, 2, 3, 51, ""},           {"collection only", 11, 0, 1, 51, ""},
        {"ten timer runs", 10, 2, 3, 51, timer}, {"no effects", 11, 0, 0, 51, sound},
        {"fifty blocks", 11, 2, 3, 50, sound},   {"nothing since the level started", 0, 0, 0, 0, timer},
    };
    for (const PlayedRow& row : rows) {
        PlayingFixture f;
        f.host.stage = ns::kPlayed;
        f.host.nativeTestUS = 5000000;
        f.host.nativeCountsAtPlay = {400, 9, 700};
        f.host.counterValues.callbacks = 400 + row.callbacks;
        f.host.counterValues.effectRequests[8] = 4 + row.movement;
        f.host.counterValues.effectRequests[9] = 5 + row.collection;
        f.host.counterValues.audioBlocks = 700 + row.audioBlocks;
        // Not before a second and a half.
        verify_native_panels(f.host, 6500000);
        EXPECT_EQ(f.host.terminations, 0) << row.label;
        EXPECT_EQ(failure_of([&] { verify_native_panels(f.host, 6500001); }), "") << row.label;
        EXPECT_EQ(f.host.terminations, *row.failure ? 0 : 1) << row.label;
        // Failing rows stay silent until the 20 s limit and only then report which requirement
        // fell short.
        if (!*row.failure) continue;
        EXPECT_EQ(failure_of([&] { verify_native_panels(f.host, 19999999); }), "") << row.label;
        EXPECT_EQ(failure_of([&] { verify_native_panels(f.host, 20000000); }), row.failure) << row.label;
    }
}

// At 7 s the counts still equal the baseline {11, 5, 51}, so the script keeps waiting. Once
// callbacks grow by 11, collection by 1 and audio by 51, the 12 s call ends it. The report counts
// only the growth, 1 effect request.
TEST(NativePanelsPlay, CountsThatGrowLatePass) {
    PlayingFixture f;
    f.host.stage = ns::kPlayed;
    f.host.nativeTestUS = 5000000;
    f.host.nativeCountsAtPlay = {11, 5, 51};
    verify_native_panels(f.host, 7000000);
    EXPECT_EQ(f.host.terminations, 0);
    f.host.counterValues.callbacks += 11;
    f.host.counterValues.effectRequests[9] += 1;
    f.host.counterValues.audioBlocks += 51;
    verify_native_panels(f.host, 12000000);
    EXPECT_EQ(f.host.terminations, 1);
    EXPECT_EQ(f.host.report("native-panels-written.json")["movement_collection_effect_requests"].toInt(), 1);
}

// Six boolean members, the effect and audio counts, and the hash of the built-in file make nine.
// The 5 requests are the fixture's 2 + 3, and the 51 blocks are its audio count.
TEST(NativePanelsPlay, TheWrittenReportHasItsNineMembers) {
    PlayingFixture f;
    f.host.stage = ns::kPlayed;
    f.host.nativeTestUS = 5000000;
    verify_native_panels(f.host, 6600000);
    EXPECT_EQ(f.host.captures, std::vector<std::string>{"edited-level-playing.png"});
    const QJsonObject report = f.host.report("native-panels-written.json");
    EXPECT_EQ(report.size(), 9);
    for (const char* member :
         {"cancel_preserved_preferences", "keys_volume_speed_applied", "records_preserved",
          "paint_saved_and_played", "original_catalog_preserved", "editor_hover_red_and_cleared"})
        EXPECT_EQ(report[member], QJsonValue(true)) << member;
    EXPECT_EQ(report["movement_collection_effect_requests"].toInt(), 5);
    EXPECT_EQ(report["audio_blocks"].toInt(), 51);
    EXPECT_EQ(report["original_set_sha256"].toString(), native_hash(f.host.levels[0].second));
    // Pretty-printed.
    EXPECT_TRUE(f.host.reports.at("native-panels-written.json").contains("\n    \""));
}

// ---- The reading run ----

struct ReadBackRow {
    const char* label;
    bool preferencesWritten;
    const char* copyName;   // published in the catalog, or null
    bool writingRunPassed;  // its report is in the reports folder
    const char* failure;
};

// In mode 2 the check only reads back what a writing run left. The preferences are checked first,
// so a run missing both reports the preferences. The copy must be published under exactly
// "NATIVE-TEST": a longer name or another letter case does not count. The writing run's report
// must also be present.
TEST(NativePanelsReadBack, PreferencesFirstThenTheCopy) {
    const char* preferences = "Preferências não restauradas";
    const char* copy = "A cópia do nível não foi restaurada no catálogo original";
    const ReadBackRow rows[] = {
        {"both back", true, "NATIVE-TEST", true, ""},
        {"no earlier run", false, nullptr, false, preferences},
        {"preferences only", true, nullptr, true, copy},
        {"a longer name", true, "NATIVE-TEST2", true, copy},
        {"another case", true, "native-test", true, copy},
        {"the writing run failed after saving", true, "NATIVE-TEST", false,
         "Falta o relatório da execução de escrita: native-panels-written.json"},
    };
    for (const ReadBackRow& row : rows) {
        NativePanelsFixture f;
        // Selects the reading run of the check instead of the writing run.
        f.host.modeFlags.nativePanelsCheck = 2;
        if (row.preferencesWritten) {
            QByteArray record = f.record();
            // Writes the values the writing run applies: words at offsets 0, 10, 16 and 18.
            set_word(&record, 0, 68);
            set_word(&record, 10, 32);
            set_word(&record, 16, 35);
            set_word(&record, 18, 0);
            f.writeRecord(record);
        }
        if (row.copyName) f.host.levels.emplace_back(row.copyName, f.host.levels[0].second);
        if (row.writingRunPassed) f.host.reports["native-panels-written.json"] = "{}";
        EXPECT_EQ(failure_of([&] { verify_native_panels(f.host, 10); }), row.failure) << row.label;
        EXPECT_EQ(f.host.terminations, *row.failure ? 0 : 1) << row.label;
        // On success the restored report is compact JSON with both flags true.
        if (!*row.failure) {
            EXPECT_EQ(f.host.reports.at("native-panels-restored.json"),
                      R"({"level_restored":true,"preferences_restored":true})");
        }
    }
}

TEST(NativePanelsReadBack, EachPreferenceByteCounts) {
    // Flips bit 0x40 in each byte of the applied words in turn: both bytes at 0, 10 and 16, and
    // byte 19 of the music word. Each flip alone must make the restore fail.
    for (const int offset : {0, 1, 10, 11, 16, 17, 19}) {
        NativePanelsFixture f;
        f.host.modeFlags.nativePanelsCheck = 2;
        QByteArray record = f.record();
        set_word(&record, 0, 68);
        set_word(&record, 10, 32);
        set_word(&record, 16, 35);
        set_word(&record, 18, 0);
        record[offset] = static_cast<char>(record[offset] ^ 0x40);
        f.writeRecord(record);
        f.host.levels.emplace_back("NATIVE-TEST", f.host.levels[0].second);
        EXPECT_EQ(failure_of([&] { verify_native_panels(f.host, 10); }), "Preferências não restauradas")
            << offset;
    }
}

}  // namespace
