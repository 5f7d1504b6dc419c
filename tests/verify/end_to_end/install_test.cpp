// `cmake --install` into a fresh prefix: the program, its bundle, its icon
// and its desktop entry land where a desktop finds them, and the installed
// program, given the kit game's bundle, runs a verification mode to the end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/kit/bundle/kit_bundle.h"
#include "tests/verify/end_to_end/verify_app_run.h"

namespace {

TEST(InstallEndToEnd, TheInstalledProgramRunsWithTheKitBundle) {
    VerifyAppRun run;
    const AppRunResult installed =
        run.runProgram(QStringLiteral(MAZZLE_CMAKE_COMMAND),
                       {QStringLiteral("--install"), QStringLiteral(MAZZLE_BINARY_DIR),
                        QStringLiteral("--prefix"), QString::fromStdString(run.at("prefix"))});
    ASSERT_EQ(installed.status, 0) << installed.standardError.toStdString();

    struct stat program {};
    ASSERT_EQ(stat(run.at("prefix/bin/mazzle-ridazo").c_str(), &program), 0);
    EXPECT_TRUE(S_ISREG(program.st_mode) && (program.st_mode & S_IXUSR) != 0);
    EXPECT_TRUE(run.exists("prefix/share/mazzle-ridazo/Info.json"));
    EXPECT_TRUE(run.exists("prefix/share/mazzle-ridazo/MazzleRidazo.png"));
    EXPECT_EQ(run.text("prefix/share/icons/hicolor/256x256/apps/mazzle-ridazo.png"),
              run.text("prefix/share/mazzle-ridazo/MazzleRidazo.png"));
    const std::string entry = run.text("prefix/share/applications/mazzle-ridazo.desktop");
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Mazzle Dorudo\n",
                             "\nExec=mazzle-ridazo\n", "\nIcon=mazzle-ridazo\n", "\nCategories=Game;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << "no line " << line << " in\n" << entry;

    // The build's own bundle holds the user's data only when given; the
    // kit game's takes its place.
    kit_bundle::write_bundle(run.at("prefix/share/mazzle-ridazo"));
    const AppRunResult played =
        run.runProgram(QString::fromStdString(run.at("prefix/bin/mazzle-ridazo")),
                       {QStringLiteral("--verify-parameters"), QStringLiteral("--data"),
                        QString::fromStdString(run.at("data")), QStringLiteral("--reports"),
                        QString::fromStdString(run.at("reports"))});
    EXPECT_EQ(played.status, 0) << played.standardError.toStdString();
    EXPECT_TRUE(run.exists("reports/parameters-verified.json"));
}

}  // namespace
