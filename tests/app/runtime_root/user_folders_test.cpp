// The per-user folders under the XDG conventions: which variable counts, the
// home folder's fallbacks, and the modes of the folders made on the way.
#include "app/runtime_root/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/runtime_root/runtime_root_fixture.h"
#include "tests/platform/durability_model.h"

namespace {

class UserFoldersTest : public TempFolderTest {};

struct XdgRow {
    const char* what;
    UserFolderKind kind;
    const char* variable;
    const char* value;     // null: unset; "@" is replaced by the temporary folder
    const char* expected;  // below the temporary folder, which is also $HOME
};

TEST_F(UserFoldersTest, VariablesCountOnlyWhenAbsolute) {
    const XdgRow rows[] = {
        {"cache absolute", UserFolderKind::Caches, "XDG_CACHE_HOME", "@/xdg-cache", "xdg-cache/MazzleRidazo"},
        {"cache relative", UserFolderKind::Caches, "XDG_CACHE_HOME", "relative/cache", ".cache/MazzleRidazo"},
        {"cache empty", UserFolderKind::Caches, "XDG_CACHE_HOME", "", ".cache/MazzleRidazo"},
        {"cache unset", UserFolderKind::Caches, "XDG_CACHE_HOME", nullptr, ".cache/MazzleRidazo"},
        {"data absolute", UserFolderKind::ApplicationSupport, "XDG_DATA_HOME", "@/xdg-data",
         "xdg-data/MazzleRidazo"},
        {"data relative", UserFolderKind::ApplicationSupport, "XDG_DATA_HOME", "data",
         ".local/share/MazzleRidazo"},
        {"data empty", UserFolderKind::ApplicationSupport, "XDG_DATA_HOME", "", ".local/share/MazzleRidazo"},
        {"data unset", UserFolderKind::ApplicationSupport, "XDG_DATA_HOME", nullptr,
         ".local/share/MazzleRidazo"},
    };
    const ScopedEnvironment home("HOME", folder_.path().c_str());
    for (const XdgRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::string value = row.value != nullptr ? row.value : "";
        if (!value.empty() && value[0] == '@') value = folder_.path() + value.substr(1);
        const ScopedEnvironment variable(row.variable, row.value != nullptr ? value.c_str() : nullptr);
        QString error;
        const QString made = directory(row.kind, &error);
        EXPECT_EQ(made.toStdString(), folder_.at(row.expected)) << error.toStdString();
        EXPECT_TRUE(S_ISDIR(status_of(folder_.at(row.expected)).st_mode));
        folder_.remove(row.expected);
    }
    const ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    QString error;
    EXPECT_EQ(classic_user_data_directory(&error).toStdString(), folder_.at(".local/share/MazzleRidazo"));
}

TEST_F(UserFoldersTest, WithoutAUsableHomeThePasswordDatabaseNamesIt) {
    const ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const std::string expected = std::string(entry->pw_dir) + "/.cache/MazzleRidazo";
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(home != nullptr ? home : "unset");
        const ScopedEnvironment variable("HOME", home);
        // Only the path: making it would touch the real home folder.
        EXPECT_EQ(user_folder_path(UserFolderKind::Caches).toStdString(), expected);
    }
    // An absolute variable needs no home at all.
    const ScopedEnvironment noHome("HOME", nullptr);
    const ScopedEnvironment data("XDG_DATA_HOME", folder_.path().c_str());
    QString error;
    EXPECT_EQ(classic_user_data_directory(&error).toStdString(), folder_.at("MazzleRidazo"));
}

