/*
 * Fills a guest FSSpec for a name relative to a folder node. It is taken only when r3 holds the
 * node's working number and the directory ID in r4 is zero. An empty name describes the folder
 * itself, giving its parent ID and its own name. A non-empty name is a child of the folder, looked
 * up on the host without following links. The record holds the big-endian volume number, the
 * parent ID at offset 2 and a Pascal name at offset 6.
 */
#include "toolbox/files/volume_make_fss.h"

#include <sys/stat.h>

#include <cstring>

#include "guest/core/guest_memory.h"
#include "platform/host_files.h"

namespace {

// A name byte the node forms accept: printable ASCII other than the path
// separators of either side.
bool plain_name_byte(uint8_t c) {
    return c >= 0x20 && c <= 0x7E && c != '/' && c != ':';
}

bool folder_name_usable(const char* name) {
    size_t length = std::strlen(name);
    // Names of 1 to 63 bytes only.
    if (length < 1 || length > 63) return false;
    for (size_t i = 0; i < length; ++i) {
        if (!plain_name_byte(static_cast<uint8_t>(name[i]))) return false;
    }
    return true;
}

}  // namespace

int classic_make_fsspec(GuestState* state, const VolumeNode* node) {
    if (state == nullptr || state->bytes == nullptr || node == nullptr || node->folderName == nullptr ||
        node->wdRefNum == 0 || node->vRefNum == 0 || node->parentID < 1 || node->dirID < 1 ||
        static_cast<int16_t>(state->r[3] & 0xFFFFu) != node->wdRefNum || state->r[4] != 0) {
        return kFileUnsupported;
    }
    if (!folder_name_usable(node->folderName)) return kFileUnsupported;
    const uint32_t namePtr = state->r[5], specPtr = state->r[6];
    const uint8_t* lengthByte = guest_range(state, namePtr, 1);
    if (lengthByte == nullptr) return kFileGuestFault;
    const uint32_t length = lengthByte[0];
    // Lengths of 64 or more are refused, so hostName always keeps its terminating zero.
    if (length >= 64) return kFileUnsupported;
    const uint8_t* name = guest_range(state, namePtr, length + 1);
    uint8_t* spec = guest_range(state, specPtr, kFSSpecBytes);
    if (name == nullptr || spec == nullptr || (specPtr & 1u) != 0) return kFileGuestFault;

    char hostName[64] = {};
    for (uint32_t i = 0; i < length; ++i) {
        if (!plain_name_byte(name[1 + i])) return kFileUnsupported;
        hostName[i] = static_cast<char>(name[1 + i]);
    }
    // "." and ".." would reach the folder itself or its parent on the host, so they are refused.
    if (std::strcmp(hostName, ".") == 0 || std::strcmp(hostName, "..") == 0) return kFileUnsupported;
    if (!host_is_directory(node->dirFd)) return kFileGuestFault;

    bool exists = true;
    if (length > 0) {
        struct stat status {};
        int found = host_lookup_at(node->dirFd, hostName, &status);
        // A symbolic link is unsupported. A failed lookup is a fault, and a missing name still
        // produces a specification.
        if (found == kHostOpened && S_ISLNK(status.st_mode)) return kFileUnsupported;
        if (found == kHostFailed) return kFileGuestFault;
        exists = found == kHostOpened;
    }

    const char* written = length > 0 ? hostName : node->folderName;
    const uint32_t writtenLength = static_cast<uint32_t>(std::strlen(written));
    const uint32_t parent = static_cast<uint32_t>(length > 0 ? node->dirID : node->parentID);
    spec[0] = static_cast<uint8_t>(static_cast<uint16_t>(node->vRefNum) >> 8);
    spec[1] = static_cast<uint8_t>(node->vRefNum);
    ppc_store32_unaligned(state, specPtr + 2, parent);
    spec[6] = static_cast<uint8_t>(writtenLength);
    std::memcpy(spec + 7, written, writtenLength);
    // For example, a name that is absent in the folder leaves a filled record and r3 = -43.
    state->r[3] = exists ? 0u : static_cast<uint32_t>(static_cast<int32_t>(kFnfErr));
    return kFileServiced;
}
