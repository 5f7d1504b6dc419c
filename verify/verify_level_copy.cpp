/*
 * Opens the named file inside the data folder's "Levels" folder and reads it whole into a byte
 * array, refusing any file whose size exceeds the fixed limit.
 */
#include "verify/verify_level_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/native/folder_listing.h"
#include "platform/host_files.h"

namespace {

constexpr off_t kLargestLevelFile = 60048;

}  // namespace

bool read_level_copy(int dataFd, const char* name, QByteArray* bytes) {
    const int levels = open_folder_at(dataFd, "Levels");
    if (levels < 0) return false;
    int fd = -1;
    struct stat status {};
    const bool opened = host_open_file_at(levels, name, O_RDONLY, nullptr, &fd, &status) == kHostOpened;
    // The folder descriptor is closed before the open result is checked, so it is released on both
    // paths.
    close(levels);
    if (!opened) return false;
    bool read = status.st_size <= kLargestLevelFile;
    if (read) {
        QByteArray file(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
        read = host_read_exact(fd, reinterpret_cast<uint8_t*>(file.data()), static_cast<size_t>(file.size()));
        // The caller's bytes are replaced only after a full read; on failure they stay as they
        // were.
        if (read) *bytes = file;
    }
    host_close(fd);
    return read;
}