TEST_F(UserFoldersTest, NewFoldersAre0700AndExistingOnesKeepTheirMode) {
    folder_.make_folder("kept");
    ASSERT_EQ(chmod(folder_.at("kept").c_str(), 0755), 0);
    const mode_t oldMask = umask(0);  // a wide umask must not widen the new folders
    const ScopedEnvironment cache("XDG_CACHE_HOME", folder_.at("kept/new/deeper").c_str());
    QString error;
    QString made;
    {
        // Each folder made is on disk (synchronised into its parent) at once.
        DurabilityModel model;
        made = directory(UserFolderKind::Caches, &error);
        EXPECT_EQ(model.made(),
                  (std::vector<std::string>{folder_.at("kept/new"), folder_.at("kept/new/deeper"),
                                            folder_.at("kept/new/deeper/MazzleRidazo")}));
        EXPECT_EQ(model.unsynced(), std::vector<std::string>{});
    }
    umask(oldMask);
    EXPECT_EQ(made.toStdString(), folder_.at("kept/new/deeper/MazzleRidazo")) << error.toStdString();
    EXPECT_EQ(status_of(folder_.at("kept")).st_mode & 07777, 0755u);
    for (const char* path : {"kept/new", "kept/new/deeper", "kept/new/deeper/MazzleRidazo"})
        EXPECT_EQ(status_of(folder_.at(path)).st_mode & 07777, 0700u) << path;
    // An existing 0755 "MazzleRidazo" is used as it is.
    ASSERT_EQ(chmod(folder_.at("kept/new/deeper/MazzleRidazo").c_str(), 0755), 0);
    EXPECT_EQ(directory(UserFolderKind::Caches, &error), made);
    EXPECT_EQ(status_of(folder_.at("kept/new/deeper/MazzleRidazo")).st_mode & 07777, 0755u);
}

TEST_F(UserFoldersTest, AFileInTheWayIsAnError) {
    folder_.write_text("file", "x");
    const ScopedEnvironment cache("XDG_CACHE_HOME", folder_.at("file").c_str());
    QString error;
    EXPECT_TRUE(directory(UserFolderKind::Caches, &error).isEmpty());
    EXPECT_TRUE(error.contains(QString::fromStdString(folder_.at("file")))) << error.toStdString();
}

// A path of bytes that are not UTF-8 ("caf\xE9" in Latin-1) would come back
// from text as "caf\xEF\xBF\xBD": it is refused, and no folder is made at all.
TEST_F(UserFoldersTest, APathThatIsNotUtf8IsRefusedAndNothingIsMade) {
    struct Row {
        const char* variable;  // set to the temporary folder followed by "/caf\xE9" or "/café"
        UserFolderKind kind;
        bool utf8;
        const char* expected;  // below the temporary folder, when made
    };
    const Row rows[] = {
        {"HOME", UserFolderKind::Caches, false, nullptr},
        {"HOME", UserFolderKind::ApplicationSupport, false, nullptr},
        {"XDG_CACHE_HOME", UserFolderKind::Caches, false, nullptr},
        {"XDG_DATA_HOME", UserFolderKind::ApplicationSupport, false, nullptr},
        {"XDG_DATA_HOME", UserFolderKind::ApplicationSupport, true, "caf\xC3\xA9/MazzleRidazo"},
    };
    const ScopedEnvironment home("HOME", folder_.path().c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.variable) + (row.utf8 ? " UTF-8" : " Latin-1"));
        const ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
        const ScopedEnvironment data("XDG_DATA_HOME", nullptr);
        const std::string value = folder_.path() + (row.utf8 ? "/caf\xC3\xA9" : "/caf\xE9");
        const ScopedEnvironment variable(row.variable, value.c_str());
        QString error;
        const QString made = directory(row.kind, &error);
        if (row.expected != nullptr) {
            EXPECT_EQ(made.toStdString(), folder_.at(row.expected)) << error.toStdString();
            EXPECT_TRUE(S_ISDIR(status_of(folder_.at(row.expected)).st_mode));
            folder_.remove("caf\xC3\xA9");
            continue;
        }
        EXPECT_TRUE(made.isEmpty()) << made.toStdString();
        EXPECT_EQ(error.toStdString(), std::string("caminho de ") + row.variable + " não está em UTF-8");
        EXPECT_TRUE(user_folder_path(row.kind).isEmpty());
        EXPECT_TRUE(folder_.names().empty()) << folder_.names().front();
    }
}

}  // namespace
