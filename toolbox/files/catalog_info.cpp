// PBGetFInfo and PBGetCatInfo answered from folder snapshots.
#include <cstring>

#include "toolbox/files/catalog_block.h"
#include "toolbox/files/catalog_calls.h"

using namespace catalog_block;

namespace {

// A catalog that counts entries but has a null array is refused, so indexing entries is backed; an
// empty catalog passes.
bool catalog_usable(const Catalog* catalog) {
    return catalog != nullptr && !(catalog->entryCount > 0 && catalog->entries == nullptr);
}

bool common_usable(const Catalog* catalog, const DirectoryState* directory, const GuestState* state) {
    return catalog_usable(catalog) && directory != nullptr && directory->volume != nullptr &&
           state != nullptr && state->bytes != nullptr;
}

// An index or name that finds nothing: fnfErr in ioResult and r3.
int answer_not_found(GuestState* state, uint32_t block) {
    // ioResult is stored first; if that store faults, r3 is left untouched. result_word widens the
    // negative code into a 32-bit word.
    if (ppc_store16(state, block + kIoResult, static_cast<uint16_t>(kFnfErr)) != 0) return kFileGuestFault;
    state->r[3] = result_word(kFnfErr);
    return kFileServiced;
}

// The number the game folder gives an entry: files by position, the three
// known subfolders by name. -1 for any other subfolder.
int32_t game_folder_number(const CatalogEntry& entry, uint64_t position, const DirectoryState* directory) {
    // Files are numbered by their index in the name-sorted snapshot. For example, the third entry
    // (position 2) gets kGameFolderFileNumberBase + 2. The Levels folder takes the directory's
    // levelsDirID, and Music and Music Plugs take fixed identifiers.
    if (!entry.isFolder) return static_cast<int32_t>(kGameFolderFileNumberBase + position);
    if (std::strcmp(entry.hostName, kLevelsFolderName) == 0) return directory->levelsDirID;
    if (std::strcmp(entry.hostName, "Music") == 0) return kMusicDirID;
    if (std::strcmp(entry.hostName, "Music Plugs") == 0) return kMusicPlugsDirID;
    return -1;
}

// Writes what every catalog answer holds: the name, the Finder information,
// the attributes and the number, then ioResult and r3 = 0.
int write_cat_answer(GuestState* state, uint32_t block, uint32_t namePtr, const CatalogEntry& entry,
                     int32_t number) {
    if (!write_name(state, namePtr, entry.macName)) return kFileGuestFault;
    std::memcpy(guest_range(state, block + kIoFlFndrInfo, 16), entry.finderInfo, 16);
    // 0x10 is the directory bit of ioFlAttrib. Files get no attribute bits at all.
    if (ppc_store8(state, block + kIoFlAttrib, entry.isFolder ? 0x10u : 0u) != 0 ||
        ppc_store32_unaligned(state, block + kIoDirID, static_cast<uint32_t>(number)) != 0 ||
        ppc_store16(state, block + kIoResult, 0) != 0) {
        return kFileGuestFault;
    }
    state->r[3] = 0;
    return kFileServiced;
}

}  // namespace

// PBGetFInfo by index, served only while the current directory is the open Levels folder and
// ioVRefNum is 0. It writes only the name, the Finder information and ioResult, not attributes or
// a number.
int classic_level_catalog_pbinfo(const Catalog* catalog, const DirectoryState* directory, GuestState* state,
                                 uint32_t block) {
    if (!common_usable(catalog, directory, state)) return kFileUnsupported;
    if (directory->currentDirID != directory->levelsDirID || directory->levelsFd < 0) return kFileUnsupported;
    BlockFields fields{};
    if (!read_block(state, block, kFInfoBlockBytes, &fields)) return kFileGuestFault;
    if (fields.vRefNum != 0 || fields.dirIndex < 1) return kFileUnsupported;
    // Indexes are 1-based into the sorted snapshot. With 5 entries, index 5 gives entries[4] and
    // index 6 gives fnfErr.
    if (static_cast<uint64_t>(fields.dirIndex) > catalog->entryCount) return answer_not_found(state, block);
    const CatalogEntry& entry = catalog->entries[fields.dirIndex - 1];
    if (!write_name(state, fields.namePtr, entry.macName)) return kFileGuestFault;
    std::memcpy(guest_range(state, block + kIoFlFndrInfo, 16), entry.finderInfo, 16);
    if (ppc_store16(state, block + kIoResult, 0) != 0) return kFileGuestFault;
    state->r[3] = 0;
    return kFileServiced;
}

