// The kit app of the build tree (the executable copied beside a bundle of the
// kit game, what scripts/run starts without MAZZLE_GAME_DATA): its bundle is
// complete and current, its game reaches the title menu with the HD title
// scene, and the executable itself boots it without failing.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "tests/app/host/probe_kit_fixture.h"

namespace {

const std::string kKitApp = MAZZLE_KIT_APP_DIR;
const QString kKitBundle = QStringLiteral(MAZZLE_KIT_APP_DIR "/bundle");

std::vector<uint8_t> file_bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(KitAppTest, TheBundleHoldsTheCurrentKitGameAndTheExecutableIsTheBuiltOne) {
    EXPECT_EQ(probe_missing_data_note(kKitBundle), QString());
    const std::vector<uint8_t> archive = file_bytes(kKitApp + "/bundle/GameAssets.zip");
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(archive, kit_bundle::game_assets_archive()) << "the kit app's archive is not the kit game's";
    const std::string info = text(file_bytes(kKitApp + "/bundle/Info.json"));
    EXPECT_EQ(info, kit_bundle::info_json(archive));
    const QJsonObject infoObject = QJsonDocument::fromJson(QByteArray::fromStdString(info)).object();
    EXPECT_EQ(infoObject.value(QStringLiteral("MazzleAssetSHA256")).toString().toStdString(),
              kit_bundle::sha256_hex(archive));
    EXPECT_EQ(text(file_bytes(kKitApp + "/bundle/HDGeometry.json")), kit_geometry_json());
    EXPECT_FALSE(QImage(kKitBundle + QStringLiteral("/MazzleRidazo.png")).isNull());
    EXPECT_EQ(file_bytes(kKitApp + "/mazzle-ridazo"), file_bytes(MAZZLE_RIDAZO_PATH));
}

// The colour of the presented picture at (x, y) of the game's 640 x 480.
QColor at(const ProbeHost& host, int x, int y) {
    return host._view->bitmap.pixelColor(x, y);
}

TEST(KitAppTest, ItsGameReachesTheTitleMenuWithTheHDScene) {
    TempFolder folder;
    ScopedEnvironment caches("XDG_CACHE_HOME", folder.at("cache").c_str());
    ScopedEnvironment data("XDG_DATA_HOME", folder.at("share").c_str());
    struct Seen {
        int16_t screen = 0;
        uint32_t mainMenu = 0;
        bool hdTitle = false;
        QColor background, banner, item;
        std::string failure;
    } seen;
    ProbeRunSetup setup;
    setup.bundleFolder = kKitBundle;
    setup.services = [](const QString& bundle) { return std::make_unique<KitServices>(bundle); };
    setup.prompter = [] { return std::make_unique<RecordingPrompter>(); };
    setup.created = [&seen](ProbeHost& host) {
        auto* step = new QTimer(&host);
        auto ticks = std::make_shared<int>(0);
        auto onTitle = std::make_shared<int>(0);
        QObject::connect(step, &QTimer::timeout, &host, [&host, &seen, ticks, onTitle] {
            if (host._failed || ++*ticks > 4000) {
                seen.failure = host._failed ? "failed" : "timed out on screen " + std::to_string(seen.screen);
                host.terminate();
                return;
            }
            if (!host._prepared || !host._view) return;
            uint32_t screen = 0;
            if (ppc_load16_signed(&host._state, game_globals::screen.address, &screen) != 0) return;
            seen.screen = static_cast<int16_t>(screen);
            if (seen.screen != 1) return;
            // The title is drawn after the screen changes: wait for its picture.
            ppc_load32(&host._state, game_globals::mainMenu.address, &seen.mainMenu);
            seen.hdTitle = host._renderer && host._renderer->enabled() && host._renderer->supportedFrame();
            seen.background = at(host, 60, 300);
            seen.banner = at(host, 175, 75);
            seen.item = at(host, 320, 215);
            if (seen.banner == QColor(Qt::black) && ++*onTitle < 400) return;
            host.terminate();
        });
        step->start(5);
    };
    const int status = probe_main({"mazzle-ridazo", "--data", folder.at("data")}, setup);
    EXPECT_EQ(seen.failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen.screen, 1);
    EXPECT_NE(seen.mainMenu, 0u) << "no title menu record";
    EXPECT_TRUE(seen.hdTitle) << "the HD renderer does not draw the title menu";
    // Navy all round, the yellow banner, a grey item bar.
    EXPECT_TRUE(seen.background.blue() > seen.background.red() + 20 &&
                seen.background.red() == seen.background.green())
        << seen.background.name().toStdString();
    EXPECT_TRUE(seen.banner.red() > 180 && seen.banner.green() > 180 && seen.banner.blue() < 60)
        << seen.banner.name().toStdString();
    EXPECT_TRUE(seen.item.red() == seen.item.green() && seen.item.green() == seen.item.blue() &&
                seen.item.red() > 40)
        << seen.item.name().toStdString();
}

TEST(KitAppTest, TheExecutableBootsItsKitBundleWithoutFailing) {
    TempFolder folder;
    folder.make_folder("R");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(folder.at("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder.at("share")));
    QProcess process;
    process.setProcessEnvironment(environment);
    // A verification run ends at once with status 1 when the launch or the
    // boot fails; no check ends it otherwise, so it still runs afterwards.
    process.start(
        QString::fromStdString(kKitApp + "/mazzle-ridazo"),
        {QStringLiteral("--verify"), QStringLiteral("--data"), QString::fromStdString(folder.at("data")),
         QStringLiteral("--reports"), QString::fromStdString(folder.at("R"))});
    ASSERT_TRUE(process.waitForStarted());
    const bool ended = process.waitForFinished(6000);
    const QString printed = QString::fromUtf8(process.readAllStandardError());
    EXPECT_FALSE(ended) << "status " << process.exitCode() << ": " << printed.toStdString();
    EXPECT_FALSE(folder.exists("R/interactive-error.txt"));
    EXPECT_FALSE(printed.contains(QStringLiteral("missing"))) << printed.toStdString();
    EXPECT_TRUE(folder.exists("data/.session.lock")) << "the game did not boot into its data folder";
    process.kill();
    process.waitForFinished();
}

// The kit app started on the data folder "data" of `folder`, up to where
// its first boot has written the preferences file (the launch goes on in the
// same event, so a signal sent then is handled once the game is up).
struct BootedKitApp {
    QProcess process;
    struct stat booted {};

    BootedKitApp(const TempFolder& folder, QStringList arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(folder.at("cache")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder.at("share")));
        process.setProcessEnvironment(environment);
        arguments << QStringLiteral("--data") << QString::fromStdString(folder.at("data"));
        process.start(QString::fromStdString(kKitApp + "/mazzle-ridazo"), arguments);
        EXPECT_TRUE(process.waitForStarted());
        for (int wait = 0; wait < 600; ++wait) {
            if (stat(folder.at("data/Mazzle Data").c_str(), &booted) == 0 && booted.st_size == 1878) return;
            if (process.waitForFinished(50)) break;
        }
        ADD_FAILURE() << "no boot: " << QString::fromUtf8(process.readAllStandardError()).toStdString();
    }
    ~BootedKitApp() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Sends SIGTERM and waits for the exit; false when it did not end.
    bool terminated() {
        process.terminate();
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    }
};

// A logout or a closed terminal sends SIGTERM: the game quits through its
// quit gate and saves, as from the menu.
TEST(KitAppTest, SigtermQuitsThroughTheGateAndSaves) {
    TempFolder folder;
    BootedKitApp app(folder, {});
    ASSERT_EQ(app.booted.st_size, 1878);
    ASSERT_TRUE(app.terminated());
    EXPECT_EQ(app.process.exitCode(), 0)
        << QString::fromUtf8(app.process.readAllStandardError()).toStdString();
    struct stat saved {};
    ASSERT_EQ(stat(folder.at("data/Mazzle Data").c_str(), &saved), 0);
    EXPECT_NE(saved.st_ino, app.booted.st_ino) << "the quit's save replaces the file";
    EXPECT_EQ(saved.st_size, 1878);
    EXPECT_FALSE(folder.exists("data/Diagnostics/interactive-error.txt"));
}

// A verification run cut short by a signal did not check everything: it
// fails with its report rather than ending as passed.
TEST(KitAppTest, SigtermFailsAVerificationRunThatHasNotFinished) {
    TempFolder folder;
    folder.make_folder("R");
    BootedKitApp app(folder, {QStringLiteral("--verify"), QStringLiteral("--reports"),
                              QString::fromStdString(folder.at("R"))});
    ASSERT_EQ(app.booted.st_size, 1878);
    ASSERT_TRUE(app.terminated());
    EXPECT_EQ(app.process.exitCode(), 1);
    const std::vector<uint8_t> report = folder.read_file("R/interactive-error.txt");
    EXPECT_EQ(text(report).substr(0, text(report).find('\n')), "Verificação interrompida por um sinal");
    EXPECT_FALSE(folder.exists("R/interactive-verified.json"));
}

}  // namespace
