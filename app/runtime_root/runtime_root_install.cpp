#include "app/runtime_root/runtime_root_install.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/runtime_root/folder_tree.h"
#include "app/runtime_root/whole_file.h"
#include "platform/host_files.h"

namespace {

constexpr const char* kMarkerName = ".complete";
constexpr qint64 kMarkerMaxBytes = 4096;

QString system_reason(const std::string& what, int code) {
    return QString::fromStdString(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

// The base folder's lock, released when the scope ends.
class BaseLock {
  public:
    explicit BaseLock(int fd) : fd_(fd) {
        while ((held_ = flock(fd_, LOCK_EX) == 0) == false && errno == EINTR) {
        }
    }
    ~BaseLock() {
        if (held_) flock(fd_, LOCK_UN);
    }
    BaseLock(const BaseLock&) = delete;
    BaseLock& operator=(const BaseLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_;
    bool held_ = false;
};

// A rename that never replaces: a plain rename would replace an empty folder.
// Where the file system refuses the flag, the plain rename runs after a
// lookup, which the base folder's lock keeps valid among our own processes.
int rename_no_replace(int dirFd, const char* from, const char* to) {
    if (renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat status {};
    if (host_lookup_at(dirFd, to, &status) != kHostMissing) {
        errno = EEXIST;
        return -1;
    }
    return renameat(dirFd, from, dirFd, to);
}

}  // namespace

bool runtime_marker_matches(int baseFd, const std::string& digest) {
    int destination = -1;
    if (host_open_directory_at(baseFd, digest.c_str(), nullptr, &destination, nullptr) != kHostOpened)
        return false;
    QByteArray marker;
    QString ignored;
    const bool read =
        read_whole_file_at(destination, QString::fromLatin1(kMarkerName), kMarkerMaxBytes, &marker, &ignored);
    host_close(destination);
    return read && marker == QByteArray::fromStdString(digest);
}

bool install_unpacked(int baseFd, const std::string& basePath, const std::string& from,
                      const std::string& digest, QString* error) {
    const BaseLock lock(baseFd);
    if (!lock.held()) {
        *error = system_reason(basePath, errno);
        return false;
    }
    // Read again under the lock: a complete copy another process moved in is
    // answered, never swapped out.
    if (runtime_marker_matches(baseFd, digest)) return true;
    if (rename_no_replace(baseFd, from.c_str(), digest.c_str()) != 0) {
        if (errno != EEXIST && errno != ENOTEMPTY) {
            *error = system_reason(basePath + "/" + digest, errno);
            return false;
        }
        // A destination no process answers (marker missing or different):
        // renaming it onto a fresh empty folder puts it aside in one step.
        const std::string stale = make_unique_folder(basePath, ".stale-");
        if (stale.empty() || renameat(baseFd, digest.c_str(), baseFd, stale.c_str()) != 0 ||
            rename_no_replace(baseFd, from.c_str(), digest.c_str()) != 0) {
            *error = system_reason(basePath + "/" + digest, errno);
            // Nothing answers the old copy, so it is not put back.
            if (!stale.empty()) remove_tree_at(baseFd, stale.c_str());
            return false;
        }
        remove_tree_at(baseFd, stale.c_str());
    }
    fsync(baseFd);
    return true;
}
