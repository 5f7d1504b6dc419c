// The application end to end: in process over the kit game's bundle (boot,
// a click on the title's first item through the view that starts the kit
// game, the presented picture, the quit), and as a process beside a bundle without the game's data.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <filesystem>

#include "session/exploration.h"
#include "session/virtual_time.h"
#include "tests/app/host/probe_kit_fixture.h"

namespace {

// EndToEndTest adds nothing to HostKitTest, which supplies bundle() and the folder_ whose data
// folder the run is given.
class EndToEndTest : public HostKitTest {};

// The timer callback plays the user inside probe_main's event loop in stages. Stage 0 waits for a
// prepared host with a view and clicks. Stage 1 waits until the view has handed over every event
// and the game's timer task has fired past the count taken before the click, then forces a
// presentation and compares pictures. Any failure, or more than 2000 polls, records why and
// terminates, so probe_main always returns.
TEST_F(EndToEndTest, TheKitBootsAClickStartsItsGameAndTheQuitEndsCleanly) {
    // The callback fills Seen while probe_main runs, so the expectations after it read a finished
    // record.
    struct Seen {
        bool prepared = false;
        uint32_t firedBefore = 0;
        uint32_t firedAfter = 0;
        bool pictureMatches = false;
        std::string failure;
    } seen;
    ProbeRunSetup setup;
    setup.bundleFolder = bundle();
    // probe_main calls these factories: one builds the kit's services over the folder it passes
    // in, the other builds a RecordingPrompter.
    setup.services = [](const QString& folder) { return std::make_unique<KitServices>(folder); };
    setup.prompter = [] { return std::make_unique<RecordingPrompter>(); };
    // The timer is parented to the host, so it is destroyed with the host when the run ends.
    setup.created = [&seen](ProbeHost& host) {
        auto* step = new QTimer(&host);
        // stage and ticks are shared_ptrs because the lambda outlives this call; a captured local
        // would dangle once created returns.
        auto stage = std::make_shared<int>(0);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(step, &QTimer::timeout, &host, [&host, &seen, stage, ticks] {
            ++*ticks;
            // At a 5 ms interval, 2000 polls is about ten seconds. The message names the stage
            // reached so a hang can be placed.
            if (host._failed || *ticks > 2000) {
                seen.failure = host._failed ? "failed" : "timed out at stage " + std::to_string(*stage);
                host.terminate();
                return;
            }
            // _view is checked here because stage 1 dereferences it without checking.
            if (*stage == 0 && host._prepared && host._view) {
                seen.prepared = true;
                // The timer count before the click is the baseline that stage 1 waits to see
                // exceeded.
                seen.firedBefore = exploration_timer_fired(host._exploration);
                host.postTestClick(QPointF(320, 215));  // "Play The Game"
                *stage = 1;
            } else if (*stage == 1 && host._view->events.empty() &&
                       exploration_timer_fired(host._exploration) > seen.firedBefore) {
                // Only reached once the click has left the view's queue and the game's timer task
                // has fired, so the game has started.
                seen.firedAfter = exploration_timer_fired(host._exploration);
                // With the last presentation at 0, the tick below presents at once instead of
                // waiting for its turn, as the frame loop tests show.
                host._lastPresentationUS = 0;
                host.tick();
                // The exploration's current frame is rendered separately and compared byte for
                // byte with the view's bitmap. std::equal reads kFrameBytes bytes from the bitmap,
                // so the bitmap must hold at least that many.
                std::vector<uint8_t> frame(probe_loop::kFrameBytes);
                exploration_frame_rgba(host._exploration, &host._state, frame.data(), frame.size());
                seen.pictureMatches = std::equal(frame.begin(), frame.end(), host._view->bitmap.constBits());
                *stage = 2;
                host.terminate();
            }
        });
        step->start(5);
    };
    // probe_main returns only after the host terminates. Its status is 0 only when the run ended
    // without failing.
    const int status = probe_main({"mazzle-ridazo", "--data", folder_.at("data")}, setup);
    EXPECT_EQ(seen.failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen.prepared);
    EXPECT_GT(seen.firedAfter, seen.firedBefore) << "the kit game's timer task fires once its game started";
    EXPECT_TRUE(seen.pictureMatches);
    // The session's lock file is expected to remain in the data folder after a clean quit.
    EXPECT_TRUE(folder_.exists("data/.session.lock"));
}

// The executable copied beside a bundle folder of our own, marked as the
// build tree's bundle like the one the build makes.
class ProcessTest : public ::testing::Test {
  protected:
    // The layout is app/mazzle-ridazo beside app/bundle, which holds only the marker file, plus R
    // as the reports folder. copy_file would throw if the target existed; each test gets a fresh
    // fixture and folder.
    ProcessTest() {
        folder_.make_folder("app");
        folder_.make_folder("app/bundle");
        folder_.write_text(std::string("app/bundle/") + kBuildTreeBundleMarker, "marker");
        folder_.make_folder("R");
        std::filesystem::copy_file(MAZZLE_RIDAZO_PATH, folder_.at("app/mazzle-ridazo"));
    }
    QProcess* run(const QStringList& arguments) { return run(folder_.at("app/mazzle-ridazo"), arguments); }
    QProcess* run(const std::string& program, const QStringList& arguments) {
        // The offscreen platform lets the GUI start without a display. The XDG cache and data
        // folders point into the temporary folder, so the run writes nothing under the user's own
        // folders.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(folder_.at("cache")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder_.at("share")));
        process_.setProcessEnvironment(environment);
        process_.start(QString::fromStdString(program), arguments);
        // After a 120 s timeout the expectation fails but the process is still returned, so the
        // checks that follow still report. The single process_ member is reused, so a second run
        // replaces the first one's output.
        EXPECT_TRUE(process_.waitForFinished(120000));
        return &process_;
    }
    std::string error_text() {
        const std::vector<uint8_t> bytes = folder_.read_file("R/interactive-error.txt");
        return std::string(bytes.begin(), bytes.end());
    }
    TempFolder folder_;
    QProcess process_;
};

// %1 lists the other missing files after the zip: ", HDGeometry.json" when the geometry is missing
// too, and empty when only the zip is.
constexpr const char* kMissingLine =
    "The game's data is missing from the bundle (GameAssets.zip%1). Build with your own data: "
    "MAZZLE_GAME_DATA=<folder> scripts/run";

// With only the marker in the bundle, the run fails before any guest state exists, so every
// register prints as zeros. The text goes both to standard error and to interactive-error.txt,
// next to a failure picture.
TEST_F(ProcessTest, AnEmptyBundleFailsWithoutGeometryAndNamesTheMissingData) {
    QProcess* process = run({"--verify", "--reports", QString::fromStdString(folder_.at("R"))});
    EXPECT_EQ(process->exitCode(), 1);
    const QString printed = QString::fromUtf8(process->readAllStandardError());
    EXPECT_TRUE(printed.contains(QString::fromUtf8(kMissingLine).arg(QStringLiteral(", HDGeometry.json"))))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Geometria HD indisponível\nPC 00000000, LR 00000000\n")))
        << printed.toStdString();
    EXPECT_EQ(error_text(),
              "Geometria HD indisponível\nPC 00000000, LR 00000000\n"
              "r3 00000000, r4 00000000, r5 00000000, r6 00000000");
    EXPECT_TRUE(folder_.exists("R/interactive-failed.png"));
}

// With the geometry present, the missing-data line names only the zip. The run then fails later,
// while preparing the bundled data, and that is the failure text's first line.
TEST_F(ProcessTest, ABundleWithOnlyTheGeometryFailsAtTheRuntimeRoot) {
    folder_.write_text("app/bundle/HDGeometry.json", kit_geometry_json());
    QProcess* process = run({"--verify", "--reports", QString::fromStdString(folder_.at("R"))});
    EXPECT_EQ(process->exitCode(), 1);
    const QString printed = QString::fromUtf8(process->readAllStandardError());
    EXPECT_TRUE(printed.contains(QString::fromUtf8(kMissingLine).arg(QString()))) << printed.toStdString();
    EXPECT_EQ(error_text().substr(0, error_text().find('\n')),
              "Não foi possível preparar os dados incluídos no app: arquivo inválido");
}

// The program as `cmake --install` lays it out, without the game's data: the
// note names the bundle folder it reads and the files to copy there, and
// doing what it says (with the kit game's bundle) makes the program start.
TEST_F(ProcessTest, AnInstalledProgramNamesItsBundleFolderAndStartsOnceTheNamedFilesAreCopiedThere) {
    // The build is installed into a fresh prefix. The ASSERTs stop the test if cmake fails,
    // because everything after it runs the installed program.
    const std::string prefix = folder_.at("prefix");
    QProcess install;
    install.start(QStringLiteral(MAZZLE_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(MAZZLE_BUILD_DIR), QStringLiteral("--prefix"),
                   QString::fromStdString(prefix)});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    // The program names its folders as the kernel resolves them.
    const std::string resolvedPrefix = std::filesystem::canonical(prefix).string();
    const std::string bundle = resolvedPrefix + "/share/mazzle-ridazo";
    // A build made with the user's data installs it: the installed program
    // stands without it here.
    for (const char* file : {"GameAssets.zip", "HDGeometry.json"})
        std::filesystem::remove(bundle + "/" + file);
    // Unlike the build tree's bundle, the installed bundle has no marker, so the program is
    // expected to print the install-specific note below.
    EXPECT_FALSE(std::filesystem::exists(bundle + "/" + kBuildTreeBundleMarker));

    QProcess* process = run(prefix + "/bin/mazzle-ridazo",
                            {"--verify-parameters", "--reports", QString::fromStdString(folder_.at("R"))});
    EXPECT_EQ(process->exitCode(), 1);
    const QString printed = QString::fromUtf8(process->readAllStandardError());
    const QString note =
        QStringLiteral(
            "The game's data is missing from the bundle (GameAssets.zip, HDGeometry.json). Copy "
            "GameAssets.zip, HDGeometry.json and Info.json into\n    %1\nfrom the bundle of a checkout "
            "built with your own data (build/release/app/bundle after MAZZLE_GAME_DATA=<folder> "
            "scripts/run).\nOr install that build over this one:\n    cmake --install build/release --prefix "
            "%2\n")
            .arg(QString::fromStdString(bundle), QString::fromStdString(resolvedPrefix));
    // The note names the resolved bundle folder and the resolved prefix, so the printed paths must
    // match after canonical().
    EXPECT_TRUE(printed.contains(note)) << printed.toStdString();

    // overwrite_existing lets the copy replace Info.json, which the removal above left in place if
    // the install put one there.
    for (const char* file : {"GameAssets.zip", "HDGeometry.json", "Info.json"})
        std::filesystem::copy_file(std::string(MAZZLE_KIT_APP_DIR "/bundle/") + file, bundle + "/" + file,
                                   std::filesystem::copy_options::overwrite_existing);
    // The same command now passes, and the missing-data message is gone.
    process = run(prefix + "/bin/mazzle-ridazo",
                  {"--verify-parameters", "--reports", QString::fromStdString(folder_.at("R"))});
    const QString printedAfter = QString::fromUtf8(process->readAllStandardError());
    EXPECT_EQ(process->exitCode(), 0) << printedAfter.toStdString();
    EXPECT_FALSE(printedAfter.contains(QStringLiteral("missing from the bundle")))
        << printedAfter.toStdString();
    // A successful parameters check leaves parameters-verified.json in the reports folder.
    EXPECT_TRUE(folder_.exists("R/parameters-verified.json"));
}

}  // namespace
