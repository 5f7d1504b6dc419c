// A power-loss model of the file-system seam: while installed it records, in
// order, every folder made through mkdirat, every name put in place through
// renameat and every folder synchronised through fsync, all as canonical
// paths. A name lives in its folder, so a new folder or a renamed file
// survives a power loss only when that folder was synchronised after it was
// made; `unsynced` names every folder made without that, and `survives` tells
// whether a path would still be there. The other calls pass through to the
// real ones. Header-only, like fault_injection.h.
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
            if (event.kind == Kind::Made) folders.push_back(event.path);
        return folders;
    }

    // The folders made whose parent was never synchronised afterwards.
    std::vector<std::string> unsynced() const {
        const std::vector<Event>& all = events();
        std::vector<std::string> lost;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].kind == Kind::Made && !synced_after(i)) lost.push_back(all[i].path);
        }
        return lost;
    }

    // Whether `path` (which exists now) would still be there after a power
    // loss at this moment: every name on the way that was made or renamed
    // while the model was installed had its folder synchronised afterwards.
    // Names older than the model count as on disk.
    bool survives(const std::string& path) const {
        const std::vector<Event>& all = events();
        for (std::string name = canonical(path); name.size() > 1; name = parent_of(name)) {
            for (size_t i = all.size(); i-- > 0;) {
                if (all[i].kind == Kind::Synced || all[i].path != name) continue;
                if (!synced_after(i)) return false;
                break;
            }
        }
        return true;
    }

  private:
    enum class Kind { Made, Renamed, Synced };
    struct Event {
        Kind kind;
        std::string path;
    };
    static std::string parent_of(const std::string& path) {
        const std::string parent = path.substr(0, path.rfind('/'));
        return parent.empty() ? "/" : parent;
    }
    // Whether the folder holding event i's name was synchronised after it.
    static bool synced_after(size_t i) {
        const std::vector<Event>& all = events();
        const std::string parent = parent_of(all[i].path);
        for (size_t j = i + 1; j < all.size(); ++j)
            if (all[j].kind == Kind::Synced && all[j].path == parent) return true;
        return false;
    }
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
                    events().push_back({Kind::Made, canonical(path)});
                }
                errno = error;
                return result;
            };
            wrapped.fsync = [](int fd) {
                const int result = host_fs_posix().fsync(fd);
                const int error = errno;
                if (result == 0) events().push_back({Kind::Synced, canonical(folder_of(fd))});
                errno = error;
                return result;
            };
            wrapped.renameat = [](int fromDirFd, const char* from, int toDirFd, const char* to) {
                const int result = host_fs_posix().renameat(fromDirFd, from, toDirFd, to);
                const int error = errno;
                if (result == 0) {
                    const std::string path = to[0] == '/' ? to : folder_of(toDirFd) + "/" + to;
                    events().push_back({Kind::Renamed, canonical(path)});
                }
                errno = error;
                return result;
            };
            return wrapped;
        }();
        return calls;
    }
};
