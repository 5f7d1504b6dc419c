#include "platform/folder_names.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>

#include "platform/file_system_seam.h"
#include "platform/host_files.h"

bool folder_names(int dirFd, const std::function<bool(const char*)>& keep, std::vector<std::string>* names) {
    // The stream takes its descriptor over, so it reads through a copy.
    const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    DIR* stream = host_fs().fdopendir(copy);
    if (stream == nullptr) {
        const int reason = errno;
        host_close(copy);
        errno = reason;
        return false;
    }
    // The copy shares the folder's offset, which an earlier listing may have
    // left at the end.
    rewinddir(stream);
    errno = 0;
    while (const dirent* entry = host_fs().readdir(stream)) {
        if (keep(entry->d_name)) names->emplace_back(entry->d_name);
        errno = 0;
    }
    const int reason = errno;
    host_fs().closedir(stream);
    errno = reason;
    return reason == 0;
}
