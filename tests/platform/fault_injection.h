// Failures injected into the host file-system seam. A FaultInjection object
// installs wrappers around the real calls for its lifetime; each wrapper counts
// its calls and fails the chosen one with the chosen errno (or result), and an
// optional hook runs before each call, so a test can change the folder between
// two looks. Header-only so the toolbox tests can share it.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/file_system_seam.h"

enum class FsOp {
    Openat,
    Fstat,
    Fstatat,
    Read,
    Pread,
    Write,
    Fsync,
    Renameat,
    Linkat,
    Unlinkat,
    Close,
    Fdopendir,
    Readdir,
    Mkdirat,
    Count
};

inline const char* fs_op_name(FsOp op) {
    static const char* const kNames[] = {"openat", "fstat",     "fstatat",  "read",   "pread",
                                         "write",  "fsync",     "renameat", "linkat", "unlinkat",
                                         "close",  "fdopendir", "readdir",  "mkdirat"};
    return kNames[static_cast<int>(op)];
}

class FaultInjection {
  public:
    FaultInjection() {
        state() = State{};
        host_fs_install(&table());
    }
    ~FaultInjection() {
        host_fs_install(nullptr);
        state() = State{};
    }
    FaultInjection(const FaultInjection&) = delete;
    FaultInjection& operator=(const FaultInjection&) = delete;

    // Fails the nth call of `op` counted from now (1 = the next) with `error`.
    // `result` is what the call returns (e.g. 0 for a write that makes no progress).
    void fail(FsOp op, int nth, int error, long result = -1) {
        Plan& plan = state().plans[static_cast<int>(op)];
        plan = {state().calls[static_cast<int>(op)] + nth, error, result};
    }
    // Makes every write move at most `bytes` bytes.
    void limit_writes(size_t bytes) { state().writeLimit = bytes; }
    // Runs before every call, with the operation and the name it is given (or "").
    void before(std::function<void(FsOp, const std::string&)> hook) { state().hook = std::move(hook); }
    int calls(FsOp op) const { return state().calls[static_cast<int>(op)]; }

  private:
    struct Plan {
        int failAt = 0;
        int error = 0;
        long result = -1;
    };
    struct State {
        int calls[static_cast<int>(FsOp::Count)] = {};
        Plan plans[static_cast<int>(FsOp::Count)] = {};
        size_t writeLimit = 0;
        std::function<void(FsOp, const std::string&)> hook;
    };
    static State& state() {
        static State s;
        return s;
    }
    // Counts the call and answers whether it is the one to fail.
    static bool strike(FsOp op, const char* name = "") {
        State& s = state();
        if (s.hook) s.hook(op, name != nullptr ? name : "");
        int index = static_cast<int>(op);
        int call = ++s.calls[index];
        if (s.plans[index].failAt != call) return false;
        errno = s.plans[index].error;
        return true;
    }
    static long planned(FsOp op) { return state().plans[static_cast<int>(op)].result; }
    static const FileSystemCalls& real() { return host_fs_posix(); }

    static const FileSystemCalls& table() {
        static const FileSystemCalls calls = {
            [](int d, const char* n, int f, mode_t m) {
                return strike(FsOp::Openat, n) ? static_cast<int>(planned(FsOp::Openat))
                                               : real().openat(d, n, f, m);
            },
            [](int fd, struct stat* st) {
                return strike(FsOp::Fstat) ? static_cast<int>(planned(FsOp::Fstat)) : real().fstat(fd, st);
            },
            [](int d, const char* n, struct stat* st, int f) {
                return strike(FsOp::Fstatat, n) ? static_cast<int>(planned(FsOp::Fstatat))
                                                : real().fstatat(d, n, st, f);
            },
            [](int fd, void* b, size_t c) {
                return strike(FsOp::Read) ? static_cast<ssize_t>(planned(FsOp::Read)) : real().read(fd, b, c);
            },
            [](int fd, void* b, size_t c, off_t o) {
                return strike(FsOp::Pread) ? static_cast<ssize_t>(planned(FsOp::Pread))
                                           : real().pread(fd, b, c, o);
            },
            [](int fd, const void* b, size_t c) {
                if (strike(FsOp::Write)) return static_cast<ssize_t>(planned(FsOp::Write));
                size_t limit = state().writeLimit;
                return real().write(fd, b, limit != 0 ? std::min(c, limit) : c);
            },
            [](int fd) {
                return strike(FsOp::Fsync) ? static_cast<int>(planned(FsOp::Fsync)) : real().fsync(fd);
            },
            [](int fd1, const char* a, int fd2, const char* b) {
                return strike(FsOp::Renameat, b) ? static_cast<int>(planned(FsOp::Renameat))
                                                 : real().renameat(fd1, a, fd2, b);
            },
            [](int fd1, const char* a, int fd2, const char* b, int f) {
                return strike(FsOp::Linkat, b) ? static_cast<int>(planned(FsOp::Linkat))
                                               : real().linkat(fd1, a, fd2, b, f);
            },
            [](int d, const char* n, int f) {
                return strike(FsOp::Unlinkat, n) ? static_cast<int>(planned(FsOp::Unlinkat))
                                                 : real().unlinkat(d, n, f);
            },
            [](int fd) {
                // Linux releases the descriptor even when close reports a
                // failure, so an injected failure still closes it.
                bool fails = strike(FsOp::Close);
                int error = errno;
                int result = real().close(fd);
                if (!fails) return result;
                errno = error;
                return -1;
            },
            [](int fd) { return strike(FsOp::Fdopendir) ? nullptr : real().fdopendir(fd); },
            [](DIR* d) { return strike(FsOp::Readdir) ? nullptr : real().readdir(d); },
            [](DIR* d) { return real().closedir(d); },
            [](int d, const char* n, mode_t m) {
                return strike(FsOp::Mkdirat, n) ? static_cast<int>(planned(FsOp::Mkdirat))
                                                : real().mkdirat(d, n, m);
            },
        };
        return calls;
    }
};
