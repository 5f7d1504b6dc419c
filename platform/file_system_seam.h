// The seam through which the runtime reaches the host file system. Every
// file-system call of platform/ and of the file services goes through the
// table returned by host_fs(), so tests can replace single calls with failing
// ones (permission tricks fail nothing when the tests run as root).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

struct FileSystemCalls {
    int (*openat)(int dirFd, const char* name, int flags, mode_t mode);
    int (*fstat)(int fd, struct stat* status);
    int (*fstatat)(int dirFd, const char* name, struct stat* status, int flags);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fsync)(int fd);
    int (*renameat)(int fromDirFd, const char* from, int toDirFd, const char* to);
    int (*linkat)(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
    int (*unlinkat)(int dirFd, const char* name, int flags);
    int (*close)(int fd);
    DIR* (*fdopendir)(int fd);
    struct dirent* (*readdir)(DIR* stream);
    int (*closedir)(DIR* stream);
    int (*mkdirat)(int dirFd, const char* name, mode_t mode);
};

// The calls in force: the real POSIX ones unless a test installed others.
const FileSystemCalls& host_fs();

// The real POSIX calls, for tests that wrap a few of them.
const FileSystemCalls& host_fs_posix();

// Installs another table (kept by pointer; it must outlive its use); null
// restores the real calls.
void host_fs_install(const FileSystemCalls* calls);
