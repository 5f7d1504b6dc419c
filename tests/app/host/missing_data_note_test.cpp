// The note for a bundle without the game's data: it names the missing files
// and advises what works where the bundle is. The build tree's bundle (with
// the build's marker) is remade by a rebuild with the data; an installed one
// takes the data files and their digests copied into its folder, which the
// note names, and under an install prefix also a reinstall over it, its
// prefix quoted for the shell where it must be. The failure alert shows the
// folder, the command and a refused archive's path whole, however long.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QString>
#include <cstring>
#include <memory>

#include "app/host/probe_application.h"
#include "app/runtime_root/bundle.h"
#include "app/runtime_root/runtime_root.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/temp_folder.h"

namespace {

struct NoteRow {
    const char* what;
    std::string bundle;  // the bundle folder, relative to the test's folder
    bool buildTree;      // the build's marker is in it
    bool geometry;       // HDGeometry.json is in it
    bool archive;        // GameAssets.zip is in it
    // The expected note, with %1 standing for the bundle folder and %2 for
    // the test's folder (the install prefix).
    const char* note;
};

// The folder and the command each stand indented on a line of their own,
// which the alert never wraps.
constexpr const char* kCopyAdvice =
    "Copy GameAssets.zip, HDGeometry.json and Info.json into\n    %1\nfrom the bundle of a checkout built "
    "with your own data (build/release/app/bundle after MAZZLE_GAME_DATA=<folder> scripts/run).";
constexpr const char* kReinstallAdvice =
    "\nOr install that build over this one:\n    cmake --install build/release --prefix %2";

const std::string kInstalledBoth =
    std::string("The game's data is missing from the bundle (GameAssets.zip, HDGeometry.json). ") +
    kCopyAdvice + kReinstallAdvice;
const std::string kInstalledArchive =
    std::string("The game's data is missing from the bundle (GameAssets.zip). ") + kCopyAdvice +
    kReinstallAdvice;
// A prefix the shell would split or expand is printed quoted.
const std::string kInstalledWithSpace =
    std::string("The game's data is missing from the bundle (GameAssets.zip, HDGeometry.json). ") +
    kCopyAdvice +
    "\nOr install that build over this one:\n    cmake --install build/release --prefix '%2/in st'";
const std::string kInstalledWithQuote =
    std::string("The game's data is missing from the bundle (GameAssets.zip, HDGeometry.json). ") +
    kCopyAdvice +
    "\nOr install that build over this one:\n    cmake --install build/release --prefix '%2/it'\\''s $HOME'";
const std::string kElsewhere =
    std::string("The game's data is missing from the bundle (GameAssets.zip, HDGeometry.json). ") +
    kCopyAdvice;

TEST(MissingDataNoteTest, TheAdviceFollowsWhereTheBundleIs) {
    const NoteRow rows[] = {
        {"build tree, empty", "build/app/bundle", true, false, false,
         "The game's data is missing from the bundle (GameAssets.zip, HDGeometry.json). Build with your own "
         "data: MAZZLE_GAME_DATA=<folder> scripts/run"},
        {"build tree, geometry only", "build/app/bundle", true, true, false,
         "The game's data is missing from the bundle (GameAssets.zip). Build with your own data: "
         "MAZZLE_GAME_DATA=<folder> scripts/run"},
        {"build tree, complete", "build/app/bundle", true, true, true, ""},
        {"installed, empty", "share/mazzle-ridazo", false, false, false, kInstalledBoth.c_str()},
        {"installed, geometry only", "share/mazzle-ridazo", false, true, false, kInstalledArchive.c_str()},
        {"installed, complete", "share/mazzle-ridazo", false, true, true, ""},
        {"installed under a prefix with a space", "in st/share/mazzle-ridazo", false, false, false,
         kInstalledWithSpace.c_str()},
        {"installed under a prefix with a quote and a dollar", "it's $HOME/share/mazzle-ridazo", false, false,
         false, kInstalledWithQuote.c_str()},
        // The executable copied beside a bundle folder of its own, no prefix.
        {"elsewhere, empty", "app/bundle", false, false, false, kElsewhere.c_str()},
    };
    for (const NoteRow& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        for (size_t slash = 0; slash != std::string::npos;) {
            slash = row.bundle.find('/', slash + 1);
            folder.make_folder(row.bundle.substr(0, slash));
        }
        if (row.buildTree) folder.write_text(row.bundle + "/" + kBuildTreeBundleMarker, "marker");
        if (row.geometry) folder.write_text(row.bundle + "/HDGeometry.json", kit_geometry_json());
        if (row.archive) folder.write_text(row.bundle + "/GameAssets.zip", "archive");
        const QString bundle = QString::fromStdString(folder.at(row.bundle));
        const QString expected = QString::fromUtf8(row.note)
                                     .replace(QStringLiteral("%1"), bundle)
                                     .replace(QStringLiteral("%2"), QString::fromStdString(folder.path()));
        const QString note = probe_missing_data_note(bundle);
        EXPECT_EQ(note.toStdString(), expected.toStdString());
        // The command, pasted into a POSIX shell, names the real prefix.
        const QString command = QStringLiteral("    cmake --install");
        const qsizetype at = note.indexOf(command);
        if (at < 0) continue;
        QProcess shell;
        shell.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("cmake() { printf '%s\\n' \"$@\"; }; ") + note.mid(at)});
        ASSERT_TRUE(shell.waitForFinished(30000));
        const QString prefix = bundle.chopped(qsizetype(std::strlen("/share/mazzle-ridazo")));
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).toStdString(),
                  ("--install\nbuild/release\n--prefix\n" + prefix + "\n").toStdString());
    }
}

