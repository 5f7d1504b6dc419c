/*
 * Holds the table of file-system calls that platform code reaches through host_fs(). By default it
 * is a table of thin wrappers, each forwarding unchanged to the POSIX function of the same name
 * and returning its result with errno as that call left it. host_fs_install swaps the table
 * through one file-scope pointer, which every later host_fs() call reads.
 */
#include "platform/file_system_seam.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

int posix_openat(int dirFd, const char* name, int flags, mode_t mode) {
    return ::openat(dirFd, name, flags, mode);
}
int posix_fstat(int fd, struct stat* status) {
    return ::fstat(fd, status);
}
int posix_fstatat(int dirFd, const char* name, struct stat* status, int flags) {
    return ::fstatat(dirFd, name, status, flags);
}
ssize_t posix_read(int fd, void* buffer, size_t count) {
    return ::read(fd, buffer, count);
}
ssize_t posix_pread(int fd, void* buffer, size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}
ssize_t posix_write(int fd, const void* buffer, size_t count) {
    return ::write(fd, buffer, count);
}
int posix_fsync(int fd) {
    return ::fsync(fd);
}
int posix_renameat(int fromDirFd, const char* from, int toDirFd, const char* to) {
    return ::renameat(fromDirFd, from, toDirFd, to);
}
int posix_linkat(int fromDirFd, const char* from, int toDirFd, const char* to, int flags) {
    return ::linkat(fromDirFd, from, toDirFd, to, flags);
}
int posix_unlinkat(int dirFd, const char* name, int flags) {
    return ::unlinkat(dirFd, name, flags);
}
int posix_close(int fd) {
    return ::close(fd);
}
DIR* posix_fdopendir(int fd) {
    return ::fdopendir(fd);
}
struct dirent* posix_readdir(DIR* stream) {
    return ::readdir(stream);
}
int posix_closedir(DIR* stream) {
    return ::closedir(stream);
}
int posix_mkdirat(int dirFd, const char* name, mode_t mode) {
    return ::mkdirat(dirFd, name, mode);
}

// The initialisation is positional: the wrappers must stay in the field order of FileSystemCalls,
// or each call lands in the wrong slot.
const FileSystemCalls kPosixCalls = {
    posix_openat, posix_fstat,     posix_fstatat,  posix_read,     posix_pread,
    posix_write,  posix_fsync,     posix_renameat, posix_linkat,   posix_unlinkat,
    posix_close,  posix_fdopendir, posix_readdir,  posix_closedir, posix_mkdirat,
};

const FileSystemCalls* installedCalls = &kPosixCalls;

}  // namespace

const FileSystemCalls& host_fs() {
    return *installedCalls;
}

const FileSystemCalls& host_fs_posix() {
    return kPosixCalls;
}

void host_fs_install(const FileSystemCalls* calls) {
    // A null table restores the POSIX wrappers, so host_fs() never dereferences a null pointer.
    installedCalls = calls != nullptr ? calls : &kPosixCalls;
}
