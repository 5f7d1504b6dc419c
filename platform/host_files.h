// Directory-relative access to host files. Every open refuses to follow a
// symbolic link and is close-on-exec; files are opened non-blocking and only
// kept once their status says they are regular files, so neither a link nor a
// FIFO put in a file's place can redirect or hang the program. All calls go
// through the file-system seam.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

enum HostOpenResult : int {
    kHostOpened = 0,     // opened (or, for a lookup, found)
    kHostMissing = 1,    // no entry of that name
    kHostWrongKind = 2,  // a link, a FIFO, a device, or not the object expected
    kHostFailed = 3,     // any other host failure
};

// Opens `name` relative to `dirFd` as a regular file. `accessMode` is O_RDONLY,
// O_WRONLY or O_RDWR. When `expected` is given, the open object must also carry
// its device and inode. On kHostOpened *fd holds the descriptor and *status
// (when given) the open object's status; on any other result nothing is left open.
int host_open_file_at(int dirFd, const char* name, int accessMode, const struct stat* expected, int* fd,
                      struct stat* status);

// The same for a folder, opened read-only as a directory.
int host_open_directory_at(int dirFd, const char* name, const struct stat* expected, int* fd,
                           struct stat* status);

// Status of `name` relative to `dirFd`, not following a link: kHostOpened when
// found, kHostMissing, or kHostFailed.
int host_lookup_at(int dirFd, const char* name, struct stat* status);

// True when both statuses name one object (same device and inode).
bool host_same_object(const struct stat& a, const struct stat& b);

// True when `fd` is an open descriptor of a directory.
bool host_is_directory(int fd);

// True when `fd` and the entry `name` of `dirFd` (not followed) are one regular file.
bool host_fd_matches_name(int fd, int dirFd, const char* name);

// Reads exactly `size` bytes from the current offset, retrying interrupted
// reads. False on a read error or a premature end.
bool host_read_exact(int fd, uint8_t* buffer, size_t size);

// Positioned read of up to `size` bytes from `offset`, retrying interrupted
// reads and stopping at the end of the file. Returns the bytes read, or -1.
long long host_pread_upto(int fd, uint8_t* buffer, size_t size, long long offset);

// Writes all `size` bytes, retrying interrupted writes. A write that fails or
// makes no progress is a failure (false).
bool host_write_all(int fd, const uint8_t* bytes, size_t size);

// Closes through the seam; returns the close result (0 or -1). Linux releases
// the descriptor even when close reports a failure, so it must not be closed again.
int host_close(int fd);
