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

namespace {

// A folder entered on the way down: its name in its parent and its identity.
struct Level {
    std::string name;
    dev_t device;
    ino_t inode;
};

int open_child_folder(int parentFd, const char* name) {
    return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool identify(int fd, std::string name, Level* level) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return false;
    *level = Level{std::move(name), status.st_dev, status.st_ino};
    return true;
}

// Removes every entry of the folder that is not a folder itself, and names
// one subfolder left in `subfolder` (empty when none is). The listing is
// read whole first, through a descriptor of its own: removing while reading
// may skip entries. False when the folder cannot be listed.
bool clear_files(int folderFd, std::string* subfolder) {
    subfolder->clear();
    const int listingFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0) return false;
    DIR* stream = fdopendir(listingFd);
    if (stream == nullptr) {
        close(listingFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(stream)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(child);
    }
    closedir(stream);
    for (const std::string& child : names) {
        if (unlinkat(folderFd, child.c_str(), 0) == 0) continue;
        if (errno == EISDIR && subfolder->empty()) *subfolder = child;
    }
    return true;
}

}  // namespace

// Depth first with one folder open at a time: the way back up is "..",
// checked against the identity recorded on the way down, so however deep the
// tree a few descriptors do, and a tree moved meanwhile is left rather than
// followed elsewhere.
void remove_tree_at(int dirFd, const char* name) {
    if (unlinkat(dirFd, name, 0) == 0) return;
    int current = open_child_folder(dirFd, name);
    std::vector<Level> path(1);
    if (current < 0 || !identify(current, name, &path[0])) {
        if (current >= 0) close(current);
        return;
    }
    for (;;) {
        std::string child;
        if (!clear_files(current, &child)) break;
        if (!child.empty()) {
            const int next = open_child_folder(current, child.c_str());
            Level level;
            if (next < 0 || !identify(next, child, &level)) {
                if (next >= 0) close(next);
                break;
            }
            close(current);
            current = next;
            path.push_back(std::move(level));
            continue;
        }
        const std::string emptied = path.back().name;
        path.pop_back();
        if (path.empty()) {
            close(current);
            unlinkat(dirFd, name, AT_REMOVEDIR);
            return;
        }
        const int parent = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(current);
        current = parent;
        Level seen;
        if (current < 0 || !identify(current, std::string(), &seen) || seen.device != path.back().device ||
            seen.inode != path.back().inode || unlinkat(current, emptied.c_str(), AT_REMOVEDIR) != 0)
            break;
    }
    if (current >= 0) close(current);
}

std::string make_unique_folder(const std::string& parentPath, const char* prefix) {
    const std::string pattern = parentPath + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return std::string();
    const std::string made = buffer.data();
    return made.substr(made.rfind('/') + 1);
}
