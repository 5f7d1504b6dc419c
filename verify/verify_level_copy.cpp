#include "verify/verify_level_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/native/folder_listing.h"
#include "platform/host_files.h"

bool level_copy_exists(int dataFd, const char* name) {
    const int levels = open_folder_at(dataFd, "Levels");
    if (levels < 0) return false;
    struct stat status {};
    const bool found = host_lookup_at(levels, name, &status) == kHostOpened && S_ISREG(status.st_mode);
    close(levels);
    return found;
}
