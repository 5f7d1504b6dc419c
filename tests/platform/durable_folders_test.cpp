// Folders made so that they outlast a power loss: each new folder's parent is
// synchronised before the step answers, existing folders on a path pass
// untouched, a folder found by name is synchronised into its parent all the
// same, and a failed sync is a failed step.
#include "platform/durable_folders.h"

#include <sys/stat.h>

#include "platform/file_system_seam.h"
#include "tests/kit/temp_folder.h"
#include "tests/platform/durability_model.h"
#include "tests/platform/fault_injection.h"

namespace {

class DurableFoldersTest : public TempFolderTest {};

TEST_F(DurableFoldersTest, EveryFolderMadeIsSynchronisedIntoItsParent) {
    // made lists, in order and relative to the temporary folder, the folders expected to be
    // created; existing ones are left out.
    struct Row {
        const char* what;
        const char* path;  // below the temporary folder
        std::vector<std::string> made;
    };
    folder_.make_folder("kept");
    // Empty components are skipped, so "d//e/" makes only d and d/e; a path already there makes
    // nothing and still succeeds.
    const Row rows[] = {
        {"a chain of new folders", "a/b/c", {"a", "a/b", "a/b/c"}},
        {"below an existing one", "kept/new", {"kept/new"}},
        {"trailing and doubled slashes", "d//e/", {"d", "d/e"}},
        {"all there already", "kept", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh model per row, so made and unsynced reflect only that row.
        DurabilityModel model;
        // Preset so the check below shows success leaves failedAt unwritten.
        std::string failedAt = "untouched";
        ASSERT_EQ(make_folder_path_durably(folder_.at(row.path), 0700, true, &failedAt), 0);
        EXPECT_EQ(failedAt, "untouched");
        std::vector<std::string> expected;
        for (const std::string& made : row.made) expected.push_back(folder_.at(made));
        EXPECT_EQ(model.made(), expected);
        // Empty means each new folder's parent was synchronised after its mkdir.
        EXPECT_EQ(model.unsynced(), std::vector<std::string>{});
    }
    // Relative to the working folder.
    const std::string cwd = folder_.path();
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    {
        DurabilityModel model;
        // The relative path resolves against the working folder, and the model records it through
        // getcwd as an absolute path, matching folder_.at.
        EXPECT_EQ(make_folder_path_durably("rel/ative", 0700, false), 0);
        EXPECT_EQ(model.made(), (std::vector<std::string>{folder_.at("rel"), folder_.at("rel/ative")}));
        EXPECT_EQ(model.unsynced(), std::vector<std::string>{});
    }
    ASSERT_EQ(chdir(previous), 0);

    DurabilityModel model;
    bool made = false;
    // made reports whether this call created the folder; the second call finds it, succeeds and
    // reports false.
    ASSERT_EQ(make_folder_durably_at(folder_.fd(), "Levels", 0700, &made), 0);
    EXPECT_TRUE(made);
    ASSERT_EQ(make_folder_durably_at(folder_.fd(), "Levels", 0700, &made), 0);
    EXPECT_FALSE(made) << "an existing folder passes";
    EXPECT_EQ(model.made(), std::vector<std::string>{folder_.at("Levels")});
    EXPECT_EQ(model.unsynced(), std::vector<std::string>{});
}

TEST_F(DurableFoldersTest, AFolderFoundByNameIsSynchronisedIntoItsParentToo) {
    DurabilityModel model;
    // An earlier run stopped between its mkdir and the sync of the parent:
    // the folder is there, but a power loss would still take it.
    ASSERT_EQ(host_fs().mkdirat(folder_.fd(), "Levels", 0700), 0);
    ASSERT_FALSE(model.survives(folder_.at("Levels")));
    // Preset to true so the false below shows it was written.
    bool made = true;
    ASSERT_EQ(make_folder_durably_at(folder_.fd(), "Levels", 0700, &made), 0);
    EXPECT_FALSE(made);
    EXPECT_TRUE(model.survives(folder_.at("Levels")));
    EXPECT_EQ(model.unsynced(), std::vector<std::string>{});

    // Anything else under the name passes as before, for the caller's open
    // to refuse.
    folder_.write_file("file", {1});
    folder_.make_symlink(folder_.at("Levels"), "link");
    // A file or a link under the name still returns 0 with made false; refusing it is left to the
    // caller's open.
    for (const char* name : {"file", "link"}) {
        EXPECT_EQ(make_folder_durably_at(folder_.fd(), name, 0700, &made), 0) << name;
        EXPECT_FALSE(made) << name;
    }
}

TEST_F(DurableFoldersTest, ModesAndWhatStandsInTheWay) {
    // With umask 077, passing true forces 0755 through, while false lets the mask reduce 0755 to
    // 0700.
    const mode_t oldMask = umask(077);
    EXPECT_EQ(make_folder_path_durably(folder_.at("narrow"), 0755, true), 0);
    EXPECT_EQ(make_folder_path_durably(folder_.at("masked"), 0755, false), 0);
    umask(oldMask);
    struct stat status {};
    ASSERT_EQ(stat(folder_.at("narrow").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u) << "forced past the umask";
    ASSERT_EQ(stat(folder_.at("masked").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    folder_.write_file("file", {1});
    std::string failedAt;
    EXPECT_EQ(make_folder_path_durably(folder_.at("file/below"), 0700, false, &failedAt), ENOTDIR);
    // failedAt names the component that stood in the way, not the folder that was to be made.
    EXPECT_EQ(failedAt, folder_.at("file"));
    folder_.make_folder("target");
    folder_.make_symlink(folder_.at("target"), "link");
    // A link to a folder is followed along the path, so below is created inside target.
    EXPECT_EQ(make_folder_path_durably(folder_.at("link/below"), 0700, false), 0)
        << "a link to a folder counts";
    EXPECT_TRUE(folder_.exists("target/below"));
}

TEST_F(DurableFoldersTest, AFailedSyncFailsTheStep) {
    {
        FaultInjection faults;
        faults.fail(FsOp::Fsync, 1, EIO);
        std::string failedAt;
        EXPECT_EQ(make_folder_path_durably(folder_.at("new"), 0700, false, &failedAt), EIO);
        EXPECT_EQ(failedAt, folder_.at("new"));
    }
    {
        FaultInjection faults;
        faults.fail(FsOp::Fsync, 1, EIO);
        // Levels is made here but its parent sync fails, so the step reports EIO.
        EXPECT_EQ(make_folder_durably_at(folder_.fd(), "Levels", 0700), EIO);
    }
    {
        FaultInjection faults;
        faults.fail(FsOp::Fsync, 1, EIO);
        // Levels now exists from the block above; finding it still leads to a parent sync, which
        // fails again.
        EXPECT_EQ(make_folder_durably_at(folder_.fd(), "Levels", 0700), EIO) << "found, but not made to last";
    }
    {
        FaultInjection faults;
        faults.fail(FsOp::Mkdirat, 1, ENOSPC);
        EXPECT_EQ(make_folder_durably_at(folder_.fd(), "other", 0700), ENOSPC);
        // A failed mkdir returns its errno before any sync is tried, and no folder is left.
        EXPECT_EQ(faults.calls(FsOp::Fsync), 0);
    }
    EXPECT_FALSE(folder_.exists("other"));
}

}  // namespace
