// The host around the game: the title-menu click hook, the HD toggle, the
// failure report, the quit gate and the quit report.
#include <gtest/gtest.h>

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>

#include "guest/game/game_globals.h"
#include "tests/app/host/probe_test_support.h"
#include "tests/kit/temp_folder.h"
#include "tests/platform/fault_injection.h"

namespace {

// readable false shrinks guest memory so that the screen global falls just outside it. panel is
// the expected pending value after the click.
struct ClickRow {
    const char* name;
    QPointF point;
    int16_t screen;
    bool prepared;
    bool paused;
    bool readable;
    uint32_t panel;  // 0: not taken
};

// A click is taken only on screen 1, on a prepared and unpaused host whose screen global can be
// read. Preferences becomes pending panel 1 and editor panel 2. 404.9 is taken but 405 is not, so
// the editor item's right edge lies between them.
TEST(ClickHookTest, OnlyTheTitleMenuItemsOfAPreparedRunningGameAreTaken) {
    const ClickRow rows[] = {
        {"preferences corner", {210, 276}, 1, true, false, true, 1},
        {"editor corner", {404.9, 343.9}, 1, true, false, true, 2},
        {"right of both", {430, 290}, 1, true, false, true, 0},
        {"just outside the editor", {405, 343}, 1, true, false, true, 0},
        {"gameplay", {210, 276}, 2, true, false, true, 0},
        {"Hall Of Fame", {300, 320}, 3, true, false, true, 0},
        {"help", {300, 290}, 5, true, false, true, 0},
        {"unreadable screen", {210, 276}, 1, true, false, false, 0},
        {"paused", {210, 276}, 1, true, true, true, 0},
        {"unprepared", {210, 276}, 1, false, false, true, 0},
    };
    for (const ClickRow& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost t;
        t.open();
        t.memory.write16(game_globals::screen.address, static_cast<uint16_t>(row.screen));
        // The size ends guest memory exactly where the screen global begins, so reading it fails.
        if (!row.readable) t.host->_state.size = game_globals::screen.address - t.host->_state.base;
        t.host->_prepared = row.prepared;
        t.host->_nativePanelPaused = row.paused;
        // The call returns true exactly when it set a pending panel.
        EXPECT_EQ(t.host->takeTitleMenuClick(row.point), row.panel != 0);
        EXPECT_EQ(t.host->_pendingNativePanel, row.panel);
    }
}

// Each toggle flips both the renderer and the action's check mark, so two toggles restore both.
TEST(ToggleHDTest, TwiceLeavesTheRendererAndTheCheckMarkAsThetWere) {
    TestHost t;
    t.open();
    QAction action;
    action.setCheckable(true);
    action.setChecked(true);
    t.host->toggleHD(&action);
    EXPECT_FALSE(t.renderer->isEnabled);
    EXPECT_FALSE(action.isChecked());
    t.host->toggleHD(&action);
    EXPECT_TRUE(t.renderer->isEnabled);
    EXPECT_TRUE(action.isChecked());
}

// Qt opens its image plug-ins and fonts on first use, so these tests do not
// count descriptors; the teardown test does.
class FailTest : public ::testing::Test {
  protected:
    TempFolder folder_;
};

// Only the first fail() counts; the second message appears nowhere. The registers print as eight
// lowercase hex digits: r3 = 0xABC00003 gives "abc00003". The alert and the file hold the
// multi-line text, standard error a single line joined with "; ". The pulse stops and the exit
// status becomes 1.
TEST_F(FailTest, TheFirstFailureIsReportedOnceWithTheGuestState) {
    TestHost t(0, std::nullopt, QString::fromStdString(folder_.at("R")));
    t.open();
    t.host->_control.pc = 0x10028A98;
    t.host->_state.lr = 0x100033FC;
    for (uint32_t i = 3; i <= 6; ++i) t.host->_state.r[i] = 0xABC00000u + i;
    t.host->_pulse.start(1000);
    ::testing::internal::CaptureStderr();
    t.host->fail(QStringLiteral("Serviço da partida ainda sem suporte"));
    t.host->fail(QStringLiteral("Entrada recusada"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string text =
        "Serviço da partida ainda sem suporte\nPC 10028a98, LR 100033fc\n"
        "r3 abc00003, r4 abc00004, r5 abc00005, r6 abc00006";
    ASSERT_EQ(t.alerts->failures.size(), 1u);
    EXPECT_EQ(t.alerts->failures[0].toStdString(), "A execução do jogo parou|" + text);
    EXPECT_EQ(printed,
              "Serviço da partida ainda sem suporte; PC 10028a98, LR 100033fc; "
              "r3 abc00003, r4 abc00004, r5 abc00005, r6 abc00006\n")
        << "one line on standard error for a terminal";
    EXPECT_EQ(t.alerts->overWindow, std::vector<bool>{true});
    EXPECT_FALSE(t.alerts->dismissed) << "the window stays for the user to quit";
    EXPECT_EQ(folder_.names("R"), std::vector<std::string>{"interactive-error.txt"});
    const std::vector<uint8_t> written = folder_.read_file("R/interactive-error.txt");
    EXPECT_EQ(std::string(written.begin(), written.end()), text);
    EXPECT_FALSE(t.host->_pulse.isActive());
    EXPECT_EQ(t.host->exitStatus(), 1);
}

// A verification failure (mode 4) shows no alert and prints the multi-line text instead. The
// view's bitmap is saved as a PNG at its 960x720 size, and the keyboard samples are saved as a
// JSON array.
TEST_F(FailTest, AVerificationFailureCapturesThePictureAndPrintsTheText) {
    TestHost t(4, std::nullopt, QString::fromStdString(folder_.at("R")));
    t.open(QSize(960, 720));
    t.view().bitmap.fill(QColor(0, 0, 255));
    t.host->_keyboardSamples.append(QJsonObject{{"key", 28}});
    ::testing::internal::CaptureStderr();
    t.host->fail(QStringLiteral("Estado da entrada indisponível"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              "Estado da entrada indisponível\nPC 10028a98, LR 100033fc\n"
              "r3 00000000, r4 00000000, r5 00000000, r6 00000000\n");
    EXPECT_TRUE(t.alerts->failures.empty());
    EXPECT_EQ(folder_.names("R"), (std::vector<std::string>{"interactive-error.txt", "interactive-failed.png",
                                                            "keyboard-failed.json"}));
    const std::vector<uint8_t> png = folder_.read_file("R/interactive-failed.png");
    const QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
    EXPECT_EQ(image.size(), QSize(960, 720));
    EXPECT_EQ(image.pixelColor(480, 360), QColor(0, 0, 255));
    const std::vector<uint8_t> samples = folder_.read_file("R/keyboard-failed.json");
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(samples.data()),
                                                 static_cast<qsizetype>(samples.size())))
                  .array(),
              t.host->_keyboardSamples);
    EXPECT_EQ(t.host->exitStatus(), 1);
}

// Without a reports folder, the alert is still shown but no file is written anywhere in the
// temporary folder.
TEST_F(FailTest, NoReportIsWrittenBeforeTheReportsFolderIsKnown) {
    TestHost t;
    t.open();
    t.host->fail(QStringLiteral("Memória indisponível"));
    EXPECT_EQ(t.alerts->failures.size(), 1u);
    EXPECT_TRUE(folder_.names().empty());
}

struct GateRow {
    const char* name;
    VerifyMode mode;
    bool failed;
    bool unsaved;  // an editor with unsaved changes is open
    std::vector<ProbePrompter::EditorAnswer> answers;
    bool saveSucceeds;  // the editor's save clears its changes
    bool saveThrows;
    bool terminates;
    int preferenceSaves;
    int editorSaves;
    bool bySignal = false;  // the quit comes from a termination signal
};

// save() counts its calls and runs whileSaving first. It clears unsaved only when saveSucceeds, so
// a refused save leaves the changes in place.
struct FakeEditor : ProbeLevelEditor {
    bool unsaved = true;
    bool saveSucceeds = true;
    int saves = 0;
    std::function<void()> whileSaving;  // as if it came during the save
    bool hasUnsavedChanges() const override { return unsaved; }
    void save() override {
        ++saves;
        if (whileSaving) whileSaving();
        if (saveSucceeds) unsaved = false;
    }
};

// The gate asks only for an unsaved editor in a run that has not failed and was not ended by a
// signal. Cancelling, or a save that leaves changes, keeps the program open with nothing saved. A
// save that throws fails the run: normal play stays open with an alert, while verification
// terminates.
TEST(QuitGateTest, Table) {
    using P = ProbePrompter;
    const GateRow rows[] = {
        {"failed: at once, no save", 0, true, true, {}, true, false, true, 0, 0},
        {"no editor", 0, false, false, {}, true, false, true, 1, 0},
        {"Cancelar", 0, false, true, {P::kCancel}, true, false, false, 0, 0},
        {"Salvar", 0, false, true, {P::kSave}, true, false, true, 1, 1},
        {"refused Salvar", 0, false, true, {P::kSave}, false, false, false, 0, 1},
        {"Descartar", 0, false, true, {P::kDiscard}, true, false, true, 1, 0},
        {"throwing save, normal play", 0, false, false, {}, true, true, false, 1, 0},
        {"throwing save, verification", 1, false, false, {}, true, true, true, 1, 0},
        {"signal: no question, the editor's changes dropped",
         0,
         false,
         true,
         {},
         true,
         false,
         true,
         1,
         0,
         true},
        {"signal without an editor", 0, false, false, {}, true, false, true, 1, 0, true},
        {"signal after a failure", 0, true, true, {}, true, false, true, 0, 0, true},
    };
    for (const GateRow& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost t(row.mode);
        t.open();
        FakeEditor editor;
        editor.unsaved = row.unsaved;
        editor.saveSucceeds = row.saveSucceeds;
        t.host->_levelEditor = &editor;
        t.host->_failed = row.failed;
        // Marking verification rows as finished keeps the gate from failing them as cut short.
        t.host->_verifyFinished = row.mode != 0;  // the harness ended the verification run
        t.host->saveThrows = row.saveThrows;
        // The prompter answers its questions from this list in order.
        t.alerts->answers.assign(row.answers.begin(), row.answers.end());
        ::testing::internal::CaptureStderr();
        row.bySignal ? t.host->terminateOnSignal() : t.host->terminate();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(t.host->_terminating, row.terminates);
        EXPECT_EQ(t.host->saves, row.preferenceSaves);
        EXPECT_EQ(editor.saves, row.editorSaves);
        // Exactly one question is asked, and only for an unsaved editor in a run that neither
        // failed nor was ended by a signal.
        EXPECT_EQ(t.alerts->questions, row.failed || !row.unsaved || row.bySignal ? 0 : 1);
        const bool dropped = row.bySignal && !row.failed && row.unsaved;
        EXPECT_EQ(printed == "Encerrado por um sinal: as alterações do editor foram descartadas\n", dropped)
            << printed;
        EXPECT_EQ(t.host->_failed, row.failed || row.saveThrows);
        if (row.saveThrows && row.mode == 0) {
            ASSERT_EQ(t.alerts->failures.size(), 1u);
            EXPECT_TRUE(
                t.alerts->failures[0].contains(QStringLiteral("Falha ao salvar pontuações em 100021e0")));
        }
    }
}

// A signal while the quit question is up is dropped: the question answers
// for the quit, and a second one never opens over it.
TEST(QuitGateTest, ASignalWhileTheQuestionIsUpIsDropped) {
    using P = ProbePrompter;
    // If a second question opened, the kDiscard queued after the row's answer would be consumed.
    // Asking exactly once proves the signal was dropped.
    struct Row {
        const char* name;
        P::EditorAnswer answer;
        bool duringSave;  // the signal comes while the editor saves, not while it asks
        bool terminates;
    };
    const Row rows[] = {
        {"Cancelar", P::kCancel, false, false},
        {"Descartar", P::kDiscard, false, true},
        {"Salvar", P::kSave, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost t;
        t.open();
        FakeEditor editor;
        t.host->_levelEditor = &editor;
        t.alerts->answers = {row.answer, P::kDiscard};
        RecordingProbeHost* host = t.host.get();
        (row.duringSave ? editor.whileSaving : t.alerts->whileAsking) = [host] { host->terminateOnSignal(); };
        t.host->terminate();
        EXPECT_EQ(t.alerts->questions, 1);
        EXPECT_EQ(t.host->_terminating, row.terminates);
        EXPECT_EQ(t.host->saves, row.terminates ? 1 : 0);
        // Cancel keeps the program open despite the signal. Discard terminates without an editor
        // save. Save terminates after one editor save.
        EXPECT_EQ(editor.saves, row.answer == P::kSave ? 1 : 0);
    }
}

// Each bit sets one condition. Only bits = 13 (quit check 1 + saved 4 + game quit 8, not failed)
// writes the report. The 2500000 µs between start and teardown shows as elapsed_seconds 2.5.
TEST_F(FailTest, TheQuitReportNeedsAllFourConditions) {
    for (int bits = 0; bits < 16; ++bits) {
        SCOPED_TRACE(bits);
        const std::string reports = std::string("R") + std::to_string(bits);
        folder_.make_folder(reports);
        const bool quitCheck = bits & 1, failed = bits & 2, saved = bits & 4, gameQuit = bits & 8;
        // Mode 8 is the quit check here, and mode 1 stands for any other verification.
        TestHost t(quitCheck ? 8 : 1, std::nullopt, QString::fromStdString(folder_.at(reports)));
        t.host->_failed = failed;
        t.host->_saved = saved;
        t.host->_nativeQuitRequested = gameQuit;
        t.host->_startUS = t.now;
        t.now += 2500000;
        t.host->applicationWillTerminate();
        const bool written = quitCheck && !failed && saved && gameQuit;
        EXPECT_EQ(folder_.exists(reports + "/quit-verified.json"), written);
        if (!written) continue;
        const std::vector<uint8_t> bytes = folder_.read_file(reports + "/quit-verified.json");
        const QByteArray json(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size()));
        EXPECT_FALSE(json.contains('\n')) << "compact";
        const QJsonObject report = QJsonDocument::fromJson(json).object();
        EXPECT_EQ(report.size(), 4);
        EXPECT_EQ(report.value("original_quit_request"), QJsonValue(true));
        EXPECT_EQ(report.value("preferences_saved"), QJsonValue(true));
        EXPECT_EQ(report.value("played_before_quit"), QJsonValue(true));
        EXPECT_EQ(report.value("elapsed_seconds"), QJsonValue(2.5));
    }
}

// The first line of the failure text the run left, or empty.
std::string first_error_line(const TempFolder& folder, const std::string& reports) {
    if (!folder.exists(reports + "/interactive-error.txt")) return {};
    const std::vector<uint8_t> bytes = folder.read_file(reports + "/interactive-error.txt");
    const std::string text(bytes.begin(), bytes.end());
    // Without a newline, find returns npos, and substr keeps the whole text.
    return text.substr(0, text.find('\n'));
}

// In a verification run only the mode's own end quits without failing: the
// check's, or the game's own quit in the quit checks. The menu's quit, Ctrl+Q
// and the close button all come through terminate().
TEST_F(FailTest, AQuitThatIsNotTheModesOwnEndFailsTheVerificationRun) {
    struct Row {
        const char* name;
        VerifyMode mode;
        bool finished;  // the harness ended the run
        bool gameQuit;  // the game's main routine returned
        bool fails;
    };
    // Only a finished check, or the game's own quit in quit mode 7, ends a verification cleanly. A
    // menu quit in mode 8, or the game's quit in the help mode, fails it. Normal play never fails
    // on a quit.
    const Row rows[] = {
        {"menu quit in --verify-help", 5, false, false, true},
        {"the help check's own end", 5, true, false, false},
        {"the game's quit in the quit check", 7, false, true, false},
        {"the game's quit in the help check", 5, false, true, true},
        {"menu quit in the quit check", 8, false, false, true},
        {"menu quit in normal play", 0, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's index names a separate reports folder, so no row sees another's files.
        const std::string reports = std::string("R") + std::to_string(&row - rows);
        folder_.make_folder(reports);
        TestHost t(row.mode, std::nullopt, QString::fromStdString(folder_.at(reports)));
        t.open();
        t.host->_verifyFinished = row.finished;
        t.host->_nativeQuitRequested = row.gameQuit;
        ::testing::internal::CaptureStderr();
        t.host->terminate();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(t.host->_terminating);
        EXPECT_EQ(t.host->_failed, row.fails);
        EXPECT_EQ(t.host->exitStatus(), row.fails ? 1 : 0);
        EXPECT_EQ(t.host->saves, row.fails ? 0 : 1) << "a cut-short run is not saved as a finished one";
        EXPECT_EQ(first_error_line(folder_, reports),
                  row.fails ? "Verificação interrompida antes do fim" : "");
        EXPECT_EQ(folder_.exists(reports + "/interactive-failed.png"), row.fails);
        // The message must open standard error, not merely appear somewhere in it.
        EXPECT_EQ(printed.find("Verificação interrompida antes do fim") == 0, row.fails) << printed;
    }
}

// Whatever ended it, a verification run exits 1 unless it wrote its mode's
// success report; the quit checks' report is written by the teardown itself.
TEST_F(FailTest, AVerificationRunWithoutItsSuccessReportFailsAtTheTeardown) {
    struct Row {
        const char* name;
        VerifyMode mode;
        bool written;   // the check wrote its report
        bool gameQuit;  // quit check: the game quit by itself after the save
        bool fails;
    };
    const Row rows[] = {
        {"help report written", 5, true, false, false},
        {"help report refused", 5, false, false, true},
        {"quit report written by the teardown", 7, false, true, false},
        {"quit report never due", 7, false, false, true},
        {"normal play has no report", 0, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string reports = std::string("V") + std::to_string(&row - rows);
        folder_.make_folder(reports);
        TestHost t(row.mode, std::nullopt, QString::fromStdString(folder_.at(reports)));
        t.open();
        // Mode 7 expects quit-verified.json and the other modes help-verified.json. In mode 0 the
        // harness names no verdict.
        const QString verdict =
            row.mode == 7 ? QStringLiteral("quit-verified.json") : QStringLiteral("help-verified.json");
        t.harness->verdict = row.mode == 0 ? QString() : verdict;
        if (row.written) {
            // Writing through writeReport records the name in _reportsWritten, which the teardown
            // checks.
            EXPECT_TRUE(t.host->writeReport(verdict, "{}"));
        }
        // _saved is set so that in mode 7 the teardown can write the quit report itself when the
        // game quit.
        t.host->_saved = true;
        t.host->_nativeQuitRequested = row.gameQuit;
        ::testing::internal::CaptureStderr();
        t.host->applicationWillTerminate();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(t.host->exitStatus(), row.fails ? 1 : 0);
        EXPECT_EQ(first_error_line(folder_, reports),
                  row.fails ? "Relatório de verificação não gravado: " + verdict.toStdString() : "");
        // The report exists only for a verification run that passed. In mode 7 it exists because
        // the teardown wrote it.
        EXPECT_EQ(folder_.exists(reports + "/" + verdict.toStdString()), row.mode != 0 && !row.fails);
    }
}

// A run that fails after its check wrote the success report (the quit's
// save failing, say) takes the report back, and so does a run whose report
// write failed only at the folder's sync, which leaves the file in place; an
// earlier run's file of another mode stays.
TEST_F(FailTest, AFailureAfterTheSuccessReportTakesItBack) {
    struct Row {
        const char* name;
        bool syncFails;
    };
    const Row rows[] = {{"written, then a failure", false}, {"the folder's sync failed", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string reports = std::string("F") + std::to_string(&row - rows);
        folder_.make_folder(reports);
        // A mode-2 host whose verdict is the storage report.
        TestHost t(2, std::nullopt, QString::fromStdString(folder_.at(reports)));
        t.open();
        t.harness->verdict = QStringLiteral("storage-written.json");
        // This file comes from an earlier run and was never written by this host, so it must
        // survive the cleanup.
        folder_.write_text(reports + "/help-verified.json", "{}");
        {
            FaultInjection faults;
            // The file's own sync, then the folder's.
            if (row.syncFails) faults.fail(FsOp::Fsync, 2, EIO);
            // When the second fsync, the folder's, fails, writeReport returns false even though
            // the file is already in place.
            EXPECT_EQ(t.host->writeReport(QStringLiteral("storage-written.json"), "{}"), !row.syncFails);
        }
        ASSERT_TRUE(folder_.exists(reports + "/storage-written.json"));
        ::testing::internal::CaptureStderr();
        // The failed-sync row fails at the teardown because its report was never counted. The
        // other row fails explicitly after a counted write. Both remove storage-written.json.
        if (row.syncFails)
            t.host->applicationWillTerminate();
        else
            t.host->fail(QStringLiteral("Falha ao salvar pontuações em 100021e0"));
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(folder_.exists(reports + "/storage-written.json"));
        EXPECT_TRUE(folder_.exists(reports + "/help-verified.json"));
        EXPECT_TRUE(folder_.exists(reports + "/interactive-error.txt"));
        EXPECT_EQ(t.host->exitStatus(), 1);
    }
}

// A report write that fails is not counted as written.
TEST_F(FailTest, AReportIsCountedOnlyWhenItsWriteSucceeded) {
    // A folder named help-verified.json blocks that report's write, so only the PNG write succeeds
    // and only it is recorded as written.
    folder_.make_folder("W");
    folder_.make_folder("W/help-verified.json");
    TestHost t(5, std::nullopt, QString::fromStdString(folder_.at("W")));
    EXPECT_FALSE(t.host->writeReport(QStringLiteral("help-verified.json"), "{}"));
    EXPECT_TRUE(t.host->writeReport(QStringLiteral("help-first.png"), "png"));
    EXPECT_EQ(t.host->_reportsWritten, QSet<QString>{QStringLiteral("help-first.png")});
}

}  // namespace
