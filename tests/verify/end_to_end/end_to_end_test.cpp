// The verification modes run end to end: the application's own executable
// beside the kit game's bundle, each mode as its own process.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <map>
#include <set>

#include "guest/game/preferences_record.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/synthetic_game_layout.h"
#include "tests/verify/end_to_end/verify_app_run.h"
#include "toolbox/files/preferences_file.h"

namespace {

QJsonObject json_file(const VerifyAppRun& run, const std::string& name) {
    const std::string bytes = run.text("reports/" + name);
    return QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
}

// How many pixels of the capture are not black.
int lit_pixels(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
    return lit;
}

void expect_success(const AppRunResult& result) {
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.status, 0) << result.standardError.toStdString();
}

void expect_plain_run(const VerifyAppRun& run) {
    const QJsonObject report = json_file(run, "interactive-verified.json");
    EXPECT_EQ(report.size(), 12);
    EXPECT_GE(report["callbacks"].toInt(), 300);
    EXPECT_EQ(report["direction_mask"].toInt(), 15);
    EXPECT_GT(report["maze_pixels_changed"].toInt(), 40);
    EXPECT_EQ(report["window_visible"], QJsonValue(true));
    const QImage capture(QString::fromStdString(run.at("reports/interactive-window.png")));
    ASSERT_FALSE(capture.isNull());
    EXPECT_GT(lit_pixels(capture), 100) << "the capture shows the game, not a black window";
}

TEST(VerifyEndToEnd, PlainInputCheck) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify")));
    expect_plain_run(run);
}

TEST(VerifyEndToEnd, PlainInputCheckUnderXvfb) {
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) GTEST_SKIP() << "no xvfb-run";
    VerifyAppRun run;
    run.writeKitBundle();
    run.wrapper = {QStringLiteral("xvfb-run"), QStringLiteral("-a")};
    QProcessEnvironment xcb;
    xcb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    xcb.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" MAZZLE_LSAN_XCB_SUPPRESSIONS));
    expect_success(run.run(QStringLiteral("--verify"), true, xcb));
    expect_plain_run(run);
}

// The writing run's entry is only on disk once the shutdown saved it through
// the game's own save routine, which the host runs through its native glue.
TEST(VerifyEndToEnd, StorageWrittenThenReadBackOnOneDataFolder) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify-storage-write")));
    QJsonObject written = json_file(run, "storage-written.json");
    EXPECT_EQ(written["score"].toInt(), 12345);
    EXPECT_EQ(written["name"].toString(), "TEST");
    EXPECT_EQ(written["restored"].toInt(), 0);
    EXPECT_EQ(written["data_directory"].toString().toStdString(), run.at("data"));
    EXPECT_FALSE(QImage(QString::fromStdString(run.at("reports/score-entered.png"))).isNull());

    expect_success(run.run(QStringLiteral("--verify-storage-read")));
    QJsonObject restored = json_file(run, "storage-restored.json");
    EXPECT_EQ(restored["score"].toInt(), 12345);
    EXPECT_EQ(restored["restored"].toInt(), 1);
    EXPECT_FALSE(QImage(QString::fromStdString(run.at("reports/scores-restored.png"))).isNull());
}

TEST(VerifyEndToEnd, StorageWritingRunEntersTheScore) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify-storage-write")));
    const QJsonObject written = json_file(run, "storage-written.json");
    EXPECT_EQ(written.size(), 5);
    EXPECT_EQ(written["score"].toInt(), 12345);
    EXPECT_EQ(written["name"].toString(), "TEST");
    EXPECT_EQ(written["restored"].toInt(), 0);
    EXPECT_EQ(written["data_directory"].toString().toStdString(), run.at("data"));
    EXPECT_FALSE(written["assets_root"].toString().isEmpty());
    // The capture shows the name entry, which the game draws on its classic
    // picture: its grey box with a white bar for each letter of "TEST".
    const QImage entry = QImage(QString::fromStdString(run.at("reports/score-entered.png")))
                             .scaled(640, 480)
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(entry.isNull());
    EXPECT_EQ(qGray(entry.pixel(400, 210)), qGray(entry.pixel(200, 250))) << "the box";
    EXPECT_LT(qGray(entry.pixel(400, 210)), 120);
    EXPECT_GT(qGray(entry.pixel(400, 210)), 40);
    for (int letter = 0; letter < 4; ++letter)
        EXPECT_GT(qGray(entry.pixel(183 + 9 * letter, 230)), 230) << "letter " << letter;
    EXPECT_LT(qGray(entry.pixel(183 + 9 * 4, 230)), 120) << "four letters only";
}

