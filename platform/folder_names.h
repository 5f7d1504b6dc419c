// The names of a folder's entries that a predicate keeps, read whole before
// the caller acts on any of them, so that removing entries never makes the
// listing skip one. Plain POSIX through the file-system seam.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Lists `dirFd` from its start (through a copy of the descriptor, which it
// leaves open) into `names`, keeping the names `keep` answers true for.
// False, with errno set, when the folder cannot be read to its end.
bool folder_names(int dirFd, const std::function<bool(const char*)>& keep, std::vector<std::string>* names);
