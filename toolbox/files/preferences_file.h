// The preferences resource file "Mazzle Data" in the classic Preferences
// folder, which maps onto the per-user data folder. The file is byte for byte
// one of two images (empty, or holding exactly 'Pref' 128) and is only ever
// replaced whole and atomically. Each call returns a service status (0
// serviced, 1 guest memory fault or host input/output failure, 2 outside the
// supported subset) and records its Resource Manager result in `resError`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "guest/core/guest_state.h"
#include "platform/atomic_replace.h"
#include "toolbox/memory/heap.h"
#include "toolbox/resources/resources.h"

inline constexpr const char* kPreferencesFileName = "Mazzle Data";
inline constexpr int32_t kPreferencesDirID = 4;
inline constexpr uint32_t kPreferencesCreator = 0x584D617Au;     // 'XMaz'
inline constexpr uint32_t kPreferencesFileType = 0x70726566u;    // 'pref'
inline constexpr uint32_t kPreferencesFolderType = 0x70726566u;  // FindFolder's 'pref'
inline constexpr uint32_t kPrefResourceType = 0x50726566u;       // 'Pref'
inline constexpr int16_t kPrefResourceID = 128;
inline constexpr uint32_t kPrefRecordBytes = 1568;
inline constexpr size_t kPreferencesEmptyImageBytes = 286;
inline constexpr size_t kPreferencesFullImageBytes = 1878;
inline constexpr size_t kPreferencesDataOffset = 260;
inline constexpr int16_t kDupFNErr = -48;

struct PreferencesFolder {
    int32_t dirFd;     // the data folder (owned by the host application)
    int16_t vRefNum;   // -9
    int32_t dirID;     // 4
    uint32_t enabled;  // 1 once filled by the start-up stage
};

// A zeroed record is a closed file.
struct PreferencesFile {
    uint8_t* image;      // the whole file as read or last written; owned; shared with the chain entry
    uint64_t imageSize;  // 286 or 1,878
    int32_t fd;          // the open file, read-only or read-write
    uint32_t isOpen;
    uint32_t writable;    // opened with permission 2
    uint32_t prefHandle;  // guest handle of 'Pref' 128 once named, else 0
    uint32_t dirty;       // named since the last write
};

// ---- Images ----
// Fills `out` (286 or 1,878 bytes, by `size`) with the image of that size;
// the larger one's data bytes are taken from `data` (1,568 bytes) or zero.
void preferences_image_build(uint8_t* out, size_t size, const uint8_t* data);
// True when `bytes` is exactly one of the two images.
bool preferences_image_valid(const uint8_t* bytes, size_t size);
// What the folder's "Mazzle Data" is, looked at without following a link:
// absent, one of the two images, or anything else (a damaged file, one that
// cannot be read, a link, a folder), which the open refuses.
enum class PreferencesFileKind { kMissing, kEmptyImage, kFullImage, kUnrecognised };
PreferencesFileKind preferences_file_kind(int dirFd);
// True when the folder's "Mazzle Data" is a regular file holding exactly the
// empty image: a first run that stopped before its first save.
bool preferences_file_is_empty_image(int dirFd);

// Where temporary names of the rewrite come from (the host random source
// unless a test installs another).
void classic_preferences_set_temporary_names(const TemporaryNameSource& source);
const TemporaryNameSource& preferences_temporary_names();

// ---- The folder ----
// FindFolder(vRefNum r3, type r4, create r5, found vRefNum r6, found dirID r7).
int classic_find_preferences(GuestState* state, const PreferencesFolder* folder);
// FSMakeFSSpec(-9, 4, name r5, specification r6) in the Preferences folder.
int classic_preferences_fsspec(GuestState* state, const PreferencesFolder* folder);
// The specification at r3 must name "Mazzle Data" in the folder: 0, 1 or 2.
int preferences_spec_check(const GuestState* state, const PreferencesFolder* folder);

// ---- Opening and creating ----
// FSpOpenResFile(spec r3, permission r4) → reference number in r3.
int classic_preferences_open(GuestState* state, const PreferencesFolder* folder, ClassicResources* chain,
                             PreferencesFile* file, int16_t refNum, int16_t* resError);
// FSpOpenResFile answered for a file that is not there yet.
int classic_preferences_missing_open(GuestState* state, const PreferencesFolder* folder, int16_t* resError);
// FSpCreateResFile(spec r3, creator r4, type r5, script r6).
int classic_preferences_create(GuestState* state, const PreferencesFolder* folder, int16_t* resError);

// ---- Writing and closing ----
int classic_preferences_add(PreferencesFile* file, ClassicResources* chain, ClassicHeap* heap,
                            GuestState* state, uint32_t handle, int16_t* resError);
int classic_preferences_changed(PreferencesFile* file, ClassicResources* chain, ClassicHeap* heap,
                                GuestState* state, uint32_t handle, int16_t* resError);
int classic_preferences_update(PreferencesFile* file, ClassicResources* chain, ClassicHeap* heap,
                               GuestState* state, int folderFd, int16_t* resError);
int classic_preferences_close(PreferencesFile* file, ClassicResources* chain, ClassicHeap* heap,
                              GuestState* state, int folderFd, int16_t* resError);
// Closes an open file without writing: unsaved changes are lost. The caller
// removes the chain's entry first (it points at the image freed here).
void classic_preferences_resource_dispose(PreferencesFile* file);
