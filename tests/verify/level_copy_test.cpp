// The writing run's test for the saved level copy takes only a regular file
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
    const CopyRow rows[] = {
        {"the copy",
         [](const TempFolder& f) {
             f.make_folder("Levels");
             f.write_text("Levels/NATIVE-TEST", "level");
         },
         true},
        {"no Levels folder", [](const TempFolder&) {}, false},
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
             f.make_symlink(f.at("elsewhere"), "Levels/NATIVE-TEST");
         },
         false},
        {"Levels a link to a folder holding the copy",
         [](const TempFolder& f) {
             f.make_folder("other");
             f.write_text("other/NATIVE-TEST", "level");
             f.make_symlink(f.at("other"), "Levels");
         },
         false},
    };
    for (const CopyRow& row : rows) {
        TempFolder folder;
        row.plant(folder);
        EXPECT_EQ(level_copy_exists(folder.fd(), "NATIVE-TEST"), row.found) << row.label;
    }
}

}  // namespace
