// Removing whole trees relative to a folder descriptor: however deep the
// tree, with a few descriptors, and never through a link.
#include "app/runtime_root/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/kit/temp_folder.h"

namespace {

class FolderTreeTest : public TempFolderTest {};

// The highest descriptor this process holds now.
int highest_open_descriptor() {
    int highest = 0;
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) return 1024;
    while (const dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.') highest = std::max(highest, std::atoi(entry->d_name));
    closedir(listing);
    return highest;
}

// Lowers the soft limit of open descriptors for one scope.
class ScopedDescriptorLimit {
  public:
    explicit ScopedDescriptorLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        applied_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~ScopedDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    bool applied() const { return applied_; }

  private:
    rlimit saved_{};
    bool applied_ = false;
};

// Makes "<name>/d/d/.../d" `depth` folders deep below `parentFd`, with a file
// at every level; false when a step fails.
bool make_deep_tree(int parentFd, const char* name, int depth) {
    if (mkdirat(parentFd, name, 0755) != 0) return false;
    int current = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level < depth && current >= 0; ++level) {
        const int file = openat(current, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file < 0 || mkdirat(current, "d", 0755) != 0) {
            if (file >= 0) close(file);
            close(current);
            return false;
        }
        close(file);
        const int next = openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(current);
        current = next;
    }
    if (current < 0) return false;
    close(current);
    return true;
}

TEST_F(FolderTreeTest, ATreeFarDeeperThanTheDescriptorLimitIsRemovedWhole) {
    constexpr int kDepth = 300;
    ASSERT_TRUE(make_deep_tree(folder_.fd(), "deep", kDepth));
    {
        // Room for a dozen more descriptors: one per level would run out at once.
        const ScopedDescriptorLimit limit(static_cast<rlim_t>(highest_open_descriptor()) + 13);
        ASSERT_TRUE(limit.applied());
        remove_tree_at(folder_.fd(), "deep");
    }
    EXPECT_FALSE(folder_.exists("deep"));
    EXPECT_TRUE(folder_.names().empty());
}

TEST_F(FolderTreeTest, LinksAreRemovedAsThemselvesAndWhatTheyNameStays) {
    folder_.make_folder("outside");
    folder_.write_text("outside/kept", "kept");
    struct Row {
        const char* what;
        const char* linkAt;  // below "tree", or "tree" itself
    };
    const Row rows[] = {
        {"the tree itself a link", "tree"},
        {"a link at the top", "tree/link"},
        {"a link deep down", "tree/a/b/c/link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (std::string(row.linkAt) != "tree") {
            folder_.make_folder("tree");
            folder_.make_folder("tree/a");
            folder_.make_folder("tree/a/b");
            folder_.make_folder("tree/a/b/c");
            folder_.write_text("tree/a/file", "gone");
        }
        folder_.make_symlink(folder_.at("outside"), row.linkAt);
        remove_tree_at(folder_.fd(), "tree");
        EXPECT_FALSE(folder_.exists("tree"));
        EXPECT_EQ(folder_.names(), std::vector<std::string>{"outside"});
        EXPECT_EQ(folder_.names("outside"), std::vector<std::string>{"kept"});
    }
}

}  // namespace
