// Reading the resource fork of a file the game opens from its folder: the
// data file is checked to be the very object the folder's catalog listed,
// and its fork comes from the AppleDouble sidecar beside it.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/apple_double.h"
#include "platform/host_files.h"
#include "session/dispatch/arms.h"

namespace dispatch_arm {

uint32_t read_host_fork(int folderFd, const CatalogEntry& entry, uint64_t limit, uint8_t** bytes,
                        uint64_t* length) {
    *bytes = nullptr;
    *length = 0;
    if (folderFd < 0 || entry.isFolder != 0) return 2;

    // The file must still be the regular file listed, not a link or a
    // replacement put there since; the device and inode are the data file's.
    struct stat expected {};
    expected.st_dev = static_cast<dev_t>(entry.device);
    expected.st_ino = static_cast<ino_t>(entry.inode);
    int fd = -1;
    if (host_open_file_at(folderFd, entry.hostName, O_RDONLY, &expected, &fd, nullptr) != kHostOpened)
        return 2;
    host_close(fd);

    std::vector<uint8_t> fork;
    if (sidecar_read_resource_fork(folderFd, entry.hostName, &fork) != kSidecarOk) return 2;
    if (fork.empty() || fork.size() > limit) return 2;
    auto* buffer = static_cast<uint8_t*>(std::malloc(fork.size()));
    if (buffer == nullptr) return 2;
    std::memcpy(buffer, fork.data(), fork.size());
    *bytes = buffer;
    *length = fork.size();
    return 0;
}

}  // namespace dispatch_arm
