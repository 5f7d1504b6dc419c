// `cmake --install` into a fresh prefix: the program, its bundle, its icon
// and its desktop entry land where a desktop finds them, and the installed
// program, given the kit game's bundle, runs a verification mode to the end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "tests/kit/bundle/kit_bundle.h"
#include "tests/kit/temp_folder.h"

namespace {

struct ProcessResult {
    int status = -1;  // -1 when it crashed or did not end in time
    QString output;
};

ProcessResult run_process(const QString& program, const QStringList& arguments, const TempFolder& folder,
                          int timeoutMs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder.at("share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(folder.at("cache")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder.path()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.status = process.exitCode();
    }
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

std::string text_of(const TempFolder& folder, const std::string& relative) {
    const std::vector<uint8_t> bytes = folder.read_file(relative);
    return std::string(bytes.begin(), bytes.end());
}

TEST(InstallEndToEnd, TheInstalledProgramRunsWithTheKitBundle) {
    TempFolder folder;
    for (const char* name : {"data", "reports", "share", "cache"}) folder.make_folder(name);
    const ProcessResult installed =
        run_process(QStringLiteral(MAZZLE_CMAKE_COMMAND),
                    {QStringLiteral("--install"), QStringLiteral(MAZZLE_BINARY_DIR),
                     QStringLiteral("--prefix"), QString::fromStdString(folder.at("prefix"))},
                    folder, 120000);
    ASSERT_EQ(installed.status, 0) << installed.output.toStdString();

    struct stat program {};
    ASSERT_EQ(stat(folder.at("prefix/bin/mazzle-ridazo").c_str(), &program), 0);
    EXPECT_TRUE(S_ISREG(program.st_mode) && (program.st_mode & S_IXUSR) != 0);
    EXPECT_TRUE(folder.exists("prefix/share/mazzle-ridazo/Info.json"));
    EXPECT_TRUE(folder.exists("prefix/share/mazzle-ridazo/MazzleRidazo.png"));
    EXPECT_EQ(folder.read_file("prefix/share/icons/hicolor/256x256/apps/mazzle-ridazo.png"),
              folder.read_file("prefix/share/mazzle-ridazo/MazzleRidazo.png"));
    const std::string entry = text_of(folder, "prefix/share/applications/mazzle-ridazo.desktop");
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Mazzle Dorudo\n",
                             "\nExec=mazzle-ridazo\n", "\nIcon=mazzle-ridazo\n", "\nCategories=Game;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << "no line " << line << " in\n" << entry;

    // The build's own bundle holds the user's data only when given; the
    // kit game's takes its place.
    kit_bundle::write_bundle(folder.at("prefix/share/mazzle-ridazo"));
    const ProcessResult played =
        run_process(QString::fromStdString(folder.at("prefix/bin/mazzle-ridazo")),
                    {QStringLiteral("--verify-parameters"), QStringLiteral("--data"),
                     QString::fromStdString(folder.at("data")), QStringLiteral("--reports"),
                     QString::fromStdString(folder.at("reports"))},
                    folder, 120000);
    EXPECT_EQ(played.status, 0) << played.output.toStdString();
    EXPECT_TRUE(folder.exists("reports/parameters-verified.json"));
}

}  // namespace
