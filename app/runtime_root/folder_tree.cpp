#include "app/runtime_root/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool split_relative_path(const std::string& path, std::vector<std::string>* components) {
    components->clear();
    if (path.empty() || path.front() == '/') return false;
    const std::string body = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t slash = body.find('/', start);
        const size_t end = slash == std::string::npos ? body.size() : slash;
        std::string component = body.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") return false;
        components->push_back(std::move(component));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return !components->empty();
}

int open_folder_path(int rootFd, const std::vector<std::string>& components, size_t count, int mode) {
    int current = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    for (size_t i = 0; i < count && current >= 0; ++i) {
        const char* name = components[i].c_str();
        if (mkdirat(current, name, static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            const int saved = errno;
            close(current);
            errno = saved;
            return -1;
        }
        const int next = openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        close(current);
        errno = saved;
        current = next;
    }
    return current;
}

void remove_tree_at(int dirFd, const char* name) {
    if (unlinkat(dirFd, name, 0) == 0) return;
    const int folder = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    DIR* stream = fdopendir(folder);
    if (stream == nullptr) {
        close(folder);
        return;
    }
    // Entries are collected first: removing while reading may skip some.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(stream)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(child);
    }
    for (const std::string& child : names) remove_tree_at(dirfd(stream), child.c_str());
    closedir(stream);
    unlinkat(dirFd, name, AT_REMOVEDIR);
}

std::string make_unique_folder(const std::string& parentPath, const char* prefix) {
    const std::string pattern = parentPath + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return std::string();
    const std::string made = buffer.data();
    return made.substr(made.rfind('/') + 1);
}
