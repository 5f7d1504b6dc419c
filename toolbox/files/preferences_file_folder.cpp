// The Preferences folder: FindFolder, FSMakeFSSpec in it, and the check of the
// specification every file call on "Mazzle Data" passes.
#include <cstring>

#include "guest/core/guest_memory.h"
#include "platform/host_files.h"
#include "toolbox/files/preferences_file.h"
#include "toolbox/files/volume_make_fss.h"
#include "toolbox/files/volume_records.h"

// FindFolder answered from the folder record. It is taken only when the low half of r3 is 0x8000,
// r4 is the Preferences folder type and r5 is zero; any other call is left unsupported. r6 and r7
// are the guest addresses that receive the volume number (2 bytes) and the directory ID (4 bytes).
int classic_find_preferences(GuestState* state, const PreferencesFolder* folder) {
    if (state == nullptr || state->bytes == nullptr || folder == nullptr || folder->vRefNum == 0 ||
        folder->dirID < 1 || (state->r[3] & 0xFFFFu) != 0x8000u || state->r[4] != kPreferencesFolderType ||
        state->r[5] != 0) {
        return kFileUnsupported;
    }
    const uint32_t refPtr = state->r[6], dirPtr = state->r[7];
    // Both out pointers must be mapped and aligned to their own sizes before anything is stored,
    // so a faulting call writes nothing.
    if (guest_range(state, refPtr, 2) == nullptr || guest_range(state, dirPtr, 4) == nullptr ||
        (refPtr & 1u) != 0 || (dirPtr & 3u) != 0) {
        return kFileGuestFault;
    }
    // The folder descriptor must still be a directory on the host; otherwise the call is reported
    // as a fault and nothing is written.
    if (!host_is_directory(folder->dirFd)) return kFileGuestFault;
    ppc_store16(state, refPtr, static_cast<uint16_t>(folder->vRefNum));
    ppc_store32(state, dirPtr, static_cast<uint32_t>(folder->dirID));
    state->r[3] = 0;
    return kFileServiced;
}

// FSMakeFSSpec is taken only when r3's low half and r4 equal the Preferences folder's volume
// number and directory ID. It is handed to classic_make_fsspec through a node that places a folder
// named "Preferences" under the root directory.
int classic_preferences_fsspec(GuestState* state, const PreferencesFolder* folder) {
    if (state == nullptr || folder == nullptr ||
        static_cast<int16_t>(state->r[3] & 0xFFFFu) != folder->vRefNum ||
        static_cast<int32_t>(state->r[4]) != folder->dirID) {
        return kFileUnsupported;
    }
    const VolumeNode node = {folder->dirFd, kVolumeRefNum,     kVolumeRefNum,
                             kRootDirID,    kPreferencesDirID, "Preferences"};
    // The node form wants directory 0; the copy shares guest memory, so the
    // specification is written in place and only r3 is carried back.
    GuestState copy = *state;
    copy.r[4] = 0;
    int status = classic_make_fsspec(&copy, &node);
    // On any other status the caller's r3 keeps its value.
    if (status == kFileServiced) state->r[3] = copy.r[3];
    return status;
}

// Accepts only a specification at r3 that names the preferences file in the Preferences folder:
// volume number at offset 0, parent ID at offset 2 and a Pascal name at offset 6. It is a fault
// when the record is unmapped or odd; any mismatch is unsupported.
int preferences_spec_check(const GuestState* state, const PreferencesFolder* folder) {
    const uint32_t spec = state->r[3];
    const uint8_t* bytes = guest_range(state, spec, kFSSpecBytes);
    if (bytes == nullptr || (spec & 1u) != 0) return kFileGuestFault;
    uint32_t vRef = 0, parent = 0;
    ppc_load16_signed(state, spec, &vRef);
    ppc_load32_unaligned(state, spec + 2, &parent);
    const size_t nameLength = std::strlen(kPreferencesFileName);
    // The length byte is compared before the bytes, so a longer name that shares the prefix still
    // fails.
    if (static_cast<int16_t>(vRef) != folder->vRefNum || static_cast<int32_t>(parent) != folder->dirID ||
        bytes[6] != nameLength || std::memcmp(bytes + 7, kPreferencesFileName, nameLength) != 0) {
        return kFileUnsupported;
    }
    return kFileServiced;
}
