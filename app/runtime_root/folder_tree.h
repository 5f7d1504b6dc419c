// Folder work relative to directory descriptors, for the unpacker: folders
// made and entered one component at a time without following a link, and
// whole trees removed without ever leaving the tree through one.
#pragma once

#include <string>
#include <vector>

// Splits a relative path into its components. False for an empty path, an
// absolute one, or one with an empty, "." or ".." component (a single
// trailing '/' is allowed: archives mark folders with it).
bool split_relative_path(const std::string& path, std::vector<std::string>* components);

// Opens the folder `components[0..count)` below `rootFd`, making each missing
// component with `mode`. Never follows a link: an existing component that is
// not a folder fails. The descriptor, or -1 with errno set.
int open_folder_path(int rootFd, const std::vector<std::string>& components, size_t count, int mode);

// Removes `name` in `dirFd` with everything below it, never following a link
// (a link is removed as itself), with a few descriptors open whatever the
// tree's depth. Errors are ignored: this is clean-up; it stops at an entry it
// cannot remove.
void remove_tree_at(int dirFd, const char* name);

// Makes a fresh folder "<parentPath>/<prefix>XXXXXX" with mkdtemp; its name
// (the last component), or empty with errno set.
std::string make_unique_folder(const std::string& parentPath, const char* prefix);
