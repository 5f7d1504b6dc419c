/*
 * Creates a uniquely named folder under TMPDIR, or under /tmp when TMPDIR is unset or empty, and
 * keeps a directory descriptor open on it until the destructor closes it and deletes the folder
 * with all its contents. Each helper turns a relative name into a path under the folder through
 * at() and acts on the host file system directly. The writers and makers throw std::runtime_error
 * on failure, while remove, read_file, exists and open_folder report failure only through their
 * results, or not at all. count_open_descriptors counts the entries of /proc/self/fd, so tests can
 * compare descriptor counts before and after a run.
 */
#include "tests/kit/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempFolder::TempFolder() {
    const char* root = std::getenv("TMPDIR");
    std::string pattern =
        std::string(root != nullptr && root[0] != '\0' ? root : "/tmp") + "/mazzle-test-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer, and path_ is read from that buffer only after the call has succeeded.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path_);
}

TempFolder::~TempFolder() {
    if (fd_ >= 0) close(fd_);
    std::error_code ignored;
    // remove_all with an error_code never throws, so this destructor cannot end the process while
    // the stack is unwinding.
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write_file(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    // trunc replaces any existing file; if the parent folder is missing, the stream fails and the
    // check below throws.
    std::ofstream out(at(relative), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + relative);
}

void TempFolder::write_text(const std::string& relative, const std::string& text) const {
    write_file(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

void TempFolder::make_folder(const std::string& relative) const {
    if (mkdir(at(relative).c_str(), 0700) != 0) throw std::runtime_error("cannot make " + relative);
}

void TempFolder::make_symlink(const std::string& target, const std::string& relative) const {
    if (symlink(target.c_str(), at(relative).c_str()) != 0)
        throw std::runtime_error("cannot link " + relative);
}

void TempFolder::make_fifo(const std::string& relative) const {
    if (mkfifo(at(relative).c_str(), 0600) != 0) throw std::runtime_error("cannot make fifo " + relative);
}

void TempFolder::remove(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::remove_all(at(relative), ignored);
}

std::vector<uint8_t> TempFolder::read_file(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempFolder::exists(const std::string& relative) const {
    struct stat status {};
    // lstat does not follow links, so a dangling link made by make_symlink still counts as
    // existing.
    return lstat(at(relative).c_str(), &status) == 0;
}

std::vector<std::string> TempFolder::names(const std::string& relative) const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(at(relative))) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

int TempFolder::open_folder(const std::string& relative) const {
    return open(at(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int count_open_descriptors() {
    int count = 0;
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) return -1;
    while (dirent* entry = readdir(listing)) {
        // Skips "." and "..", which every directory listing includes.
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(listing);
    return count - 1;  // the listing's own descriptor
}
