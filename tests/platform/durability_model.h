// A power-loss model of the file-system seam: while installed it records, in
// order, every folder made through mkdirat and every folder synchronised
// through fsync, both as canonical paths. A folder's name lives in its parent,
// so a new folder survives a power loss only when its parent was synchronised
// after the mkdir; `unsynced` names every folder made without that. The other
// calls pass through to the real ones. Header-only, like fault_injection.h.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_system_seam.h"

class DurabilityModel {
  public:
    DurabilityModel() {
        events().clear();
        host_fs_install(&table());
    }
    ~DurabilityModel() {
        host_fs_install(nullptr);
        events().clear();
    }
    DurabilityModel(const DurabilityModel&) = delete;
    DurabilityModel& operator=(const DurabilityModel&) = delete;

    // Every folder made, in order.
    std::vector<std::string> made() const {
        std::vector<std::string> folders;
        for (const Event& event : events())
            if (event.made) folders.push_back(event.path);
        return folders;
    }

    // The folders made whose parent was never synchronised afterwards.
    std::vector<std::string> unsynced() const {
        const std::vector<Event>& all = events();
        std::vector<std::string> lost;
        for (size_t i = 0; i < all.size(); ++i) {
            if (!all[i].made) continue;
            const std::string parent = all[i].path.substr(0, all[i].path.rfind('/'));
            bool synced = false;
            for (size_t j = i + 1; j < all.size() && !synced; ++j)
                synced = !all[j].made && all[j].path == (parent.empty() ? "/" : parent);
            if (!synced) lost.push_back(all[i].path);
        }
        return lost;
    }

  private:
    struct Event {
        bool made;  // else synchronised
        std::string path;
    };
    static std::vector<Event>& events() {
        static std::vector<Event> recorded;
        return recorded;
    }
    static std::string canonical(const std::string& path) {
        char resolved[PATH_MAX];
        return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    }
    static std::string folder_of(int dirFd) {
        char path[PATH_MAX];
        if (dirFd == AT_FDCWD) return getcwd(path, sizeof path) != nullptr ? std::string(path) : "";
        const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
        const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
        return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
    }
    static const FileSystemCalls& table() {
        static const FileSystemCalls calls = [] {
            FileSystemCalls wrapped = host_fs_posix();
            wrapped.mkdirat = [](int dirFd, const char* name, mode_t mode) {
                const int result = host_fs_posix().mkdirat(dirFd, name, mode);
                const int error = errno;
                if (result == 0) {
                    const std::string path = name[0] == '/' ? name : folder_of(dirFd) + "/" + name;
                    events().push_back({true, canonical(path)});
                }
                errno = error;
                return result;
            };
            wrapped.fsync = [](int fd) {
                const int result = host_fs_posix().fsync(fd);
                const int error = errno;
                if (result == 0) events().push_back({false, canonical(folder_of(fd))});
                errno = error;
                return result;
            };
            return wrapped;
        }();
        return calls;
    }
};
