#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/apple_double.h"
#include "platform/file_system_seam.h"
#include "platform/host_files.h"
#include "platform/mac_roman.h"
#include "toolbox/files/catalog.h"

namespace {

constexpr uint64_t kFirstCapacity = 32;

// A growing array of entries, freed unless handed to a catalog.
struct EntryList {
    CatalogEntry* entries = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;

    ~EntryList() { std::free(entries); }

    CatalogEntry* append() {
        if (count == capacity) {
            uint64_t grown = capacity == 0 ? kFirstCapacity : capacity * 2;
            if (grown < capacity || grown > SIZE_MAX / sizeof(CatalogEntry)) return nullptr;
            void* moved = std::realloc(entries, static_cast<size_t>(grown) * sizeof(CatalogEntry));
            if (moved == nullptr) return nullptr;
            entries = static_cast<CatalogEntry*>(moved);
            capacity = grown;
        }
        CatalogEntry* entry = &entries[count++];
        std::memset(entry, 0, sizeof *entry);
        return entry;
    }
};

bool skipped_name(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
           std::strcmp(name, ".DS_Store") == 0 || std::strncmp(name, "._", 2) == 0;
}

// Looks at one listed name and appends its entry. Returns false when the
// whole snapshot must fail; true also for names skipped on purpose.
bool add_entry(int dirFd, const char* name, bool includeFolders, EntryList* list) {
    if (skipped_name(name)) return true;
    struct stat listed {};
    if (host_lookup_at(dirFd, name, &listed) != kHostOpened) return false;
    const bool isFolder = S_ISDIR(listed.st_mode);
    if (!S_ISREG(listed.st_mode) && !(isFolder && includeFolders)) return true;

    const size_t hostLength = std::strlen(name);
    if (hostLength >= sizeof(CatalogEntry::hostName)) return false;
    uint8_t macName[31];
    size_t macLength = 0;
    if (mac_roman_from_utf8(name, hostLength, macName, sizeof macName, &macLength) != kMacRomanOk ||
        macLength == 0) {
        return false;
    }

    // Open the entry itself to prove the listed object is still there, as the
    // same object, before its Finder information is trusted.
    int fd = -1;
    struct stat opened {};
    int result = isFolder ? host_open_directory_at(dirFd, name, &listed, &fd, &opened)
                          : host_open_file_at(dirFd, name, O_RDONLY, &listed, &fd, &opened);
    if (result != kHostOpened) return false;
    uint8_t finderInfo[kFinderInfoBytes];
    int read = sidecar_read_finder_info(dirFd, name, finderInfo);
    host_close(fd);
    // Archives made on macOS often carry no sidecar for a plain folder; such a
    // folder has nothing set, which is all-zero Finder information. A file
    // still needs its type and creator, and a damaged sidecar still fails.
    if (read == kSidecarMissing && isFolder) {
        std::memset(finderInfo, 0, sizeof finderInfo);
        read = kSidecarOk;
    }
    if (read != kSidecarOk) return false;

    CatalogEntry* entry = list->append();
    if (entry == nullptr) return false;
    entry->macName[0] = static_cast<uint8_t>(macLength);
    std::memcpy(entry->macName + 1, macName, macLength);
    std::memcpy(entry->finderInfo, finderInfo, sizeof entry->finderInfo);
    std::memcpy(entry->hostName, name, hostLength + 1);
    entry->device = static_cast<int64_t>(opened.st_dev);
    entry->inode = static_cast<uint64_t>(opened.st_ino);
    entry->isFolder = isFolder ? 1 : 0;
    return true;
}

bool list_folder(int dirFd, bool includeFolders, EntryList* list) {
    int listingFd = -1;
    if (host_open_directory_at(dirFd, ".", nullptr, &listingFd, nullptr) != kHostOpened) return false;
    const FileSystemCalls& fs = host_fs();
    DIR* stream = fs.fdopendir(listingFd);
    if (stream == nullptr) {
        host_close(listingFd);
        return false;
    }
    bool ok = true;
    for (;;) {
        errno = 0;
        struct dirent* listed = fs.readdir(stream);
        if (listed == nullptr) {
            ok = errno == 0;
            break;
        }
        if (!add_entry(listingFd, listed->d_name, includeFolders, list)) {
            ok = false;
            break;
        }
    }
    fs.closedir(stream);
    return ok;
}

}  // namespace

int catalog_compare(const CatalogEntry* a, const CatalogEntry* b) {
    const uint8_t lengthA = a->macName[0], lengthB = b->macName[0];
    int common = std::memcmp(a->macName + 1, b->macName + 1, std::min(lengthA, lengthB));
    if (common != 0) return common;
    return static_cast<int>(lengthA) - static_cast<int>(lengthB);
}

int catalog_snapshot(Catalog* catalog, int dirFd, int includeFolders) {
    if (catalog == nullptr || catalog->entries != nullptr || catalog->entryCount != 0 || dirFd < 0) return 1;
    EntryList list;
    if (!list_folder(dirFd, includeFolders != 0, &list)) return 1;
    if (list.count >= 2) {
        std::sort(list.entries, list.entries + list.count,
                  [](const CatalogEntry& a, const CatalogEntry& b) { return catalog_compare(&a, &b) < 0; });
        for (uint64_t i = 1; i < list.count; ++i) {
            // Two host names that became the same classic name: the game
            // could reach only one of them, so the folder is refused.
            if (catalog_compare(&list.entries[i - 1], &list.entries[i]) == 0) return 1;
        }
    }
    if (list.count > 0) {
        catalog->entries = list.entries;
        catalog->entryCount = list.count;
        list.entries = nullptr;
    }
    return 0;
}

int macos_level_catalog_open(Catalog* catalog, int dirFd) {
    return catalog_snapshot(catalog, dirFd, 0);
}

int macos_game_catalog_open(Catalog* catalog, int dirFd) {
    return catalog_snapshot(catalog, dirFd, 1);
}

void classic_level_catalog_close(Catalog* catalog) {
    if (catalog == nullptr) return;
    std::free(catalog->entries);
    catalog->entries = nullptr;
    catalog->entryCount = 0;
}

const CatalogEntry* catalog_find(const Catalog* catalog, const uint8_t* name, uint64_t* index) {
    if (catalog == nullptr || name == nullptr || (catalog->entryCount > 0 && catalog->entries == nullptr)) {
        return nullptr;
    }
    for (uint64_t i = 0; i < catalog->entryCount; ++i) {
        const CatalogEntry& entry = catalog->entries[i];
        if (entry.macName[0] == name[0] && std::memcmp(entry.macName + 1, name + 1, name[0]) == 0) {
            if (index != nullptr) *index = i;
            return &entry;
        }
    }
    return nullptr;
}
