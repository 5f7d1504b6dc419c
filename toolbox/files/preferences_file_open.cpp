// Opening the preferences file, the answer for a file not yet made, and its creation.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/atomic_replace.h"
#include "platform/host_files.h"
#include "toolbox/files/preferences_file.h"
#include "toolbox/files/volume_records.h"

namespace {

// fnfErr through ResError and reference number -1.
int answer_missing(GuestState* state, int16_t* resError) {
    *resError = kFnfErr;
    state->r[3] = 0xFFFFFFFFu;
    return kFileServiced;
}

int8_t permission_of(const GuestState* state) {
    return static_cast<int8_t>(state->r[4] & 0xFFu);
}

// Reads and checks the open file; on success *image holds it (owned by the caller).
int load_image(int fd, const struct stat& status, uint8_t** image) {
    const size_t size = static_cast<size_t>(status.st_size);
    if (status.st_size != static_cast<off_t>(kPreferencesEmptyImageBytes) &&
        status.st_size != static_cast<off_t>(kPreferencesFullImageBytes)) {
        return kFileUnsupported;
    }
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size));
    if (bytes == nullptr) return kFileGuestFault;
    if (!host_read_exact(fd, bytes, size)) {
        std::free(bytes);
        return kFileGuestFault;
    }
    if (!preferences_image_valid(bytes, size)) {
        std::free(bytes);
        return kFileUnsupported;
    }
    *image = bytes;
    return kFileServiced;
}

}  // namespace

int classic_preferences_open(GuestState* state, const PreferencesFolder* folder, ClassicResources* chain,
                             PreferencesFile* file, int16_t refNum, int16_t* resError) {
    if (state == nullptr || state->bytes == nullptr || folder == nullptr || chain == nullptr ||
        file == nullptr || resError == nullptr || file->isOpen || refNum < 2) {
        return kFileUnsupported;
    }
    const int8_t permission = permission_of(state);
    if (permission != 1 && permission != 2) return kFileUnsupported;
    int checked = preferences_spec_check(state, folder);
    if (checked != kFileServiced) return checked;

    int fd = -1;
    struct stat status {};
    int opened = host_open_file_at(folder->dirFd, kPreferencesFileName, permission == 2 ? O_RDWR : O_RDONLY,
                                   nullptr, &fd, &status);
    if (opened == kHostMissing) return answer_missing(state, resError);
    if (opened != kHostOpened) return kFileUnsupported;
    uint8_t* image = nullptr;
    int loaded = load_image(fd, status, &image);
    if (loaded != kFileServiced) {
        host_close(fd);
        return loaded;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    // A file holding only the empty image is what a first run leaves when it
    // stops before its first save: for a read-only open it counts as not yet
    // made, so the game takes its first-run path again and writes the record.
    if (permission == 1 && size == kPreferencesEmptyImageBytes) {
        std::free(image);
        host_close(fd);
        return answer_missing(state, resError);
    }
    if (classic_res_open(chain, image, size, refNum) != 0) {
        std::free(image);
        host_close(fd);
        return kFileUnsupported;
    }
    *file = {image, size, fd, 1, permission == 2 ? 1u : 0u, 0, 0};
    *resError = 0;
    state->r[3] = static_cast<uint32_t>(static_cast<int32_t>(refNum));
    return kFileServiced;
}

int classic_preferences_missing_open(GuestState* state, const PreferencesFolder* folder, int16_t* resError) {
    if (state == nullptr || state->bytes == nullptr || folder == nullptr || resError == nullptr ||
        permission_of(state) != 1) {
        return kFileUnsupported;
    }
    int checked = preferences_spec_check(state, folder);
    if (checked != kFileServiced) return checked;
    int found = host_lookup_at(folder->dirFd, kPreferencesFileName, nullptr);
    if (found == kHostMissing) return answer_missing(state, resError);
    if (found != kHostOpened) return kFileGuestFault;
    if (preferences_file_is_empty_image(folder->dirFd)) return answer_missing(state, resError);
    return kFileUnsupported;  // this form only answers for a file not yet made
}

int classic_preferences_create(GuestState* state, const PreferencesFolder* folder, int16_t* resError) {
    if (state == nullptr || state->bytes == nullptr || folder == nullptr || resError == nullptr ||
        state->r[4] != kPreferencesCreator || state->r[5] != kPreferencesFileType ||
        (state->r[6] & 0xFFFFu) != 0) {
        return kFileUnsupported;
    }
    int checked = preferences_spec_check(state, folder);
    if (checked != kFileServiced) return checked;
    int found = host_lookup_at(folder->dirFd, kPreferencesFileName, nullptr);
    if (found == kHostFailed) return kFileGuestFault;
    int created = kAtomicTargetExists;
    if (found == kHostMissing) {
        uint8_t image[kPreferencesEmptyImageBytes];
        preferences_image_build(image, sizeof image, nullptr);
        // Written whole under a temporary name and linked into place, so a
        // partial file never carries the name.
        created = atomic_create_at(folder->dirFd, kPreferencesFileName, image, sizeof image, 0600,
                                   preferences_temporary_names());
    }
    if (created == kAtomicTargetExists) {
        // The empty image left by an interrupted first run counts as not yet made.
        *resError = preferences_file_is_empty_image(folder->dirFd) ? 0 : kDupFNErr;
        return kFileServiced;
    }
    if (created != kAtomicWritten) return kFileGuestFault;
    *resError = 0;
    return kFileServiced;
}