// A reused data folder already holds a "TEST" with 12,345 points: the
// second writing run enters its own beside it and finds that one.
TEST(VerifyEndToEnd, StorageWritingRunTwiceOnOneDataFolder) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify-storage-write")));
    expect_success(run.run(QStringLiteral("--verify-storage-write")));
    EXPECT_EQ(json_file(run, "storage-written.json")["score"].toInt(), 12345);
}

TEST(VerifyEndToEnd, QuitRunsLeaveThroughTheGamesOwnQuit) {
    for (const char* option : {"--verify-quit", "--verify-quit-after-play"}) {
        VerifyAppRun run;
        run.writeKitBundle();
        expect_success(run.run(QString::fromLatin1(option)));
    }
}

TEST(VerifyEndToEnd, ReadingAFreshDataFolderFindsNoEntry) {
    VerifyAppRun run;
    run.writeKitBundle();
    const AppRunResult result = run.run(QStringLiteral("--verify-storage-read"));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("Nome ou pontuação não preservados")))
        << result.standardError.toStdString();
    EXPECT_FALSE(run.exists("reports/storage-restored.json"));
}

// The planted entry reaches the disk through the game's own save at the
// quit: the saved "Mazzle Data" holds "QUITTEST" with 23,456 points on top.
TEST(VerifyEndToEnd, QuitThroughTheTitleMenu) {
    for (const char* option : {"--verify-quit", "--verify-quit-after-play"}) {
        VerifyAppRun run;
        run.writeKitBundle();
        expect_success(run.run(QString::fromLatin1(option)));
        const QJsonObject report = json_file(run, "quit-verified.json");
        EXPECT_EQ(report["original_quit_request"], QJsonValue(true)) << option;
        EXPECT_EQ(report["played_before_quit"],
                  QJsonValue(std::string(option) == "--verify-quit-after-play"));
        const std::string saved = run.text(std::string("data/") + kPreferencesFileName);
        ASSERT_EQ(saved.size(), kPreferencesFullImageBytes) << option;
        const size_t best = kPreferencesDataOffset + kHighScoresOffset;
        EXPECT_EQ(saved.substr(best, kHighScoreNameSize), std::string("QUITTEST") + std::string(24, '\0'))
            << option;
        EXPECT_EQ(saved.substr(best + kHighScoreNameSize, 4), std::string("\0\0\x5B\xA0", 4)) << option;
    }
}

// Every verification option, in mode order.
const char* const kOptions[] = {"--verify",
                                "--verify-storage-write",
                                "--verify-storage-read",
                                "--verify-keyboard",
                                "--verify-help",
                                "--verify-long-play",
                                "--verify-quit",
                                "--verify-quit-after-play",
                                "--verify-native-panels",
                                "--verify-native-panels-read",
                                "--verify-parameters"};

// The success files of the modes; none may appear after a failure.
const char* const kSuccessFiles[] = {
    "interactive-verified.json",   "storage-written.json",     "storage-restored.json",
    "keyboard-verified.json",      "help-verified.json",       "long-play-verified.json",
    "quit-verified.json",          "parameters-verified.json", "native-panels-written.json",
    "native-panels-restored.json", "hd-verified.json",         "transitions-verified.json"};

