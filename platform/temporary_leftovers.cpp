#include "platform/temporary_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/atomic_replace.h"
#include "platform/file_system_seam.h"
#include "platform/host_files.h"

namespace {

// The leftover names of the folder, gathered before anything is removed so
// that the listing never sees its own changes.
bool leftover_names(int dirFd, std::vector<std::string>* names) {
    // The stream takes its descriptor over, so it reads through a copy.
    const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    DIR* stream = host_fs().fdopendir(copy);
    if (stream == nullptr) {
        host_close(copy);
        return false;
    }
    // The copy shares the folder's offset, which an earlier listing may have
    // left at the end.
    rewinddir(stream);
    errno = 0;
    while (const dirent* entry = host_fs().readdir(stream)) {
        if (temporary_name_matches(entry->d_name)) names->emplace_back(entry->d_name);
        errno = 0;
    }
    const bool complete = errno == 0;
    host_fs().closedir(stream);
    return complete;
}

}  // namespace

int remove_temporary_leftovers(int dirFd) {
    if (dirFd < 0) return -1;
    std::vector<std::string> names;
    if (!leftover_names(dirFd, &names)) return -1;
    int removed = 0;
    for (const std::string& name : names) {
        struct stat status {};
        if (host_lookup_at(dirFd, name.c_str(), &status) != kHostOpened || !S_ISREG(status.st_mode)) continue;
        if (host_fs().unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}
