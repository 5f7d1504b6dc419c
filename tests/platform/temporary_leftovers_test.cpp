// What an interrupted atomic write left behind is removed, and nothing else:
// only regular files named exactly as the writer names its temporary files.
#include "platform/temporary_leftovers.h"

#include <sys/stat.h>

#include "platform/atomic_replace.h"
#include "tests/kit/temp_folder.h"
#include "tests/platform/fault_injection.h"

namespace {

// Fixture providing folder_, the scratch folder whose descriptor the remover scans.
class TemporaryLeftoversTest : public TempFolderTest {};

// Only the first two rows qualify: a regular file with the exact prefix, eight lower-case hex
// digits and the .tmp suffix. Seven or nine digits, a non-hex digit, an extra suffix character, a
// missing dot or another prefix are kept. Matching names that are a folder, a symlink or a FIFO
// are kept too.
TEST_F(TemporaryLeftoversTest, OnlyTheWritersRegularTemporaryFilesGo) {
    enum class Kind { File, Folder, Link, Fifo };
    struct Row {
        const char* name;
        Kind kind;
        bool removed;
    };
    const Row rows[] = {
        {".mazzle-0123abcd.tmp", Kind::File, true},
        {".mazzle-ffffffff.tmp", Kind::File, true},
        {".mazzle-0123ABCD.tmp", Kind::File, false},  // the writer forms lower case only
        {".mazzle-0123abc.tmp", Kind::File, false},
        {".mazzle-0123abcde.tmp", Kind::File, false},
        {".mazzle-0123abcg.tmp", Kind::File, false},
        {".mazzle-0123abcd.tmpx", Kind::File, false},
        {"mazzle-0123abcd.tmp", Kind::File, false},
        {".unpack-0123abcd.tmp", Kind::File, false},
        {"Mazzle Data", Kind::File, false},
        {".session.lock", Kind::File, false},
        {".mazzle-00000001.tmp", Kind::Folder, false},
        {".mazzle-00000002.tmp", Kind::Link, false},
        {".mazzle-00000003.tmp", Kind::Fifo, false},
    };
    // target lets the test see that the matching symlink was neither removed nor followed: its
    // contents must still read {4, 2} afterwards.
    folder_.write_file("target", {4, 2});
    for (const Row& row : rows) {
        switch (row.kind) {
            case Kind::File:
                folder_.write_file(row.name, {1});
                break;
            case Kind::Folder:
                folder_.make_folder(row.name);
                break;
            case Kind::Link:
                folder_.make_symlink(folder_.at("target"), row.name);
                break;
            case Kind::Fifo:
                folder_.make_fifo(row.name);
                break;
        }
    }
    // The return value is the number removed, so 2 matches the two rows marked true; a second pass
    // finds nothing left and returns 0.
    EXPECT_EQ(remove_temporary_leftovers(folder_.fd()), 2);
    for (const Row& row : rows) {
        struct stat status {};
        // lstat inspects the entry itself, so a surviving symlink counts as present regardless of
        // its target.
        EXPECT_EQ(lstat(folder_.at(row.name).c_str(), &status) != 0, row.removed) << row.name;
    }
    EXPECT_EQ(folder_.read_file("target"), (std::vector<uint8_t>{4, 2})) << "the link was not followed";
    EXPECT_EQ(remove_temporary_leftovers(folder_.fd()), 0);
}

// The formatter and the matcher must agree for the tested values, including 0 and the 32-bit
// maximum, while a null or empty name is rejected.
TEST_F(TemporaryLeftoversTest, TheNamesMatchedAreTheNamesFormed) {
    for (const uint32_t value : {0u, 0x0000ABCDu, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        char name[kTemporaryNameBytes];
        temporary_name_format(value, name);
        EXPECT_TRUE(temporary_name_matches(name)) << name;
    }
    EXPECT_FALSE(temporary_name_matches(nullptr));
    EXPECT_FALSE(temporary_name_matches(""));
}

// If the folder cannot be opened for listing (here fdopendir fails with EMFILE) or the descriptor
// is -1, the remover returns -1 and the candidate file stays.
TEST_F(TemporaryLeftoversTest, AnUnreadableFolderRemovesNothing) {
    folder_.write_file(".mazzle-0123abcd.tmp", {1});
    {
        FaultInjection faults;
        faults.fail(FsOp::Fdopendir, 1, EMFILE);
        EXPECT_EQ(remove_temporary_leftovers(folder_.fd()), -1);
    }
    EXPECT_EQ(remove_temporary_leftovers(-1), -1);
    EXPECT_TRUE(folder_.exists(".mazzle-0123abcd.tmp"));
}

}  // namespace
