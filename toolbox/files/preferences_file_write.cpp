// Naming 'Pref' 128 (AddResource, ChangedResource), the atomic rewrite
// (UpdateResFile) and closing the file (CloseResFile).
#include <cstdlib>
#include <cstring>

#include "guest/core/guest_memory.h"
#include "platform/atomic_replace.h"
#include "platform/host_files.h"
#include "toolbox/files/preferences_file.h"
#include "toolbox/files/volume_records.h"

namespace {

// The source of temporary names for every atomic write of the preferences file, creation included.
// It is random until classic_preferences_set_temporary_names replaces it.
TemporaryNameSource temporaryNames = temporary_names_random();

// Index of the chain entry whose fork bytes are this file's image, or -1.
int chain_index(const ClassicResources* chain, const PreferencesFile* file) {
    // The search is bounded by both fileCount and the array size. Matching on the image pointer
    // stays valid after an update because the update re-points the entry's forkBytes to the new
    // image.
    for (uint32_t i = 0; i < chain->fileCount && i < kResourceMaxFiles; ++i) {
        if (chain->files[i].forkBytes == file->image) return static_cast<int>(i);
    }
    return -1;
}

// The guest address of a handle's bytes when it is a live 1,568-byte block of the heap.
bool resolve_record(const ClassicHeap* heap, const GuestState* state, uint32_t handle, uint32_t* address) {
    uint32_t size = 0;
    // Resolving is not enough; a block of any other size is refused.
    return heap != nullptr && classic_heap_resolve(heap, state, handle, address, &size) == 0 &&
           size == kPrefRecordBytes;
}

// Only checks that the handle resolves, whatever its size. Close uses it before disposing
// anything.
bool resolves(const ClassicHeap* heap, const GuestState* state, uint32_t handle) {
    uint32_t address = 0, size = 0;
    return heap != nullptr && classic_heap_resolve(heap, state, handle, &address, &size) == 0;
}

bool usable(const PreferencesFile* file, const ClassicResources* chain, const GuestState* state,
            const int16_t* resError) {
    return file != nullptr && chain != nullptr && state != nullptr && state->bytes != nullptr &&
           resError != nullptr && file->isOpen;
}

}  // namespace

void classic_preferences_set_temporary_names(const TemporaryNameSource& source) {
    temporaryNames = source;
}

const TemporaryNameSource& preferences_temporary_names() {
    return temporaryNames;
}

// AddResource for 'Pref' 128. It needs a writable file with no record handle yet, and this file
// must be the chain's current file. The handle must be a 1,568-byte block that is not already
// loaded. It takes the first free loaded slot and marks the file dirty so the next update or close
// writes it.
int classic_preferences_add(PreferencesFile* file, ClassicResources* chain, ClassicHeap* heap,
                            GuestState* state, uint32_t handle, int16_t* resError) {
    if (!usable(file, chain, state, resError) || !file->writable || file->prefHandle != 0)
        return kFileUnsupported;
    if (chain->currentFile >= chain->fileCount || chain->files[chain->currentFile].forkBytes != file->image) {
        return kFileUnsupported;
    }
    uint32_t address = 0;
    if (!resolve_record(heap, state, handle, &address)) return kFileUnsupported;
    int free = -1;
    for (uint32_t i = 0; i < kResourceMaxLoaded; ++i) {
        const LoadedResource& r = chain->loaded[i];
        // A handle that is already live is refused whatever type it was loaded under.
        if (r.live && r.handle == handle) return kFileUnsupported;
        if (!r.live && free < 0) free = static_cast<int>(i);
    }
    // A full loaded table leaves the call unsupported.
    if (free < 0) return kFileUnsupported;
    chain->loaded[free] = {kPrefResourceType, handle, kPrefResourceID,
                           chain->files[chain->currentFile].refNum, 1};
    file->prefHandle = handle;
    file->dirty = 1;
    *resError = 0;
    return kFileServiced;
}

