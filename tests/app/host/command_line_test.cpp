// The command line: the options byte for byte, the last one winning, the
// folder options taking the next argument as it is, a refused command line
// ending the process with 2 before any display is opened, and a folder name
// that is not UTF-8 failing the run rather than naming another folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "app/host/probe_application.h"
#include "app/host/probe_command_line.h"
#include "app/host/probe_host.h"
#include "tests/app/host/probe_test_support.h"
#include "tests/kit/temp_folder.h"

namespace {

// Parses into a fresh CommandLine and returns it even when refused, reporting the verdict through
// `accepted` when asked.
CommandLine parsed(const std::vector<std::string>& arguments, bool* accepted = nullptr) {
    CommandLine line;
    const bool ok = parse_command_line(arguments, &line);
    if (accepted) *accepted = ok;
    return line;
}

TEST(CommandLineTest, NoArgumentsIsNormalPlay) {
    bool accepted = false;
    const CommandLine line = parsed({}, &accepted);
    EXPECT_TRUE(accepted);
    // Mode 0 is normal play. The verification modes are 1 to 11, as the table below sets them.
    EXPECT_EQ(line.mode, 0u);
    EXPECT_FALSE(line.data);
    EXPECT_FALSE(line.reports);
}

TEST(CommandLineTest, TheLastOptionWinsAndFolderOptionsTakeTheNextArgumentAsItIs) {
    // --verify-help (5) is overridden by the later --verify (1).
    EXPECT_EQ(parsed({"--verify-help", "--verify"}).mode, 1u);
    EXPECT_EQ(parsed({"--data", "a", "--data", "b"}).data, "b");
    // Each folder option takes the next argument whatever it looks like. --verify becomes the data
    // folder and the trailing --data becomes the reports folder, so no mode option is left and the
    // mode stays 0.
    const CommandLine line = parsed({"--data", "--verify", "--reports", "--data"});
    EXPECT_EQ(line.mode, 0u);
    EXPECT_EQ(line.data, "--verify");
    EXPECT_EQ(line.reports, "--data");
    // Non-ASCII UTF-8 passes through byte for byte.
    EXPECT_EQ(parsed({"--data", "pasta é"}).data, "pasta é");
}

TEST(CommandLineTest, RefusedSpellings) {
    // Refused in turn: a folder option with nothing after it, a single dash, the wrong case, an
    // attached value, an empty argument and a stray argument after an option.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--data"},
                                               {"--reports"},
                                               {"--verify", "--data"},
                                               {"-verify"},
                                               {"--Verify"},
                                               {"--data=x"},
                                               {""},
                                               {"--verify", "extra"}}) {
        bool accepted = true;
        parsed(arguments, &accepted);
        EXPECT_FALSE(accepted) << testing::PrintToString(arguments);
    }
}

