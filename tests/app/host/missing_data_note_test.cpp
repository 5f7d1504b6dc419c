// The note for a bundle without the game's data: it names the missing files
// and advises what works where the bundle is. The build tree's bundle (with
// the build's marker) is remade by a rebuild with the data; an installed one
// takes the data files and their digests copied into its folder, which the
// note names, and under an install prefix also a reinstall over it.
#include <gtest/gtest.h>

#include <QString>

#include "app/host/probe_application.h"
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

constexpr const char* kCopyAdvice =
    "Copy GameAssets.zip, HDGeometry.json and Info.json into %1 from the bundle of a checkout built "
    "with your own data (build/release/app/bundle after MAZZLE_GAME_DATA=<folder> scripts/run).";

const std::string kInstalledBoth = std::string(
                                       "The game's data is missing from the bundle (GameAssets.zip, "
                                       "HDGeometry.json). ") +
                                   kCopyAdvice +
                                   " Or install that build over this one: cmake --install build/release "
                                   "--prefix %2";
const std::string kInstalledArchive =
    std::string("The game's data is missing from the bundle (GameAssets.zip). ") + kCopyAdvice +
    " Or install that build over this one: cmake --install build/release --prefix %2";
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
        EXPECT_EQ(probe_missing_data_note(bundle).toStdString(), expected.toStdString());
    }
}

}  // namespace