// Wrapped like the sentences, a long folder, command or archive path would be
// broken where a path allows it ("/", "-"): the alert widens to keep each on
// one line. The rows: the installed program's advice, and an archive its
// digest value does not vouch for.
TEST(MissingDataNoteTest, TheAlertKeepsTheFolderAndTheCommandWhole) {
    TempFolder folder;
    const std::string bundle = "an-install-prefix-long-enough-to-be-wrapped/share/mazzle-ridazo";
    for (const char* made : {"an-install-prefix-long-enough-to-be-wrapped",
                             "an-install-prefix-long-enough-to-be-wrapped/share", bundle.c_str()})
        folder.make_folder(made);
    const QString bundleFolder = QString::fromStdString(folder.at(bundle));
    const QString note = probe_missing_data_note(bundleFolder);
    folder.write_text(bundle + "/GameAssets.zip", "archive");
    folder.write_text(bundle + "/Info.json", "{\"MazzleAssetSHA256\": \"" + std::string(64, 'a') + "\"}");
    QString mismatch;
    EXPECT_TRUE(classic_runtime_root(Bundle(bundleFolder), &mismatch).isEmpty());
    struct Row {
        const char* what;
        QString details;
        QStringList whole;  // the lines to keep whole
    };
    const QString indent = QLatin1String(kWholeLineIndent);
    const Row rows[] = {
        {"installed program's advice",
         QStringLiteral("Geometria HD indisponível\n\n") + note,
         {indent + bundleFolder,
          indent + QStringLiteral("cmake --install build/release --prefix ") +
              QString::fromStdString(folder.at("an-install-prefix-long-enough-to-be-wrapped"))}},
        {"digest mismatch",
         QStringLiteral("Não foi possível preparar os dados incluídos no app: ") + mismatch,
         {indent + bundleFolder + QStringLiteral("/GameAssets.zip")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStringList whole;
        for (const QString& line : row.details.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(kWholeLineIndent))) whole << line;
        EXPECT_EQ(whole, row.whole) << row.details.toStdString();

        auto dismissed = std::make_shared<bool>(false);
        probe_message_box_prompter()->showFailure(nullptr, QStringLiteral("A execução do jogo parou"),
                                                  row.details, [dismissed] { *dismissed = true; });
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
        ASSERT_NE(box, nullptr);
        {
            const auto closeBox = qScopeGuard([box] { box->close(); });
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            ASSERT_NE(label, nullptr);
            const QFontMetrics metrics = label->fontMetrics();
            for (const QString& line : row.whole)
                EXPECT_GE(label->width(), metrics.horizontalAdvance(line)) << line.toStdString();
        }
        EXPECT_TRUE(*dismissed) << "closing the alert runs what follows it";
    }
}

}  // namespace
