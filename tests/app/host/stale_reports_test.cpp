// The reports an earlier run of the same mode left are removed before a
// verification run checks anything: regular files only, never through a
// link, and a file that cannot be removed stops the run; and only by the
// session that holds the folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/app/host/probe_test_support.h"
#include "tests/kit/temp_folder.h"
#include "tests/platform/fault_injection.h"

namespace {

class StaleReportsTest : public ::testing::Test {
  protected:
    StaleReportsTest() {
        folder_.make_folder("R");
        folder_.make_folder("elsewhere");
        for (const char* name : {"help-verified.json", "help-first.png", "interactive-error.txt",
                                 "storage-written.json", "notes.txt", "elsewhere/kept.json"})
            folder_.write_text(
                std::string(name).find('/') == std::string::npos ? "R/" + std::string(name) : name, name);
        folder_.make_symlink(folder_.at("elsewhere/kept.json"), "R/help-last.png");
        folder_.make_folder("R/interactive-failed.png");
    }
    // A help run's host over the reports folder "R".
    std::unique_ptr<TestHost> helpRun(VerifyMode mode = 5) {
        auto t = std::make_unique<TestHost>(mode, std::nullopt, QString::fromStdString(folder_.at("R")));
        t->harness->modeReports = {"help-verified.json", "help-first.png", "help-last.png",
                                   "interactive-error.txt", "interactive-failed.png"};
        return t;
    }
    TempFolder folder_;
};

TEST_F(StaleReportsTest, TheModesRegularFilesGoAndEverythingElseStays) {
    auto t = helpRun();
    t->host->clearStaleReports();
    EXPECT_FALSE(t->host->_failed);
    // The link and the folder under the mode's names stay, and so does what the link points at.
    EXPECT_EQ(folder_.names("R"), (std::vector<std::string>{"help-last.png", "interactive-failed.png",
                                                            "notes.txt", "storage-written.json"}));
    EXPECT_TRUE(folder_.exists("elsewhere/kept.json"));
    // Once a run: a file written afterwards is this run's own.
    folder_.write_text("R/help-verified.json", "{}");
    t->host->clearStaleReports();
    EXPECT_TRUE(folder_.exists("R/help-verified.json"));
}

TEST_F(StaleReportsTest, NormalPlayAndAMissingFolderRemoveNothing) {
    auto play = helpRun(0);
    play->host->clearStaleReports();
    EXPECT_TRUE(folder_.exists("R/help-verified.json"));
    TestHost fresh(5, std::nullopt, QString::fromStdString(folder_.at("not-yet")));
    fresh.harness->modeReports = {"help-verified.json"};
    fresh.host->clearStaleReports();
    EXPECT_FALSE(fresh.host->_failed) << "the preparation makes the folder later";
}

TEST_F(StaleReportsTest, AFileThatCannotBeRemovedStopsTheRun) {
    auto t = helpRun();
    t->open();
    {
        FaultInjection faults;
        faults.fail(FsOp::Unlinkat, 1, EBUSY);
        ::testing::internal::CaptureStderr();
        t->host->runGuarded([&] { t->host->clearStaleReports(); });
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(t->host->_failed);
    const std::vector<uint8_t> bytes = folder_.read_file("R/interactive-error.txt");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("Relatório anterior não pôde ser removido: ", 0), 0u) << text;
    EXPECT_NE(text.find(": Device or resource busy\n"), std::string::npos) << "the reason below it: " << text;
}

TEST_F(StaleReportsTest, AnUnlistableFolderStopsTheRun) {
    auto t = helpRun();
    {
        FaultInjection faults;
        faults.fail(FsOp::Readdir, 2, EIO);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(t->host->runGuarded([&] { t->host->clearStaleReports(); }));
        EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(
                      "Pasta de diagnóstico indisponível\n" + folder_.at("R") + ": Input/output error", 0),
                  0u);
    }
    EXPECT_TRUE(t->host->_failed);
}

// A second session over the same data folder, or over the same reports
// folder, fails before it removes, sweeps or writes anything there: the
// files of the session that holds them stay as they are.
TEST_F(StaleReportsTest, ARunThatCannotHoldItsFoldersTouchesNothingInThem) {
    struct Row {
        const char* name;
        const char* heldLock;
        const char* message;
    };
    const Row rows[] = {
        {"its data folder", "D/.session.lock", "Outra sessão do Mazzle está usando estas pontuações"},
        {"its reports folder", "R/.session.lock",
         "Outra sessão do Mazzle está usando esta pasta de diagnóstico"},
    };
    folder_.make_folder("D");
    folder_.write_file("R/.mazzle-0badf00d.tmp", {1});  // the other session's write under way
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        folder_.write_text(row.heldLock, "");
        const int other = open(folder_.at(row.heldLock).c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        const std::vector<std::string> before = folder_.names("R");
        auto t = helpRun();
        t->host->_prefsPath = QString::fromStdString(folder_.at("D"));
        ::testing::internal::CaptureStderr();
        t->host->applicationDidFinishLaunching();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        close(other);
        EXPECT_EQ(printed.rfind(row.message, 0), 0u) << printed;
        EXPECT_TRUE(t->host->_failed);
        EXPECT_EQ(folder_.names("R"), before);
        const std::vector<uint8_t> text = folder_.read_file("R/interactive-error.txt");
        EXPECT_EQ(std::string(text.begin(), text.end()), "interactive-error.txt")
            << "the earlier run's, kept";
        EXPECT_TRUE(folder_.exists("R/.mazzle-0badf00d.tmp"));
    }
}

}  // namespace