// ChangedResource: the handle must be a live 'Pref' 128 entry whose reference number is this
// file's. The handle is adopted as the record, possibly replacing the earlier one, and the file is
// marked dirty.
int classic_preferences_changed(PreferencesFile* file, ClassicResources* chain, ClassicHeap* heap,
                                GuestState* state, uint32_t handle, int16_t* resError) {
    if (!usable(file, chain, state, resError) || !file->writable) return kFileUnsupported;
    const LoadedResource* loaded = nullptr;
    for (uint32_t i = 0; i < kResourceMaxLoaded && loaded == nullptr; ++i) {
        const LoadedResource& r = chain->loaded[i];
        if (r.live && r.handle == handle && r.type == kPrefResourceType && r.id == kPrefResourceID)
            loaded = &r;
    }
    if (loaded == nullptr) return kFileUnsupported;
    int index = chain_index(chain, file);
    uint32_t address = 0;
    if (index < 0 || loaded->refNum != chain->files[index].refNum ||
        !resolve_record(heap, state, handle, &address)) {
        return kFileUnsupported;
    }
    file->prefHandle = handle;
    file->dirty = 1;
    *resError = 0;
    return kFileServiced;
}

// UpdateResFile: it acts only when something is dirty. It builds the full image from the guest's
// current record and writes it atomically under the file's name.
int classic_preferences_update(PreferencesFile* file, ClassicResources* chain, ClassicHeap* heap,
                               GuestState* state, int folderFd, int16_t* resError) {
    if (!usable(file, chain, state, resError) || !file->writable || !file->dirty) return kFileUnsupported;
    int index = chain_index(chain, file);
    uint32_t address = 0;
    if (index < 0 || !resolve_record(heap, state, file->prefHandle, &address)) return kFileUnsupported;
    const uint8_t* record = guest_range(state, address, kPrefRecordBytes);
    if (record == nullptr) return kFileUnsupported;

    uint8_t* image = static_cast<uint8_t*>(std::malloc(kPreferencesFullImageBytes));
    if (image == nullptr) return kFileGuestFault;
    preferences_image_build(image, kPreferencesFullImageBytes, record);
    // Never overwrite a file that was replaced behind the session.
    if (!host_fd_matches_name(file->fd, folderFd, kPreferencesFileName)) {
        std::free(image);
        return kFileUnsupported;
    }
    int newFd = -1;
    int written = atomic_replace_at(folderFd, kPreferencesFileName, image, kPreferencesFullImageBytes, 0600,
                                    temporaryNames, &newFd);
    // A folder sync failure still means the new file holds the name, so the session switches to
    // it.
    if (written != kAtomicWritten && written != kAtomicFolderSyncFailed) {
        std::free(image);
        return kFileGuestFault;
    }
    // The new file holds the name from here on, also when the folder could
    // not be synchronised: the record follows it, and the call reports the failure.
    host_close(file->fd);
    std::free(file->image);
    file->fd = newFd;
    file->image = image;
    file->imageSize = kPreferencesFullImageBytes;
    file->dirty = 0;
    // The chain entry is switched to the new image, so resource reads see the new bytes and
    // chain_index keeps finding this file.
    chain->files[index].forkBytes = image;
    chain->files[index].forkLength = kPreferencesFullImageBytes;
    *resError = 0;
    // resError is 0 even when the sync failed; the failure shows only in the returned status.
    return written == kAtomicWritten ? kFileServiced : kFileGuestFault;
}

// CloseResFile. A dirty file is written first, and if that fails nothing is closed. Every live
// resource of this file must resolve before any is disposed. Then each is disposed and marked not
// live, the file leaves the chain, and its descriptor and image are released.
int classic_preferences_close(PreferencesFile* file, ClassicResources* chain, ClassicHeap* heap,
                              GuestState* state, int folderFd, int16_t* resError) {
    if (!usable(file, chain, state, resError)) return kFileUnsupported;
    int index = chain_index(chain, file);
    if (index < 0) return kFileUnsupported;
    if (file->dirty) {
        int updated = classic_preferences_update(file, chain, heap, state, folderFd, resError);
        if (updated != kFileServiced) return updated;
    }
    const int16_t refNum = chain->files[index].refNum;
    for (const LoadedResource& r : chain->loaded) {
        if (r.live && r.refNum == refNum && !resolves(heap, state, r.handle)) return kFileUnsupported;
    }
    for (LoadedResource& r : chain->loaded) {
        if (!r.live || r.refNum != refNum) continue;
        if (classic_dispose_handle(heap, state, r.handle) != 0 || heap->memError != 0)
            return kFileUnsupported;
        r.live = 0;
    }
    classic_res_remove_file(chain, refNum);
    classic_preferences_resource_dispose(file);
    *resError = 0;
    return kFileServiced;
}

// Does nothing for a null or closed file. The reset clears isOpen, so a second call is harmless.
void classic_preferences_resource_dispose(PreferencesFile* file) {
    if (file == nullptr || !file->isOpen) return;
    host_close(file->fd);
    std::free(file->image);
    *file = {};
}
