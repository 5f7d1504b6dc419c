// The writing run reads the saved level copy back only from a regular file
// reached without links.
#include <gtest/gtest.h>

#include "tests/kit/temp_folder.h"
#include "verify/verify_level_copy.h"

namespace {

struct CopyRow {
    const char* label;
    void (*plant)(const TempFolder&);
    bool found;
};

TEST(LevelCopy, OnlyARegularFileInTheRealLevelsFolderCounts) {
    // Each row builds a different tree in a fresh temporary folder. Only the first row, a regular
    // file Levels/NATIVE-TEST holding "level", is read back.
    const CopyRow rows[] = {
        {"the copy",
         [](const TempFolder& f) {
             f.make_folder("Levels");
             f.write_text("Levels/NATIVE-TEST", "level");
         },
         true},
        {"no Levels folder", [](const TempFolder&) {}, false},
        {"larger than any level file",
         [](const TempFolder& f) {
             f.make_folder("Levels");
             // A file of 60049 bytes is refused as larger than any level file.
             f.write_text("Levels/NATIVE-TEST", std::string(60049, 'x'));
         },
         false},
        {"no copy", [](const TempFolder& f) { f.make_folder("Levels"); }, false},
        {"a folder of that name",
         [](const TempFolder& f) {
             f.make_folder("Levels");
             f.make_folder("Levels/NATIVE-TEST");
         },
         false},
        {"a link to a file",
         [](const TempFolder& f) {
             f.write_text("elsewhere", "level");
             f.make_folder("Levels");
             // A symlink in place of the file makes the read fail, even though its target holds
             // the copy.
             f.make_symlink(f.at("elsewhere"), "Levels/NATIVE-TEST");
         },
         false},
        {"Levels a link to a folder holding the copy",
         [](const TempFolder& f) {
             f.make_folder("other");
             f.write_text("other/NATIVE-TEST", "level");
             // A symlink in place of the Levels folder also makes the read fail.
             f.make_symlink(f.at("other"), "Levels");
         },
         false},
    };
    for (const CopyRow& row : rows) {
        TempFolder folder;
        row.plant(folder);
        QByteArray bytes;
        // read_level_copy works from the folder's descriptor. On failure it returns false and
        // leaves bytes empty.
        EXPECT_EQ(read_level_copy(folder.fd(), "NATIVE-TEST", &bytes), row.found) << row.label;
        EXPECT_EQ(bytes, row.found ? QByteArray("level") : QByteArray()) << row.label;
    }
}

}  // namespace
