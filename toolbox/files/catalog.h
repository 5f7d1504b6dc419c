// Folder snapshots: a host folder listed once into a sorted table of classic
// names (Mac Roman) with their Finder information, from which every catalog,
// file-information and file-open call answers. A name the game cannot be shown
// makes the whole folder unusable rather than being hidden.
#pragma once

#include <cstdint>

struct CatalogEntry {
    uint8_t macName[32];     // Pascal string: length 1..31, then the Mac Roman bytes, then zeros
    uint8_t finderInfo[16];  // the classic FInfo or DInfo, big-endian as stored
    char hostName[1024];     // the host name exactly as listed, NUL-terminated
    int64_t device;          // device of the host object (the full host value)
    uint64_t inode;          // inode of the host object
    uint8_t isFolder;        // 1 for a folder, 0 for a regular file
};

// { null, 0 } is empty, which is also the state before the snapshot.
struct Catalog {
    CatalogEntry* entries;  // owned; sorted by catalog_compare, no two equal
    uint64_t entryCount;
};

// Byte order of the Mac Roman names, the shorter first on a common prefix.
int catalog_compare(const CatalogEntry* a, const CatalogEntry* b);

// Lists `dirFd` into the empty `catalog`: regular files, and folders when
// `includeFolders`. 0, or 1 on any failure (the catalog stays empty).
int catalog_snapshot(Catalog* catalog, int dirFd, int includeFolders);

int macos_level_catalog_open(Catalog* catalog, int dirFd);  // files only
int macos_game_catalog_open(Catalog* catalog, int dirFd);   // files and folders

// Frees the entries and empties the catalog.
void classic_level_catalog_close(Catalog* catalog);

// The first entry whose name equals the Pascal name `name` (length byte
// first) exactly, or null; *index receives its 0-based position.
const CatalogEntry* catalog_find(const Catalog* catalog, const uint8_t* name, uint64_t* index);
