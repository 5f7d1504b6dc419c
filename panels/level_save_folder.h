// The "Levels" folder that level copies are saved into, reached through one
// descriptor opened without following a link, so a link swapped in between
// the checks and the write can never send a copy outside the data folder.
// Plain POSIX through the file-system seam.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LevelsFolder {
  public:
    enum Result : int {
        kOk = 0,
        kLinked = 1,  // the folder is a symbolic link
        kFailed = 2,  // any other host failure; error() holds its errno
        // The copy holds its name, but synchronising the folder failed
        // (error() holds its errno): saved, yet it may not survive a power loss.
        kUnsynced = 3,
    };

    // `path` is the folder's whole path; its parent is the data folder.
    explicit LevelsFolder(std::string path);
    ~LevelsFolder();
    LevelsFolder(const LevelsFolder&) = delete;
    LevelsFolder& operator=(const LevelsFolder&) = delete;

    // Opens the folder; a folder (or data folder) that does not exist yet is
    // kOk with no descriptor.
    int open();
    // The names of everything in the open folder but "." and "..", as the
    // file system holds them; none when the folder is not there yet.
    int names(std::vector<std::string>* out);
    // Looks `name` up in the open folder without following a link, as the
    // file system resolves names (a case-insensitive one included): *found
    // tells whether something holds it, and *status what. Nothing is found
    // when the folder is not there yet.
    int lookup(const char* name, bool* found, struct stat* status);
    // Makes the folder when it is missing (0700, missing parents too, each
    // synchronised into its parent), synchronises the data folder when it is
    // found, opens it alike and replaces `name` in it atomically with `size`
    // bytes.
    int write(const char* name, const uint8_t* bytes, size_t size);
    int error() const { return error_; }

  private:
    int fail(int error);
    // Opens the folder in the data folder's descriptor.
    int openIn(int parentFd);
    int makeParents();

    std::string path_;
    std::string parent_;
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};