// The success files an option's run writes, so it removes them when an
// earlier run left them; the read-back runs keep the writing run's.
bool writes_success_file(const std::string& option, const std::string& file) {
    static const std::map<std::string, std::set<std::string>> kWritten = {
        {"--verify", {"interactive-verified.json"}},
        {"--verify-storage-write", {"storage-written.json"}},
        {"--verify-storage-read", {"storage-restored.json"}},
        {"--verify-keyboard", {"keyboard-verified.json"}},
        {"--verify-help", {"help-verified.json"}},
        {"--verify-long-play", {"long-play-verified.json", "hd-verified.json", "transitions-verified.json"}},
        {"--verify-quit", {"quit-verified.json"}},
        {"--verify-quit-after-play", {"quit-verified.json"}},
        {"--verify-native-panels", {"native-panels-written.json"}},
        {"--verify-native-panels-read", {"native-panels-restored.json"}},
        {"--verify-parameters", {"parameters-verified.json"}},
    };
    return kWritten.at(option).count(file) != 0;
}

// Each run starts beside the success files of every mode and the failure
// files of an earlier run: its own mode's go before anything is checked, so
// what is left after its failure is its own failure report.
void expect_launch_failure(VerifyAppRun& run, const char* option, const std::string& errorText) {
    run.folder().remove("reports");
    run.folder().make_folder("reports");
    for (const char* success : kSuccessFiles)
        run.folder().write_text(std::string("reports/") + success, "{}");
    run.folder().write_text("reports/interactive-error.txt", "an earlier failure");
    run.folder().write_text("reports/keyboard-failed.json", "[1]");
    const AppRunResult result = run.run(QString::fromLatin1(option));
    EXPECT_EQ(result.status, 1) << option;
    EXPECT_EQ(run.text("reports/interactive-error.txt"), errorText) << option;
    EXPECT_TRUE(result.standardError.contains(QString::fromStdString(errorText))) << option;
    EXPECT_FALSE(QImage(QString::fromStdString(run.at("reports/interactive-failed.png"))).isNull()) << option;
    if (std::string(option) == "--verify-long-play") {
        const QJsonObject session = json_file(run, "long-play-failed.json");
        EXPECT_EQ(session["games_started"], QJsonValue(0));
        EXPECT_EQ(session["samples"], QJsonValue(QJsonArray()));
    }
    if (std::string(option) == "--verify-keyboard") {
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(run.text("reports/keyboard-failed.json")))
                      .array(),
                  QJsonArray());
    }
    for (const char* success : kSuccessFiles)
        EXPECT_EQ(run.exists(std::string("reports/") + success), !writes_success_file(option, success))
            << option << " " << success;
    if (std::string(option) != "--verify-keyboard") {
        EXPECT_EQ(run.text("reports/keyboard-failed.json"), "[1]")
            << option << ": another mode's report stays";
    }
}

TEST(VerifyEndToEnd, EveryOptionFailsFirstWithoutGameData) {
    VerifyAppRun run;
    for (const char* option : kOptions)
        expect_launch_failure(run, option,
                              "Geometria HD indisponível\nPC 00000000, LR 00000000\n"
                              "r3 00000000, r4 00000000, r5 00000000, r6 00000000");
}

TEST(VerifyEndToEnd, EveryOptionFailsAtTheArchiveWithOnlyTheGeometry) {
    VerifyAppRun run;
    run.folder().write_text("app/bundle/HDGeometry.json", kit_geometry_json());
    for (const char* option : kOptions)
        expect_launch_failure(run, option,
                              "Não foi possível preparar os dados incluídos no app: arquivo inválido\n"
                              "PC 00000000, LR 00000000\nr3 00000000, r4 00000000, r5 00000000, r6 00000000");
}

