/*
 * Decides which report files the current mode may write. mode_row picks the mode's row of kModes
 * from the flags. verify_verdict_report names the verdict file, and in the long-play row
 * environment variables switch it to the HD or transitions verdict. verify_writes_report accepts a
 * name that matches the row's verdict, one of its other files, or a failure report.
 */
#include "verify/verify_report_files.h"

#include <array>

namespace {

// A name with a "*" stands for any run of decimal digits there (the
// transition check's death captures, "death-%02d.png").
using ReportNames = std::array<const char*, 14>;

// The others array has 14 slots, and unused slots are null, which verify_writes_report skips. The
// long-play row uses 13.
struct ModeReports {
    const char* verdict;
    ReportNames others;
};

// Each enumerator indexes kModes, so the two must keep the same order.
enum ModeRow {
    kPlain,
    kStorageWrite,
    kStorageRead,
    kKeyboard,
    kHelp,
    kLongPlay,
    kQuit,
    kPanelsWrite,
    kPanelsRead,
    kParameters
};

// One row per mode, the long-play row holding the files of all three of its
// variants: a stale report of one variant must not sit beside another's.
const ModeReports kModes[] = {
    {"interactive-verified.json", {"interactive-window.png"}},
    {"storage-written.json", {"score-entered.png"}},
    {"storage-restored.json", {"scores-restored.png"}},
    {"keyboard-verified.json", {"keyboard-failed.json"}},
    {"help-verified.json", {"help-first.png", "help-last.png"}},
    {"long-play-verified.json",
     {"long-play-progress.json", "long-play-final.png", "long-play-failed.json", "hd-verified.json",
      "hd-classic.png", "hd-gameplay.png", "hd-state.bin", "transitions-verified.json",
      "transition-ready.png", "transition-next-level.png", "transition-name-entry.png",
      "transition-game-over.png", "death-*.png"}},
    {"quit-verified.json", {}},
    {"native-panels-written.json",
     {"preferences-native.png", "level-editor-hover.png", "level-editor-hover-cleared.png",
      "editor-native.png", "edited-level-playing.png"}},
    {"native-panels-restored.json", {}},
    {"parameters-verified.json", {"parameters-initial-lives.png"}},
};

// Every failure writes these, whatever the mode.
constexpr const char* kFailureReports[] = {"interactive-error.txt", "interactive-failed.png"};

// The row of the mode, tested in the dispatcher's order.
ModeRow mode_row(const VerifyFlags& flags) {
    // The parameter check wins over every other flag.
    if (flags.parameterCheck) return kParameters;
    // nativePanelsCheck 2 is the reading run, and any other nonzero value is the writing run.
    if (flags.nativePanelsCheck != 0) return flags.nativePanelsCheck == 2 ? kPanelsRead : kPanelsWrite;
    if (flags.quitCheck) return kQuit;
    if (flags.longCheck) return kLongPlay;
    if (flags.helpCheck) return kHelp;
    if (flags.keyboardCheck) return kKeyboard;
    // storageCheck 3 is the restoring run, and any other nonzero value is the writing run.
    if (flags.storageCheck != 0) return flags.storageCheck == 3 ? kStorageRead : kStorageWrite;
    return kPlain;
}

bool name_matches(const char* pattern, const QString& name) {
    const QString wanted = QString::fromLatin1(pattern);
    const qsizetype star = wanted.indexOf(u'*');
    if (star < 0) return name == wanted;
    const QString before = wanted.left(star), after = wanted.mid(star + 1);
    // The name must be longer than both fixed parts together, so at least one digit replaces the
    // star. "death-.png" fails and "death-07.png" passes.
    if (name.size() <= before.size() + after.size() || !name.startsWith(before) || !name.endsWith(after))
        return false;
    for (qsizetype i = before.size(); i < name.size() - after.size(); ++i)
        if (!name[i].isDigit() || name[i].unicode() > u'9') return false;
    return true;
}

}  // namespace

QString verify_verdict_report(const VerifyHost& host) {
    const ModeRow row = mode_row(host.flags());
    if (row == kLongPlay) {
        // The transitions variable set to "1" takes precedence over the HD one, and any other
        // value keeps the long-play verdict.
        if (host.environment("MAZZLE_VERIFY_HD_TRANSITIONS") == "1")
            return QStringLiteral("transitions-verified.json");
        if (host.environment("MAZZLE_VERIFY_HD") == "1") return QStringLiteral("hd-verified.json");
    }
    return QString::fromLatin1(kModes[row].verdict);
}

bool verify_writes_report(const VerifyHost& host, const QString& name) {
    const ModeReports& mode = kModes[mode_row(host.flags())];
    // The verdict name goes through name_matches too, so a plain name must match exactly.
    if (name_matches(mode.verdict, name)) return true;
    for (const char* other : mode.others)
        if (other != nullptr && name_matches(other, name)) return true;
    for (const char* failure : kFailureReports)
        if (name_matches(failure, name)) return true;
    return false;
}