TEST(CommandLineTest, EachVerificationOptionSetsItsModeAndFlags) {
    struct Row {
        const char* option;
        VerifyMode mode;
        uint32_t storage, panels;
        bool keyboard, help, longPlay, quit, quitAfterPlay, parameters;
    };
    // Only quit-after-play sets two checks, quit among them. The storage check carries the mode
    // number (2 or 3), and the panels check carries 1 or 2.
    const Row rows[] = {
        {"--verify", 1, 0, 0, false, false, false, false, false, false},
        {"--verify-storage-write", 2, 2, 0, false, false, false, false, false, false},
        {"--verify-storage-read", 3, 3, 0, false, false, false, false, false, false},
        {"--verify-keyboard", 4, 0, 0, true, false, false, false, false, false},
        {"--verify-help", 5, 0, 0, false, true, false, false, false, false},
        {"--verify-long-play", 6, 0, 0, false, false, true, false, false, false},
        {"--verify-quit", 7, 0, 0, false, false, false, true, false, false},
        {"--verify-quit-after-play", 8, 0, 0, false, false, false, true, true, false},
        {"--verify-native-panels", 9, 0, 1, false, false, false, false, false, false},
        {"--verify-native-panels-read", 10, 0, 2, false, false, false, false, false, false},
        {"--verify-parameters", 11, 0, 0, false, false, false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        const CommandLine line = parsed({row.option});
        ASSERT_EQ(line.mode, row.mode);
        // Built from the mode alone, with no folders and null pointers. No file is opened, so
        // every descriptor is -1.
        const ProbeHost host(line.mode, std::nullopt, std::nullopt, nullptr, nullptr);
        EXPECT_TRUE(host._verify);
        EXPECT_EQ(host._storageCheck, row.storage);
        EXPECT_EQ(host._nativePanelsCheck, row.panels);
        EXPECT_EQ(host._keyboardCheck, row.keyboard);
        EXPECT_EQ(host._helpCheck, row.help);
        EXPECT_EQ(host._longCheck, row.longPlay);
        EXPECT_EQ(host._quitCheck, row.quit);
        EXPECT_EQ(host._quitAfterPlay, row.quitAfterPlay);
        EXPECT_EQ(host._parameterCheck, row.parameters);
        EXPECT_EQ(host._gameFD, -1);
        EXPECT_EQ(host._prefsFD, -1);
        EXPECT_EQ(host._lockFD, -1);
    }
    // Mode 0 leaves verification off.
    EXPECT_FALSE(ProbeHost(0, std::nullopt, std::nullopt, nullptr, nullptr)._verify);
}

TEST(CommandLineTest, ARefusedCommandLineExitsWithTwoWithoutADisplayAndPrintsNothing) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, exit status 2 and no output show that the refusal comes
    // before any display is needed.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString& argument : {QStringLiteral("--data"), QStringLiteral("-verify"),
                                    QStringLiteral("--Verify"), QStringLiteral("--data=x"), QString()}) {
        SCOPED_TRACE(argument.toStdString());
        QProcess process;
        process.setProcessEnvironment(environment);
        // The program at MAZZLE_RIDAZO_PATH gets one refused argument per run. QString() passes an
        // empty one.
        process.start(QStringLiteral(MAZZLE_RIDAZO_PATH), {argument});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        // A refused command line prints nothing on either stream.
        EXPECT_TRUE(process.readAllStandardError().isEmpty());
    }
}

// A folder name whose bytes are not UTF-8 would come back from its text as
// other bytes (the replacement character): the run would use a folder the
// user never named, and two bad spellings would share one. It fails instead,
// under the folder's own message, when the folder is claimed: status 1 and
// no folder made for it.
TEST(CommandLineTest, AFolderNameThatIsNotUtf8FailsTheRunAndMakesNoFolder) {
    struct Row {
        const char* name;
        std::vector<std::string> options;  // "@" starts a path in the test's folder
        const char* message;
        std::vector<std::string> names;  // what the test's folder holds afterwards
    };
    // The first row fails on --data itself, so the test's folder stays empty. The second row makes
    // data, then fails on --reports, so reports is never made.
    const Row rows[] = {
        {"--data",
         {"--data", "@data\xff"},
         "Pasta de pontuações indisponível\ncaminho de --data não está em UTF-8\nPC ",
         {}},
        {"--reports",
         {"--data", "@data", "--reports", "@reports\xfe"},
         "Pasta de diagnóstico indisponível\ncaminho de --reports não está em UTF-8\nPC ",
         {"data"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        std::vector<std::string> arguments{"mazzle-ridazo", "--verify-parameters"};
        for (const std::string& option : row.options)
            arguments.push_back(option[0] == '@' ? folder.at(option.substr(1)) : option);
        bool timedOut = false;
        ProbeRunSetup setup;
        setup.bundleFolder = QStringLiteral(MAZZLE_KIT_APP_DIR "/bundle");
        // The run gets fake services and a recording prompter instead of the application's own.
        setup.services = [](const QString&) { return std::make_unique<FakeServices>(); };
        setup.prompter = [] { return std::make_unique<RecordingPrompter>(); };
        // Called with the host once it exists, which is where the timeout below is armed.
        setup.created = [&timedOut](ProbeHost& host) {
            // Ends a run that never stops, so the test fails instead of hanging.
            QTimer::singleShot(30000, &host, [&timedOut] {
                timedOut = true;
                QCoreApplication::exit(99);
            });
        };
        ::testing::internal::CaptureStderr();
        // probe_main runs the whole application in this process and returns its exit status.
        const int status = probe_main(arguments, setup);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(timedOut);
        EXPECT_EQ(status, 1);
        // rfind from position 0 can only match at the start, so the output must begin with the
        // folder's message.
        EXPECT_EQ(printed.rfind(row.message, 0), 0u) << printed;
        EXPECT_EQ(folder.names(), row.names);
        // Only the second row makes data. Its single entry is the session lock.
        if (folder.exists("data")) {
            EXPECT_EQ(folder.names("data"), std::vector<std::string>{".session.lock"}) << "no reports in it";
        }
    }
}

}  // namespace
