/*
 * Lists a folder held by a descriptor. A private duplicate of it feeds fdopendir and readdir, and
 * each name other than "." and ".." is checked with fstatat on the caller's descriptor without
 * following links. The entries are then sorted with natural_less. Opening a subfolder goes through
 * the host's directory opener instead.
 */
#include "app/native/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/native/natural_order.h"
#include "platform/host_files.h"

std::vector<FolderEntry> list_folder(int dirFd) {
    std::vector<FolderEntry> entries;
    if (dirFd < 0) return entries;
    // fdopendir takes the descriptor over, so it gets a copy of its own.
    const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return entries;
    DIR* folder = fdopendir(copy);
    if (folder == nullptr) {
        close(copy);
        return entries;
    }
    // The duplicate shares its read position with dirFd, so without the rewind an earlier listing
    // of the same folder would leave this one partial.
    rewinddir(folder);
    while (const dirent* entry = readdir(folder)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..") continue;
        struct stat status {};
        const bool regular =
            fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
        entries.push_back({raw, QString::fromUtf8(raw), regular});
    }
    closedir(folder);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return natural_less(a.name, b.name); });
    return entries;
}

int open_folder_at(int dirFd, const char* name) {
    int fd = -1;
    return host_open_directory_at(dirFd, name, nullptr, &fd, nullptr) == kHostOpened ? fd : -1;
}