TEST(VerifyEndToEnd, EveryOptionFailsAtADamagedUnpackedBlock) {
    VerifyAppRun run;
    run.writeKitBundle();
    run.run(QStringLiteral("--verify-quit"));  // unpacks the runtime root into the cache
    QDirIterator walk(QString::fromStdString(run.at("cache")), QDir::Files, QDirIterator::Subdirectories);
    QString block;
    while (walk.hasNext() && block.isEmpty())
        if (const QString path = walk.next();
            path.endsWith(QStringLiteral("/analysis/pef/loaded/block-0.bin")))
            block = path;
    ASSERT_FALSE(block.isEmpty());
    QFile file(block);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
    file.seek(0);
    file.write(bytes);
    file.close();
    for (const char* option : kOptions) {
        run.folder().remove("reports");
        run.folder().make_folder("reports");
        const AppRunResult result = run.run(QString::fromLatin1(option));
        EXPECT_EQ(result.status, 1) << option;
        const std::string text = run.text("reports/interactive-error.txt");
        EXPECT_EQ(text.substr(0, text.find('\n')), "Hash inesperado: analysis/pef/loaded/block-0.bin")
            << option;
        EXPECT_NE(text.find(", LR 12345678\nr3 "), std::string::npos) << text;
        EXPECT_TRUE(result.standardError.contains(QString::fromStdString(text))) << option;
        EXPECT_FALSE(QImage(QString::fromStdString(run.at("reports/interactive-failed.png"))).isNull())
            << option;
        for (const char* success : kSuccessFiles)
            EXPECT_FALSE(run.exists(std::string("reports/") + success)) << option;
    }
}

// The HD variant ends long play between 18 s and 50 s.
TEST(VerifyEndToEnd, LongPlayHDVariant) {
    VerifyAppRun run;
    run.writeKitBundle();
    QProcessEnvironment hd;
    hd.insert(QStringLiteral("MAZZLE_VERIFY_HD"), QStringLiteral("1"));
    expect_success(run.run(QStringLiteral("--verify-long-play"), true, hd, 90000));
    const QJsonObject report = json_file(run, "hd-verified.json");
    EXPECT_GT(report["food_collected"].toInt(), 50);
    EXPECT_GT(report["max_score"].toInt(), 500);
    EXPECT_GT(report["elapsed_seconds"].toDouble(), 18.0);
    EXPECT_LE(report["elapsed_seconds"].toDouble(), 50.5);
    for (const char* name : {"reports/hd-classic.png", "reports/hd-gameplay.png"}) {
        const QImage capture(QString::fromStdString(run.at(name)));
        ASSERT_FALSE(capture.isNull()) << name;
        EXPECT_GT(lit_pixels(capture), 100) << name;
    }
}

// The full five minutes: its own test, run beside the others.
TEST(VerifyEndToEnd, LongPlayFiveMinutes) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify-long-play"), true, {}, 400000));
    const QJsonObject report = json_file(run, "long-play-verified.json");
    EXPECT_GT(report["gameplay_seconds"].toDouble(), 240.0);
    EXPECT_GE(report["food_collected"].toInt(), 20);
    // One sample a second, each due a second after the last one taken: the
    // frame ticks make every gap a little longer than a second.
    EXPECT_GT(report["samples"].toArray().size(), 250);
    EXPECT_FALSE(QImage(QString::fromStdString(run.at("reports/long-play-final.png"))).isNull());
}

// Without game data and without a reports folder long play fails at launch,
// before its reports folder is known: no session report, no crash.
TEST(VerifyEndToEnd, LongPlayWithoutDataOrReportsFails) {
    VerifyAppRun run;
    const AppRunResult result = run.run(QStringLiteral("--verify-long-play"), false);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("Geometria HD indisponível")))
        << result.standardError.toStdString();
    EXPECT_EQ(run.files(".").filter(QStringLiteral("long-play")), QStringList());
}

TEST(VerifyEndToEnd, HDTransitions) {
    VerifyAppRun run;
    run.writeKitBundle();
    QProcessEnvironment transitions;
    transitions.insert(QStringLiteral("MAZZLE_VERIFY_HD_TRANSITIONS"), QStringLiteral("1"));
    expect_success(run.run(QStringLiteral("--verify-long-play"), true, transitions, 200000));
    const QJsonObject report = json_file(run, "transitions-verified.json");
    EXPECT_GE(report["death_sequence_indices"].toInt(), 8);
    EXPECT_GE(run.files("reports").filter(QRegularExpression(QStringLiteral("death-\\d\\d+\\.png$"))).size(),
              8);
}

