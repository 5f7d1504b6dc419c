// Making folders that survive a power loss. A new folder's name lives in its
// parent, so a folder made with mkdir is only on disk once the parent has been
// synchronised; until then a crash can take the folder, and whatever was saved
// in it, away after the program reported success. Every folder the program
// makes for the user's data goes through here. Plain POSIX through the
// file-system seam.
#pragma once

#include <sys/types.h>

#include <string>

// Makes the folder `name` in `dirFd` with `mode`; after a successful mkdir,
// or when `name` is already a folder, the folder `dirFd` is synchronised
// (a folder found may have been made by a run stopped before its sync). 0
// when the folder was made or the name already exists (something else than a
// folder is not synchronised: the caller's open then finds what it is; *made
// tells whether it was made, when given), else the errno of the failing call,
// a failed sync included: the folder then exists but may not last.
int make_folder_durably_at(int dirFd, const char* name, mode_t mode, bool* made = nullptr);

// mkdir -p of `path` (absolute or relative to the working folder): each
// missing folder is made with `mode`, set again afterwards when `forceMode`
// so that the umask cannot change it, and its parent is synchronised before
// the next one is made. An existing entry on the way must be a folder (a link
// to one counts) and keeps its mode. 0 on success, else the errno of the
// failing step with *failedAt (when given) naming the folder it concerned.
int make_folder_path_durably(const std::string& path, mode_t mode, bool forceMode,
                             std::string* failedAt = nullptr);
