/*
 * Opens, looks up and reads host files relative to a folder descriptor. host_open_file_at and
 * host_open_directory_at only build flags and share open_checked. That function opens once and
 * checks the kind, and optionally the device and inode, through fstat of the opened descriptor,
 * closing it on any mismatch. The read and write helpers loop over partial transfers and EINTR.
 */
#include "platform/host_files.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/file_system_seam.h"

namespace {

constexpr int kNoFollowFlags = O_NOFOLLOW | O_CLOEXEC;

// Classifies a failed open: a link opened with O_NOFOLLOW fails with ELOOP.
int open_failure(int error) {
    if (error == ENOENT) return kHostMissing;
    // ELOOP comes from O_NOFOLLOW meeting a link, ENOTDIR from O_DIRECTORY meeting something else,
    // and ENXIO from a non-blocking write-only open of a FIFO with no reader; all three count as
    // the wrong kind.
    if (error == ELOOP || error == ENOTDIR || error == ENXIO) return kHostWrongKind;
    return kHostFailed;
}

int open_checked(int dirFd, const char* name, int flags, bool wantDirectory, const struct stat* expected,
                 int* fd, struct stat* status) {
    if (fd == nullptr || name == nullptr || dirFd < 0) return kHostFailed;
    *fd = -1;
    const FileSystemCalls& fs = host_fs();
    int opened = fs.openat(dirFd, name, flags, 0);
    if (opened < 0) return open_failure(errno);
    struct stat seen {};
    // Inspecting the opened descriptor rather than looking the name up again means the object
    // checked is the one kept, even if the entry is swapped in between.
    if (fs.fstat(opened, &seen) != 0) {
        fs.close(opened);
        return kHostFailed;
    }
    bool kindOk = wantDirectory ? S_ISDIR(seen.st_mode) : S_ISREG(seen.st_mode);
    if (!kindOk || (expected != nullptr && !host_same_object(seen, *expected))) {
        fs.close(opened);
        return kHostWrongKind;
    }
    *fd = opened;
    if (status != nullptr) *status = seen;
    return kHostOpened;
}

}  // namespace

int host_open_file_at(int dirFd, const char* name, int accessMode, const struct stat* expected, int* fd,
                      struct stat* status) {
    // O_NONBLOCK keeps an open of a FIFO from waiting for a peer, and masking with O_ACCMODE stops
    // any other bits of accessMode from reaching openat.
    int flags = (accessMode & O_ACCMODE) | kNoFollowFlags | O_NONBLOCK | O_NOCTTY;
    return open_checked(dirFd, name, flags, false, expected, fd, status);
}

int host_open_directory_at(int dirFd, const char* name, const struct stat* expected, int* fd,
                           struct stat* status) {
    return open_checked(dirFd, name, O_RDONLY | O_DIRECTORY | kNoFollowFlags, true, expected, fd, status);
}

int host_lookup_at(int dirFd, const char* name, struct stat* status) {
    struct stat seen {};
    if (host_fs().fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? kHostMissing : kHostFailed;
    }
    if (status != nullptr) *status = seen;
    return kHostOpened;
}

bool host_same_object(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool host_is_directory(int fd) {
    struct stat seen {};
    return fd >= 0 && host_fs().fstat(fd, &seen) == 0 && S_ISDIR(seen.st_mode);
}

bool host_fd_matches_name(int fd, int dirFd, const char* name) {
    struct stat open {};
    struct stat named {};
    if (fd < 0 || host_fs().fstat(fd, &open) != 0) return false;
    if (host_lookup_at(dirFd, name, &named) != kHostOpened) return false;
    return S_ISREG(open.st_mode) && S_ISREG(named.st_mode) && host_same_object(open, named);
}

bool host_read_exact(int fd, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = host_fs().read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        // A zero read before `size` bytes is a premature end and fails, unlike host_pread_upto,
        // which returns the short count.
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

long long host_pread_upto(int fd, uint8_t* buffer, size_t size, long long offset) {
    size_t done = 0;
    while (done < size) {
        // Each try reads from offset + done, so a short read resumes where it stopped: 100 bytes
        // at 4096 arriving as 60 then 40 asks at 4096, then 4156.
        ssize_t got = host_fs().pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

bool host_write_all(int fd, const uint8_t* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t put = host_fs().write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        // A zero-byte write counts as a failure, so the loop cannot spin without progress.
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

int host_close(int fd) {
    return host_fs().close(fd);
}