// PBGetCatInfo in the game folder, and ioDirID must be the folder's own dirID. Index 0 looks the
// entry up by name and needs the volume's vRefNum. A positive index needs the working-directory
// number. A negative index, which asks about the folder itself, is unsupported.
int classic_game_catalog_pbcatinfo(const Catalog* catalog, const DirectoryState* directory, GuestState* state,
                                   uint32_t block) {
    if (!common_usable(catalog, directory, state)) return kFileUnsupported;
    const VolumeNode* node = directory->volume;
    BlockFields fields{};
    if (!read_block(state, block, kCatInfoBlockBytes, &fields)) return kFileGuestFault;
    if (fields.dirID != node->dirID || fields.dirIndex < 0) return kFileUnsupported;

    const CatalogEntry* entry = nullptr;
    uint64_t position = 0;
    if (fields.dirIndex == 0) {
        const uint8_t* name = read_short_name(state, fields.namePtr);
        if (fields.vRefNum != node->vRefNum || name == nullptr) return kFileUnsupported;
        entry = catalog_find(catalog, name, &position);
    } else {
        if (fields.vRefNum != node->wdRefNum) return kFileUnsupported;
        // An index past the end leaves entry null, which answers fnfErr.
        if (static_cast<uint64_t>(fields.dirIndex) <= catalog->entryCount) {
            position = static_cast<uint64_t>(fields.dirIndex - 1);
            entry = &catalog->entries[position];
        }
    }
    if (entry == nullptr) return answer_not_found(state, block);
    // The name buffer must hold the whole name of the answer; a null name pointer counts as a
    // fault.
    if (fields.namePtr == 0 || guest_range(state, fields.namePtr, entry->macName[0] + 1u) == nullptr) {
        return kFileGuestFault;
    }
    int32_t number = game_folder_number(*entry, position, directory);
    // A subfolder other than the three known ones gets -1 and is left to other handlers.
    if (number < 0) return kFileUnsupported;
    return write_cat_answer(state, block, fields.namePtr, *entry, number);
}

// PBGetCatInfo by index in a child folder named by folderID on the game's volume. Subfolder
// entries are unsupported. The number is numberBase plus the 1-based index, so index 3 gives
// numberBase + 3. This differs from the game folder, which adds the 0-based position.
int classic_child_catalog_pbcatinfo(const Catalog* catalog, const DirectoryState* directory,
                                    GuestState* state, uint32_t block, int32_t folderID,
                                    uint32_t numberBase) {
    if (!common_usable(catalog, directory, state)) return kFileUnsupported;
    BlockFields fields{};
    if (!read_block(state, block, kCatInfoBlockBytes, &fields)) return kFileGuestFault;
    if (fields.vRefNum != directory->volume->vRefNum || fields.dirID != folderID || fields.dirIndex < 1) {
        return kFileUnsupported;
    }
    // An index past the last entry gets fnfErr instead of being left unsupported.
    if (static_cast<uint64_t>(fields.dirIndex) > catalog->entryCount) return answer_not_found(state, block);
    const CatalogEntry& entry = catalog->entries[fields.dirIndex - 1];
    if (entry.isFolder) return kFileUnsupported;
    return write_cat_answer(state, block, fields.namePtr, entry,
                            static_cast<int32_t>(numberBase + static_cast<uint32_t>(fields.dirIndex)));
}

// The Music folder's numbering uses kMusicDirID and kMusicFileNumberBase.
int classic_music_catalog_pbcatinfo(const Catalog* catalog, const DirectoryState* directory,
                                    GuestState* state, uint32_t block) {
    return classic_child_catalog_pbcatinfo(catalog, directory, state, block, kMusicDirID,
                                           kMusicFileNumberBase);
}

// The Music Plugs folder uses kMusicPlugsDirID and kPluginFileNumberBase.
int classic_plugin_catalog_pbcatinfo(const Catalog* catalog, const DirectoryState* directory,
                                     GuestState* state, uint32_t block) {
    return classic_child_catalog_pbcatinfo(catalog, directory, state, block, kMusicPlugsDirID,
                                           kPluginFileNumberBase);
}
