// Which reports each mode writes: its success report, which decides the
// run's exit status, and every file an earlier run of the same mode may
// have left for the next run to remove.
#include <gtest/gtest.h>

#include "app/host/probe_command_line.h"
#include "tests/verify/fake_verify_host.h"
#include "verify/verify_report_files.h"

namespace {

// `writes` and `keeps` name files the mode must and must not count as its own.
struct ModeRow {
    VerifyMode mode;
    const char* environment;  // a variable set to "1", or null
    const char* verdict;
    std::vector<const char*> writes;
    std::vector<const char*> keeps;
};

// Each mode owns its verdict report, the two failure files and its writes, and rejects its keeps.
// Mode 6 picks its variant from the environment. The keeps show the death picture pattern:
// death-03.png and death-117.png match, but not an empty number, letters, or anything after .png.
// Modes 7 and 8 share quit-verified.json.
TEST(ReportFiles, EachModeOwnsItsReportsAndTheFailureFiles) {
    const ModeRow rows[] = {
        {1, nullptr, "interactive-verified.json", {"interactive-window.png"}, {"help-verified.json"}},
        {2, nullptr, "storage-written.json", {"score-entered.png"}, {"storage-restored.json"}},
        // The read-back runs keep what the writing run left for them.
        {3,
         nullptr,
         "storage-restored.json",
         {"scores-restored.png"},
         {"storage-written.json", "score-entered.png"}},
        {4, nullptr, "keyboard-verified.json", {"keyboard-failed.json"}, {"long-play-failed.json"}},
        {5, nullptr, "help-verified.json", {"help-first.png", "help-last.png"}, {"interactive-window.png"}},
        {6,
         nullptr,
         "long-play-verified.json",
         {"long-play-progress.json", "long-play-final.png", "long-play-failed.json", "hd-verified.json",
          "transitions-verified.json", "death-03.png", "death-117.png", "transition-ready.png"},
         {"death-.png", "death-3a.png", "death-03.png.tmp", "keyboard-failed.json"}},
        {6,
         "MAZZLE_VERIFY_HD",
         "hd-verified.json",
         {"hd-classic.png", "hd-gameplay.png", "hd-state.bin"},
         {}},
        {6, "MAZZLE_VERIFY_HD_TRANSITIONS", "transitions-verified.json", {"transition-game-over.png"}, {}},
        {7, nullptr, "quit-verified.json", {}, {"storage-written.json"}},
        {8, nullptr, "quit-verified.json", {}, {}},
        {9,
         nullptr,
         "native-panels-written.json",
         {"preferences-native.png", "level-editor-hover.png", "level-editor-hover-cleared.png",
          "editor-native.png", "edited-level-playing.png"},
         {"native-panels-restored.json"}},
        {10, nullptr, "native-panels-restored.json", {}, {"native-panels-written.json", "editor-native.png"}},
        {11, nullptr, "parameters-verified.json", {"parameters-initial-lives.png"}, {"Mazzle Data"}},
    };
    for (const ModeRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + (row.environment ? row.environment : ""));
        FakeVerifyHost host;
        // verify_flags turns the mode number into the host's flags.
        host.modeFlags = verify_flags(row.mode);
        if (row.environment) host.env[row.environment] = "1";
        EXPECT_EQ(verify_verdict_report(host).toStdString(), row.verdict);
        EXPECT_TRUE(verify_writes_report(host, QString::fromLatin1(row.verdict)));
        for (const char* name : {"interactive-error.txt", "interactive-failed.png"})
            EXPECT_TRUE(verify_writes_report(host, QString::fromLatin1(name))) << name;
        for (const char* name : row.writes)
            EXPECT_TRUE(verify_writes_report(host, QString::fromLatin1(name))) << name;
        for (const char* name : row.keeps)
            EXPECT_FALSE(verify_writes_report(host, QString::fromLatin1(name))) << name;
    }
}

// Only the exact value "1" selects a long-play variant, as the checks read it.
TEST(ReportFiles, OnlyTheValueOneSelectsAVariant) {
    // "true" and "01" are not "1", so mode 6 keeps its plain long-play report.
    FakeVerifyHost host;
    host.modeFlags = verify_flags(6);
    host.env["MAZZLE_VERIFY_HD"] = "true";
    host.env["MAZZLE_VERIFY_HD_TRANSITIONS"] = "01";
    EXPECT_EQ(verify_verdict_report(host), QStringLiteral("long-play-verified.json"));
}

}  // namespace
