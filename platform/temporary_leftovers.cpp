/*
 * Lists the names in the folder that match the atomic writer's temporary pattern. It then unlinks
 * each one that a fresh lookup still shows as a regular file, and counts each unlink that
 * succeeds.
 */
#include "platform/temporary_leftovers.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/atomic_replace.h"
#include "platform/file_system_seam.h"
#include "platform/folder_names.h"
#include "platform/host_files.h"

int remove_temporary_leftovers(int dirFd) {
    if (dirFd < 0) return -1;
    std::vector<std::string> names;
    if (!folder_names(dirFd, temporary_name_matches, &names)) return -1;
    int removed = 0;
    for (const std::string& name : names) {
        struct stat status {};
        // A name that fails the lookup or is not a regular file is skipped and not counted.
        if (host_lookup_at(dirFd, name.c_str(), &status) != kHostOpened || !S_ISREG(status.st_mode)) continue;
        if (host_fs().unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}