TEST(VerifyEndToEnd, WithoutReportsNothingIsWrittenOutsideTheRunsFolders) {
    VerifyAppRun run;
    const AppRunResult result = run.run(QStringLiteral("--verify"), false);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("Geometria HD indisponível")));
    QStringList outside = run.files(".");
    outside = outside.filter(QRegularExpression(QStringLiteral("^(?!app/|cache/)")));
    EXPECT_EQ(outside, QStringList()) << outside.join(QStringLiteral(", ")).toStdString();
}

}  // namespace

namespace {

// A success report that cannot be written is no success: the run exits 1
// with the failure report, and the folder in the report's place is left.
// A report or a capture the mode names that cannot be written (a folder
// stands in its place) fails the run, naming it; the success report is not
// left behind.
TEST(VerifyEndToEnd, AReportOrCaptureThatCannotBeWrittenFailsTheRun) {
    struct Row {
        const char* blocked;
        const char* written;  // what the check wrote before it stopped
        const char* missing;  // what it never wrote
    };
    const Row rows[] = {{"help-verified.json", "help-last.png", nullptr},
                        {"help-last.png", "help-first.png", "help-verified.json"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.blocked);
        VerifyAppRun run;
        run.writeKitBundle();
        run.folder().make_folder(std::string("reports/") + row.blocked);
        const AppRunResult result = run.run(QStringLiteral("--verify-help"));
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.status, 1) << result.standardError.toStdString();
        const std::string text = run.text("reports/interactive-error.txt");
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  std::string("Relatório de verificação não gravado: ") + row.blocked);
        EXPECT_TRUE(run.exists(std::string("reports/") + row.written));
        if (row.missing) {
            EXPECT_FALSE(run.exists(std::string("reports/") + row.missing));
        }
        EXPECT_TRUE(run.exists("reports/interactive-failed.png"));
    }
}

TEST(VerifyEndToEnd, HelpPagesThroughTheKitGame) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify-help")));
    EXPECT_EQ(
        run.text("reports/help-verified.json"),
        R"({"all_pages_rendered":true,"forward_backward_wrap":true,"pages":15,"returned_to_menu":true})");
    for (const char* capture : {"reports/help-first.png", "reports/help-last.png"})
        EXPECT_GT(lit_pixels(QImage(QString::fromStdString(run.at(capture)))), 100) << capture;
}

TEST(VerifyEndToEnd, KeyboardDrivesTheKitPlayer) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify-keyboard")));
    const QJsonObject report = json_file(run, "keyboard-verified.json");
    EXPECT_EQ(report.size(), 4);
    EXPECT_EQ(report["repeat_burst"].toInt(), 100);
    EXPECT_EQ(report["player_moved_down_and_up"], QJsonValue(true));
    EXPECT_EQ(report["direction_mask"].toInt() & 15, 15) << "all four arrows reached the game";
    // A sample whenever more than 100 ms passed, as the frame ticks come
    // (fewer of them on a loaded machine), until the last stage after 5.8 s.
    const QJsonArray samples = report["samples"].toArray();
    ASSERT_FALSE(samples.isEmpty());
    for (qsizetype i = 1; i < samples.size(); ++i)
        EXPECT_GT(samples[i]["us"].toInteger() - samples[i - 1]["us"].toInteger(), 100000) << i;
    EXPECT_GT(samples.last()["us"].toInteger(), 5700000) << "sampled to the end of the run";
    EXPECT_FALSE(run.exists("reports/keyboard-failed.json"));
}

// The award steps run the game's scoring routine through the host's call-in
// of game routines.
TEST(VerifyEndToEnd, GameParametersOfTheKitBundle) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify-parameters")));
    const QJsonObject report = json_file(run, "parameters-verified.json");
    EXPECT_EQ(report.size(), 7);
    EXPECT_EQ(report["first_award_score"].toInt(), 10000);
    EXPECT_EQ(report["second_award_score"].toInt(), 50000);
    EXPECT_EQ(report["third_award_score"].toInt(), 100000);
    EXPECT_TRUE(report["initial_lives_in_hud"].toString().contains(QStringLiteral("05")));
    EXPECT_GT(lit_pixels(QImage(QString::fromStdString(run.at("reports/parameters-initial-lives.png")))),
              100);
}

