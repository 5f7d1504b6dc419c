/*
 * Keeps the game's current directory on the virtual volume and answers HGetVol and HSetVol from
 * it. classic_directory_init binds the state to the volume's folder node. HGetVol reports that
 * node with the current directory ID put in its place. HSetVol moves between the game folder and
 * the Levels folder, opening Levels on first entry and keeping that descriptor until
 * classic_directory_close. Each call checks its guest pointers before writing, returns a service
 * status and puts the Toolbox result in r3.
 */
#include "toolbox/files/volume_directory.h"

#include <cstring>

#include "guest/core/guest_memory.h"
#include "platform/host_files.h"

namespace {

bool has_memory(const GuestState* state) {
    return state != nullptr && state->bytes != nullptr;
}

bool node_usable(const VolumeNode* node) {
    return node != nullptr && node->wdRefNum != 0 && node->dirID >= 1;
}

// The volume name shown to the game: 1..27 printable ASCII bytes without ':'.
bool volume_name_usable(const char* name) {
    if (name == nullptr) return false;
    size_t length = std::strlen(name);
    // A name longer than 27 bytes or with a control, non-ASCII or ':' byte is refused, so the
    // Pascal length always fits.
    if (length == 0 || length > 27) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c > 0x7E || c == ':') return false;
    }
    return true;
}

constexpr uint8_t kLevelsPath[] = {':', 'L', 'e', 'v', 'e', 'l', 's', ':'};

}  // namespace

// An already bound state is refused. The Levels number must be positive and differ from the
// folder's, so the current directory shows which of the two is entered. levelsFd starts at -1.
int classic_directory_init(DirectoryState* directory, VolumeNode* node, int32_t levelsDirID) {
    if (directory == nullptr || directory->volume != nullptr || node == nullptr || node->dirFd < 0 ||
        node->wdRefNum == 0 || node->dirID < 1 || levelsDirID < 1 || levelsDirID == node->dirID) {
        return kFileUnsupported;
    }
    *directory = {node, -1, node->dirID, levelsDirID};
    return kFileServiced;
}

int classic_directory_hgetvol(const DirectoryState* directory, GuestState* state, const char* volumeName) {
    if (directory == nullptr || directory->volume == nullptr) return kFileUnsupported;
    // A copy carries the current directory, so the shared node is never changed.
    VolumeNode current = *directory->volume;
    current.dirID = directory->currentDirID;
    return classic_hgetvol(state, &current, volumeName);
}

int classic_hgetvol(GuestState* state, const VolumeNode* node, const char* volumeName) {
    if (!has_memory(state) || !node_usable(node) || !volume_name_usable(volumeName)) return kFileUnsupported;
    const uint32_t namePtr = state->r[3], refPtr = state->r[4], dirPtr = state->r[5];
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(volumeName));
    // A zero name pointer means the caller wants no name back.
    uint8_t* name = namePtr != 0 ? guest_range(state, namePtr, nameLength + 1) : nullptr;
    if ((namePtr != 0 && name == nullptr) || guest_range(state, refPtr, 2) == nullptr ||
        guest_range(state, dirPtr, 4) == nullptr || (refPtr & 1u) != 0 || (dirPtr & 1u) != 0) {
        return kFileGuestFault;
    }
    if (name != nullptr) {
        name[0] = static_cast<uint8_t>(nameLength);
        std::memcpy(name + 1, volumeName, nameLength);
    }
    ppc_store16(state, refPtr, static_cast<uint16_t>(node->wdRefNum));
    // High half first; for example, dirID 3 is stored as 0x0000 then 0x0003.
    ppc_store16(state, dirPtr, static_cast<uint32_t>(node->dirID) >> 16);
    ppc_store16(state, dirPtr + 2, static_cast<uint32_t>(node->dirID) & 0xFFFFu);
    state->r[3] = 0;
    return kFileServiced;
}

int classic_directory_hsetvol(DirectoryState* directory, GuestState* state) {
    if (directory == nullptr || directory->volume == nullptr || !has_memory(state)) return kFileUnsupported;
    const VolumeNode* volume = directory->volume;
    // The volume number in r4 must be the node's working number.
    if (static_cast<int16_t>(state->r[4] & 0xFFFFu) != volume->wdRefNum) return kFileUnsupported;
    const uint32_t namePtr = state->r[3];
    const int32_t dirID = static_cast<int32_t>(state->r[5]);
    const uint8_t* name = nullptr;
    uint32_t nameLength = 0;
    if (namePtr != 0) {
        // The length byte is mapped first, then the whole name it announces.
        const uint8_t* lengthByte = guest_range(state, namePtr, 1);
        if (lengthByte == nullptr) return kFileGuestFault;
        nameLength = lengthByte[0];
        name = guest_range(state, namePtr, nameLength + 1);
        if (name == nullptr) return kFileGuestFault;
    }
    // Only ":Levels:" given relative to the game folder enters Levels; any other path is
    // unsupported.
    if (nameLength == sizeof kLevelsPath && std::memcmp(name + 1, kLevelsPath, sizeof kLevelsPath) == 0 &&
        dirID == volume->dirID) {
        if (directory->levelsFd < 0) {
            int fd = -1;
            int opened = host_open_directory_at(volume->dirFd, kLevelsFolderName, nullptr, &fd, nullptr);
            // A missing Levels folder is answered with fnfErr in r3 and leaves the current
            // directory as it was.
            if (opened == kHostMissing) {
                state->r[3] = static_cast<uint32_t>(static_cast<int32_t>(kFnfErr));
                return kFileServiced;
            }
            if (opened != kHostOpened) return kFileUnsupported;
            directory->levelsFd = fd;
        }
        directory->currentDirID = directory->levelsDirID;
        state->r[3] = 0;
        return kFileServiced;
    }
    // An empty name, or a null name pointer, returns to the game folder.
    if (nameLength == 0 && dirID == volume->dirID) {
        directory->currentDirID = volume->dirID;
        state->r[3] = 0;
        return kFileServiced;
    }
    return kFileUnsupported;
}

void classic_directory_close(DirectoryState* directory) {
    if (directory == nullptr || directory->volume == nullptr) return;
    if (directory->levelsFd >= 0) host_close(directory->levelsFd);
    *directory = {};
    // Zero is a valid descriptor, so -1 is restored after the reset to mark Levels as not open.
    directory->levelsFd = -1;
}
