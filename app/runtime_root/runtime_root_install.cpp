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
#include "platform/folder_names.h"
#include "platform/host_files.h"

namespace {

constexpr const char* kMarkerName = ".complete";
constexpr qint64 kMarkerMaxBytes = 4096;

QString system_reason(const std::string& what, int code) {
    return QString::fromStdString(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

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

constexpr const char* kLeftoverPrefixes[] = {".unpack-", ".stale-"};

bool is_leftover(const char* name) {
    for (const char* prefix : kLeftoverPrefixes)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

}  // namespace

BaseLock::BaseLock(int baseFd, Wait wait) : fd_(baseFd) {
    const int operation = wait == kBlocking ? LOCK_EX : LOCK_EX | LOCK_NB;
    while (!(held_ = flock(fd_, operation) == 0) && errno == EINTR) {
    }
}

BaseLock::~BaseLock() {
    if (held_) flock(fd_, LOCK_UN);
}

void remove_unpack_leftovers(int baseFd) {
    std::vector<std::string> leftovers;
    // What could be listed goes, even when the listing stopped early.
    folder_names(baseFd, is_leftover, &leftovers);
    for (const std::string& name : leftovers) remove_tree_at(baseFd, name.c_str());
}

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
    // Read again: a complete copy another process moved in is answered,
    // never swapped out.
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
