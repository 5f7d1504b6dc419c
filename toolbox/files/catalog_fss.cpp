// FSMakeFSSpec by name, ResolveAliasFile and FSpGetFInfo on snapshot entries,
// and the opening of the game folder's Music and Music Plugs subfolders.
#include <sys/stat.h>

#include <cstring>

#include "platform/host_files.h"
#include "toolbox/files/catalog_block.h"
#include "toolbox/files/catalog_calls.h"
#include "toolbox/files/volume_make_fss.h"

using namespace catalog_block;

namespace {

// A catalog that counts entries but has no array is refused, so later indexing into entries is
// backed by memory. An empty catalog with a null array still passes.
bool usable(const Catalog* catalog, const VolumeNode* node, const GuestState* state) {
    return catalog != nullptr && !(catalog->entryCount > 0 && catalog->entries == nullptr) &&
           node != nullptr && state != nullptr && state->bytes != nullptr;
}

constexpr uint8_t kAliasFlag = 0x80;  // top bit of fdFlags, Finder information byte 8

}  // namespace

// FSMakeFSSpec with vRefNum in r3, dirID in r4, the name in r5 and the specification in r6. Only
// requests that name the game folder by its working-directory reference and its dirID are served.
// The answer carries the volume's vRefNum rather than the working-directory number, which is
// exactly what root_spec later checks for.
int classic_game_catalog_fsspec(const Catalog* catalog, const VolumeNode* node, GuestState* state) {
    if (!usable(catalog, node, state)) return kFileUnsupported;
    // Only the low 16 bits of r3 are read, as a signed value. For example, r3 = 0x0000FFF0
    // compares as -16.
    if (static_cast<int16_t>(state->r[3] & 0xFFFFu) != node->wdRefNum ||
        static_cast<int32_t>(state->r[4]) != node->dirID) {
        return kFileUnsupported;
    }
    const uint32_t namePtr = state->r[5], specPtr = state->r[6];
    uint8_t* spec = guest_range(state, specPtr, kFSSpecBytes);
    // Both the name byte and the whole specification are checked, and the specification must be
    // even, before anything is stored. That way a fault never leaves half a specification in guest
    // memory.
    if (guest_range(state, namePtr, 1) == nullptr || spec == nullptr || (specPtr & 1u) != 0)
        return kFileGuestFault;
    const uint8_t* name = read_short_name(state, namePtr);
    if (name == nullptr) return kFileUnsupported;
    // The match is exact on length and bytes of the classic name, with no case folding.
    const CatalogEntry* entry = catalog_find(catalog, name, nullptr);
    if (entry == nullptr) return kFileUnsupported;
    ppc_store16(state, specPtr, static_cast<uint16_t>(node->vRefNum));
    ppc_store32_unaligned(state, specPtr + 2, static_cast<uint32_t>(node->dirID));
    // Copies the length byte plus that many characters as the name field at offset 6.
    std::memcpy(spec + 6, entry->macName, entry->macName[0] + 1u);
    state->r[3] = 0;
    return kFileServiced;
}

// Reads a specification back and returns its catalog entry. It only succeeds when the vRefNum and
// parID equal the game folder's own, as classic_game_catalog_fsspec writes them. Otherwise it
// returns null.
const CatalogEntry* root_spec(const Catalog* catalog, const VolumeNode* node, const GuestState* state,
                              uint32_t spec) {
    if (!usable(catalog, node, state) || (spec & 1u) != 0) return nullptr;
    const uint8_t* bytes = guest_range(state, spec, kFSSpecBytes);
    if (bytes == nullptr) return nullptr;
    uint32_t vRef = 0, parent = 0;
    // The 16-bit load sign-extends into 32 bits, so the vRefNum is cast back to int16_t before it
    // is compared.
    ppc_load16_signed(state, spec, &vRef);
    ppc_load32_unaligned(state, spec + 2, &parent);
    if (static_cast<int16_t>(vRef) != node->vRefNum || static_cast<int32_t>(parent) != node->dirID)
        return nullptr;
    const uint8_t* name = bytes + 6;
    // An empty name, or one of 32 characters or more, cannot be a classic file name and is refused
    // before any lookup.
    if (name[0] == 0 || name[0] >= 32) return nullptr;
    return catalog_find(catalog, name, nullptr);
}

// ResolveAliasFile with the specification in r3, the chain flag in r4, and targetIsFolder and
// wasAliased at r5 and r6. Only a chain flag of exactly 1 is served. The answer is the entry's
// folder flag and "not aliased".
int classic_game_catalog_resolve(const Catalog* catalog, const VolumeNode* node, GuestState* state) {
    if (!usable(catalog, node, state) || state->r[4] != 1) return kFileUnsupported;
    const CatalogEntry* entry = root_spec(catalog, node, state, state->r[3]);
    // Aliases are never resolved: the game's folders hold none.
    if (entry == nullptr || (entry->finderInfo[8] & kAliasFlag) != 0) return kFileUnsupported;
    // Both output bytes are checked before either is stored, so there is no partial answer.
    if (guest_range(state, state->r[5], 1) == nullptr || guest_range(state, state->r[6], 1) == nullptr) {
        return kFileGuestFault;
    }
    ppc_store8(state, state->r[5], entry->isFolder);
    ppc_store8(state, state->r[6], 0);
    state->r[3] = 0;
    return kFileServiced;
}

// FSpGetFInfo with the specification in r3 and the destination in r4. The entry's 16 bytes of
// Finder information are copied unchanged.
int classic_game_catalog_finfo(const Catalog* catalog, const VolumeNode* node, GuestState* state) {
    if (!usable(catalog, node, state)) return kFileUnsupported;
    const CatalogEntry* entry = root_spec(catalog, node, state, state->r[3]);
    if (entry == nullptr) return kFileUnsupported;
    uint8_t* out = guest_range(state, state->r[4], 16);
    if (out == nullptr) return kFileGuestFault;
    std::memcpy(out, entry->finderInfo, 16);
    state->r[3] = 0;
    return kFileServiced;
}

// Finds a subfolder of the game folder by its host name, which must be listed as a folder. The
// subfolder is opened only if its device and inode still match the snapshot. It then takes a
// snapshot of the files in it, without subfolders, into child, which catalog_snapshot requires to
// be empty. On success the caller owns the descriptor in *folderFd.
int catalog_open_child_folder(const Catalog* gameCatalog, int gameFolderFd, const char* hostName,
                              Catalog* child, int32_t* folderFd) {
    if (gameCatalog == nullptr || hostName == nullptr || child == nullptr || folderFd == nullptr) {
        return kFileUnsupported;
    }
    const CatalogEntry* listed = nullptr;
    for (uint64_t i = 0; gameCatalog->entries != nullptr && i < gameCatalog->entryCount; ++i) {
        if (std::strcmp(gameCatalog->entries[i].hostName, hostName) == 0) {
            listed = &gameCatalog->entries[i];
            break;
        }
    }
    if (listed == nullptr || !listed->isFolder) return kFileUnsupported;
    // Only st_dev and st_ino carry meaning here; every other field stays zero.
    struct stat expected {};
    expected.st_dev = static_cast<dev_t>(listed->device);
    expected.st_ino = static_cast<ino_t>(listed->inode);
    int fd = -1;
    if (host_open_directory_at(gameFolderFd, hostName, &expected, &fd, nullptr) != kHostOpened) {
        return kFileUnsupported;
    }
    if (macos_level_catalog_open(child, fd) != 0) {
        // The descriptor is closed here because no owner has been handed it yet.
        host_close(fd);
        return kFileUnsupported;
    }
    *folderFd = fd;
    return kFileServiced;
}