// The bar of the title menu's Level Editor item in a capture of the view.
int red_bar_pixels(const QImage& capture) {
    const QImage picture = capture.scaled(640, 480).convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 314; y < 344; ++y)
        for (int x = 235; x < 405; ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 120 && c.red() > 2 * c.green() && c.red() > 2 * c.blue()) ++red;
        }
    return red;
}

// Rows of the kit board's left border (the wall cells of column 0, centred on
// x 168 of the picture, from the middle of row 0 to the middle of row 14)
// where the HD walls leave no lit pixel: 0 when the border is one line.
int gaps_in_left_border(const QImage& capture) {
    const QImage picture = capture.scaled(640, 480).convertToFormat(QImage::Format_RGB32);
    int gaps = 0;
    for (int y = 128; y < 352; ++y) {
        bool lit = false;
        for (int x = 164; x < 173; ++x) lit |= qGray(picture.pixel(x, y)) > 120;
        gaps += !lit;
    }
    return gaps;
}

// Pixels of the kit's classic floor colour: the HD scene keeps classic
// pixels only over empty cells, so any of them means eaten cells showed the
// game's own floor instead of the HD one.
int classic_floor_pixels(const QImage& capture) {
    const QImage picture = capture.convertToFormat(QImage::Format_RGB32);
    const synthetic_game::Rgb navy = synthetic_game::palette_colour(synthetic_game::colour::kNavy);
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == qRgb(navy.red, navy.green, navy.blue);
    return count;
}

TEST(VerifyEndToEnd, NativePanelsWrittenThenReadBackOnOneDataFolder) {
    VerifyAppRun run;
    run.writeKitBundle();
    expect_success(run.run(QStringLiteral("--verify-native-panels")));
    const QJsonObject written = json_file(run, "native-panels-written.json");
    EXPECT_EQ(written.size(), 9);
    EXPECT_EQ(written["paint_saved_and_played"], QJsonValue(true));
    EXPECT_GT(written["movement_collection_effect_requests"].toInt(), 0);
    EXPECT_GT(written["audio_blocks"].toInt(), 50);
    // The editor opened with the kit's first built-in level file, left as it was.
    const std::vector<uint8_t> builtIn = synthetic_game::builtin_level_file(0);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(builtIn.data()), qsizetype(builtIn.size())),
        QCryptographicHash::Sha256);
    EXPECT_EQ(written["original_set_sha256"].toString(), QString::fromLatin1(digest.toHex()));
    EXPECT_TRUE(run.exists("data/Levels/NATIVE-TEST"));

    EXPECT_GT(red_bar_pixels(QImage(QString::fromStdString(run.at("reports/level-editor-hover.png")))), 20);
    EXPECT_EQ(
        red_bar_pixels(QImage(QString::fromStdString(run.at("reports/level-editor-hover-cleared.png")))), 0);
    for (const char* sheet : {"reports/preferences-native.png", "reports/editor-native.png"})
        EXPECT_GT(lit_pixels(QImage(QString::fromStdString(run.at(sheet)))), 100) << sheet;
    const QImage playing(QString::fromStdString(run.at("reports/edited-level-playing.png")));
    EXPECT_GT(lit_pixels(playing), 100);
    EXPECT_EQ(gaps_in_left_border(playing), 0) << "the kit's walls must draw as continuous lines in HD";
    EXPECT_EQ(classic_floor_pixels(playing), 0) << "eaten cells must show the HD floor";

    expect_success(run.run(QStringLiteral("--verify-native-panels-read")));
    EXPECT_EQ(run.text("reports/native-panels-restored.json"),
              R"({"level_restored":true,"preferences_restored":true})");
}

TEST(VerifyEndToEnd, NativePanelsReadBackWithoutTheWritingRunFails) {
    VerifyAppRun run;
    run.writeKitBundle();
    const AppRunResult result = run.run(QStringLiteral("--verify-native-panels-read"));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.standardError.contains(QString::fromUtf8("Preferências não restauradas")))
        << result.standardError.toStdString();
    EXPECT_FALSE(run.exists("reports/native-panels-restored.json"));
}

}  // namespace
