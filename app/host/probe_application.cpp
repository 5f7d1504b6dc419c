#include "app/host/probe_application.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/host/probe_command_line.h"
#include "app/host/probe_host.h"
#include "app/host/probe_quit_signals.h"
#include "app/runtime_root/path_text.h"

namespace {

// The game's data files the bundle gets from MAZZLE_GAME_DATA.
constexpr const char* kGameDataFiles[] = {"GameAssets.zip", "HDGeometry.json"};

// Where `cmake --install` puts the bundle, below the prefix.
constexpr const char* kInstalledBundleSuffix = "/share/mazzle-ridazo";

// A folder named on the command line, as text. A name that is not UTF-8 is
// refused (*refusal) rather than taken for the other folder its text names.
std::optional<QString> folder_text(const std::optional<std::string>& path, const char* option,
                                   QString* refusal) {
    if (!path) return std::nullopt;
    return path_text(QByteArray::fromStdString(*path), option, refusal);
}

// `text` as one word of a POSIX shell: as it is when the shell takes each of
// its characters literally, else in single quotes, a quote in it written
// '\''. So a command printed with it names `text` when pasted into a shell.
QString shell_word(const QString& text) {
    const auto literal = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("_@%+=:,./-").contains(c);
    };
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), literal)) return text;
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

// How to supply the data. A build tree's bundle is remade by its configure,
// so rebuilding with the data is the way; any other bundle takes files
// copied into it, and the digests in Info.json come from a build with the
// data, so Info.json is copied from the same bundle as the data. The folder
// and the command stand indented on lines of their own, to be copied whole:
// the alert never wraps them.
QString supply_advice(const QString& bundleFolder) {
    if (QFileInfo(bundleFolder + QLatin1Char('/') + QLatin1String(kBuildTreeBundleMarker)).isFile())
        return QStringLiteral("Build with your own data: MAZZLE_GAME_DATA=<folder> scripts/run");
    const QString indent = QLatin1String(kWholeLineIndent);
    QString advice =
        QStringLiteral(
            "Copy GameAssets.zip, HDGeometry.json and Info.json into\n%1%2\nfrom the bundle of a "
            "checkout built with your own data (build/release/app/bundle after "
            "MAZZLE_GAME_DATA=<folder> scripts/run).")
            .arg(indent, bundleFolder);
    if (bundleFolder.endsWith(QLatin1String(kInstalledBundleSuffix))) {
        const QString prefix = bundleFolder.chopped(qsizetype(std::strlen(kInstalledBundleSuffix)));
        advice += QStringLiteral(
                      "\nOr install that build over this one:\n%1cmake --install build/release --prefix %2")
                      .arg(indent, shell_word(prefix.isEmpty() ? QStringLiteral("/") : prefix));
    }
    return advice;
}

}  // namespace

QString probe_missing_data_note(const QString& bundleFolder) {
    QStringList missing;
    for (const char* file : kGameDataFiles)
        if (!QFileInfo(bundleFolder + QLatin1Char('/') + QLatin1String(file)).isFile())
            missing << QLatin1String(file);
    if (missing.isEmpty()) return {};
    return QStringLiteral("The game's data is missing from the bundle (%1). %2")
        .arg(missing.join(QStringLiteral(", ")), supply_advice(bundleFolder));
}

int probe_main(const std::vector<std::string>& arguments, const ProbeRunSetup& setup) {
    CommandLine line;
    const std::vector<std::string> options(arguments.empty() ? arguments.begin() : arguments.begin() + 1,
                                           arguments.end());
    if (!parse_command_line(options, &line)) return kRefusedCommandLineStatus;

    // Tests run inside their own application object; the program makes one.
    static int argc = 1;
    static char name[] = "mazzle-ridazo";
    static char* argv[] = {name, nullptr};
    std::optional<QApplication> application;
    if (!QCoreApplication::instance()) application.emplace(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString bundleFolder = setup.bundleFolder.isEmpty() ? probe_bundle_folder() : setup.bundleFolder;
    const QString missingData = probe_missing_data_note(bundleFolder);
    if (!missingData.isEmpty()) std::fprintf(stderr, "%s\n", missingData.toUtf8().constData());

    QString dataRefusal;
    QString reportsRefusal;
    const std::optional<QString> data = folder_text(line.data, "--data", &dataRefusal);
    const std::optional<QString> reports = folder_text(line.reports, "--reports", &reportsRefusal);
    ProbeHost host(line.mode, data, reports,
                   setup.services ? setup.services(bundleFolder) : probe_bundle_services(bundleFolder),
                   setup.prompter ? setup.prompter() : probe_message_box_prompter());
    // Refused when the folder is claimed, as an empty name is.
    if (!dataRefusal.isEmpty()) host._dataRefusal = dataRefusal;
    if (!reportsRefusal.isEmpty()) host._reportsRefusal = reportsRefusal;
    host._missingDataNote = missingData;
    QMenu applicationMenu(QStringLiteral("Mazzle"));
    QAction* quit = applicationMenu.addAction(QStringLiteral("Encerrar Mazzle"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &host, &ProbeHost::terminate);
    // A logout, Ctrl+C or a closed terminal quits through the same gate.
    ProbeQuitSignals quitSignals;
    QObject::connect(&quitSignals, &ProbeQuitSignals::quitRequested, &host, &ProbeHost::terminateOnSignal);
    host._applicationMenu = &applicationMenu;
    if (setup.created) setup.created(host);

    QTimer::singleShot(0, &host, &ProbeHost::applicationDidFinishLaunching);
    QCoreApplication::exec();
    host.applicationWillTerminate();
    return host.exitStatus();
}
