#include "platform/durable_folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_system_seam.h"
#include "platform/host_files.h"

namespace {

// Synchronises the folder that holds `path`'s last component.
int sync_parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = host_fs().openat(AT_FDCWD, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int result = host_fs().fsync(fd) == 0 ? 0 : errno;
    host_close(fd);
    return result;
}

// One step of make_folder_path_durably: `prefix` made, or found to be a folder.
int make_one(const std::string& prefix, mode_t mode, bool forceMode) {
    if (host_fs().mkdirat(AT_FDCWD, prefix.c_str(), mode) == 0) {
        if (forceMode && chmod(prefix.c_str(), mode) != 0) return errno;
        return sync_parent_of(prefix);
    }
    if (errno != EEXIST) return errno;
    struct stat status {};
    if (host_fs().fstatat(AT_FDCWD, prefix.c_str(), &status, 0) != 0) return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

int make_folder_durably_at(int dirFd, const char* name, mode_t mode, bool* made) {
    if (made != nullptr) *made = false;
    if (host_fs().mkdirat(dirFd, name, mode) == 0) {
        if (made != nullptr) *made = true;
    } else {
        if (errno != EEXIST) return errno;
        // A folder found here may be one an earlier run made and was stopped
        // before synchronising it into `dirFd`, and no later mkdir would
        // sync it: so it is synchronised as if made now. Anything else under
        // the name is left to the caller's open.
        struct stat status {};
        if (host_fs().fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
            return 0;
    }
    return host_fs().fsync(dirFd) == 0 ? 0 : errno;
}

int make_folder_path_durably(const std::string& path, mode_t mode, bool forceMode, std::string* failedAt) {
    std::string target = path;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty()) return ENOENT;
    // Every prefix that ends a component, the root itself excepted.
    for (size_t end = 1; end <= target.size(); ++end) {
        if (end < target.size() && target[end] != '/') continue;
        if (target[end - 1] == '/') continue;  // a doubled slash
        const std::string prefix = target.substr(0, end);
        if (const int error = make_one(prefix, mode, forceMode); error != 0) {
            if (failedAt != nullptr) *failedAt = prefix;
            return error;
        }
    }
    return 0;
}
