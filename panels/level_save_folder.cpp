#include "panels/level_save_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>

#include <cstring>
#include <utility>

#include "platform/atomic_replace.h"
#include "platform/durable_folders.h"
#include "platform/file_system_seam.h"
#include "platform/host_files.h"

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kCopyMode = 0600;

}  // namespace

LevelsFolder::LevelsFolder(std::string path) : path_(std::move(path)) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    const size_t slash = path_.rfind('/');
    if (slash == std::string::npos) {
        // Move-assigned rather than assigned from the literal: GCC 12 wrongly
        // sees an overlapping copy in that assignment (GCC bug 105329).
        parent_ = std::string(".");
        name_ = path_;
    } else {
        parent_ = slash == 0 ? "/" : path_.substr(0, slash);
        name_ = path_.substr(slash + 1);
    }
}

LevelsFolder::~LevelsFolder() {
    if (fd_ >= 0) host_close(fd_);
}

int LevelsFolder::fail(int error) {
    error_ = error;
    return kFailed;
}

int LevelsFolder::openIn(int parentFd) {
    const int opened =
        host_fs().openat(parentFd, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (opened >= 0) {
        fd_ = opened;
        return kOk;
    }
    const int error = errno;
    if (error == ENOENT) return kOk;
    // A link fails the open with ELOOP, or with ENOTDIR when it is checked
    // as a folder first; a file there fails with ENOTDIR too.
    struct stat status {};
    if ((error == ELOOP || error == ENOTDIR) &&
        host_lookup_at(parentFd, name_.c_str(), &status) == kHostOpened && S_ISLNK(status.st_mode)) {
        return kLinked;
    }
    return fail(error);
}

int LevelsFolder::open() {
    if (fd_ >= 0) return kOk;
    if (name_.empty()) return fail(EINVAL);
    // The data folder itself is the host's own, reached by its path.
    const int parentFd = host_fs().openat(AT_FDCWD, parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (parentFd < 0) return errno == ENOENT ? kOk : fail(errno);
    const int result = openIn(parentFd);
    host_close(parentFd);
    return result;
}

int LevelsFolder::names(std::vector<std::string>* out) {
    out->clear();
    if (fd_ < 0) return kOk;
    // The stream takes its descriptor over, so it reads through a copy.
    const int copy = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fail(errno);
    DIR* stream = host_fs().fdopendir(copy);
    if (stream == nullptr) {
        const int error = errno;
        host_close(copy);
        return fail(error);
    }
    errno = 0;
    while (const dirent* entry = host_fs().readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            out->emplace_back(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    host_fs().closedir(stream);
    return error == 0 ? kOk : fail(error);
}

int LevelsFolder::lookup(const char* name, bool* found, struct stat* status) {
    *found = false;
    if (fd_ < 0) return kOk;
    switch (host_lookup_at(fd_, name, status)) {
        case kHostOpened:
            *found = true;
            return kOk;
        case kHostMissing:
            return kOk;
        default:
            return fail(errno);
    }
}

int LevelsFolder::makeParents() {
    // mkdir -p of the data folder, each new folder 0700 and on disk before
    // the next one is made.
    const int error = make_folder_path_durably(parent_, kFolderMode, false);
    return error == 0 ? kOk : fail(error);
}

int LevelsFolder::write(const char* name, const uint8_t* bytes, size_t size) {
    if (name_.empty()) return fail(EINVAL);
    int parentFd = host_fs().openat(AT_FDCWD, parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (parentFd < 0 && errno == ENOENT && fd_ < 0) {
        if (makeParents() != kOk) return kFailed;
        parentFd = host_fs().openat(AT_FDCWD, parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    }
    if (parentFd < 0) return fail(errno);
    int result = kOk;
    // The folder is synchronised into the data folder before a copy goes
    // into it, or a power loss could take both after "saved": a new one, and
    // one found already, which a save stopped before that sync may have left.
    bool made = false;
    if (const int error = make_folder_durably_at(parentFd, name_.c_str(), kFolderMode, &made); error != 0) {
        result = fail(error);
    } else if (fd_ < 0 || made) {
        // Made although open: the folder looked at was removed meanwhile,
        // and the copy goes into the new one rather than into the removed.
        if (fd_ >= 0) host_close(std::exchange(fd_, -1));
        result = openIn(parentFd);
        if (result == kOk && fd_ < 0) result = fail(ENOENT);
    }
    host_close(parentFd);
    if (result != kOk) return result;
    errno = 0;
    const int written =
        atomic_replace_at(fd_, name, bytes, size, kCopyMode, temporary_names_random(), nullptr);
    if (written == kAtomicWritten) return kOk;
    const int error = errno != 0 ? errno : EIO;
    if (written == kAtomicFolderSyncFailed) {
        error_ = error;
        return kUnsynced;
    }
    return fail(error);
}
