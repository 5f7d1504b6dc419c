// Public interface of the Resource Manager: the resource-fork parser and the
// chain of open resource files (ClassicResources).
//
// Forks are held in host memory, borrowed from their opener, and walked in
// place; every offset and length is range-checked before it is used, so a
// malformed fork is refused (status 2) and never read out of bounds.
//
// Statuses: 0 serviced, 1 not found (or guest memory fault where stated),
// 2 malformed data or outside the supported subset, 3 a fixed table full or an
// allocation failed.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/memory/heap.h"

inline constexpr uint32_t kResourceMaxFiles = 16;
inline constexpr uint32_t kResourceMaxLoaded = 1024;

// Four-character codes, compared as big-endian u32 values.
constexpr uint32_t resource_type(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Fixed reference numbers of the files the system opens.
inline constexpr int16_t kResRefGame = 1;
inline constexpr int16_t kResRefPreferences = 2;
inline constexpr int16_t kResRefMusicPlugin = 3;
inline constexpr int16_t kResRefZubSounds = 4;
inline constexpr int16_t kResRefZubSprites = 5;
inline constexpr int16_t kResRefZubTitles = 6;

struct ResourceFileEntry {
    const uint8_t* forkBytes;  // borrowed: the opener owns the image and keeps it alive
    uint64_t forkLength;       // bytes in the image
    int16_t refNum;            // never 0
};

// A resource given to the guest as a handle; unique per (type, id, refNum) while live.
struct LoadedResource {
    uint32_t type;
    uint32_t handle;
    int16_t id;
    int16_t refNum;
    uint8_t live;
};

// The chain: files[currentFile], then every file opened before it, down to files[0].
struct ClassicResources {
    ResourceFileEntry files[kResourceMaxFiles];
    LoadedResource loaded[kResourceMaxLoaded];
    uint32_t fileCount;
    uint32_t currentFile;
};

// ---- Fork-level operations (no chain state) ----

// 0 found (*data_offset from the start of the fork, *data_length bytes),
// 1 missing, 2 malformed, no fork or an out pointer missing.
int classic_resource_find(const uint8_t* fork, uint64_t fork_length, uint32_t type, int16_t id,
                          uint32_t* data_offset, uint32_t* data_length);
// As classic_resource_find; name (a 256-byte Pascal string buffer) receives
// the resource's name, length 0 when it has none. 2 when name is missing.
int classic_resource_name(const uint8_t* fork, uint64_t fork_length, uint32_t type, int16_t id,
                          uint8_t* name);
// 0 with the number of resources of the type (0 when absent), 2 malformed.
int classic_resource_count(const uint8_t* fork, uint64_t fork_length, uint32_t type, uint16_t* out);
// Copies the resource into a new handle of the zone: 0 with r3 = the handle;
// 1 missing; 2 malformed, zone or state missing, or the new block unreachable;
// 3 when the zone is full (memError -108, r3 = 0). A failure leaves the zone as it was.
int classic_resource_load(const uint8_t* fork, uint64_t fork_length, uint32_t type, int16_t id,
                          ClassicHeap* zone, GuestState* state);

// ---- Chain operations ----

// Appends a fork and makes it current. 2 (record unchanged): record or bytes
// missing, refNum 0, 16 files open, refNum already open, or a malformed map.
int classic_res_open(ClassicResources* record, const uint8_t* fork, uint64_t fork_length, int16_t refNum);
// Removes an open file's entry, moving later entries down and keeping the
// same file current (when the removed one was current, the one below it).
// The caller decides beforehand what happens to its loaded resources.
// 0 removed, 1 not open, 2 no record.
int classic_res_remove_file(ClassicResources* record, int16_t refNum);
// Index of the open file with refNum, or -1.
int classic_res_file_index(const ClassicResources* record, int16_t refNum);
// UseResFile: 0, 1 when no open file has refNum, 2 no record.
int classic_res_use(ClassicResources* record, int16_t refNum);
// GetResource (one_deep 0) and Get1Resource (one_deep 1): 0 with r3 = handle;
// 1 with r3 = 0 when the searched chain lacks it; 2 malformed fork, no files,
// bad currentFile or flag; 3 with r3 = 0 when the loaded table is full.
int classic_res_get(ClassicResources* record, ClassicHeap* zone, GuestState* state, uint32_t type, int16_t id,
                    int one_deep);
// ReleaseResource: 0 disposed and forgotten; 1 not a loaded resource; 2 handle
// 0, an argument missing, or the dispose failed.
int classic_res_release(ClassicResources* record, ClassicHeap* zone, GuestState* state, uint32_t handle);
// DetachResource: 0 forgotten (the handle now belongs to the guest); 1 not
// loaded; 2 handle 0 or no record.
int classic_res_detach(ClassicResources* record, uint32_t handle);
// Count1Resources on the current file.
int classic_res_count_current(const ClassicResources* record, uint32_t type, uint16_t* out);
// GetResInfo: writes the s16 ID, the u32 type and the Str255 name to guest memory.
// 1 when a guest address is unusable (nothing written), 2 otherwise refused.
int classic_res_info(const ClassicResources* record, GuestState* state, uint32_t handle, uint32_t id_address,
                     uint32_t type_address, uint32_t name_address);
// GetIndString: copies string `index` (1-based) of 'STR#' id as a Pascal string.
// 1 when the destination is outside guest memory, 2 otherwise refused.
int classic_res_indexed_string(const ClassicResources* record, GuestState* state, uint32_t destination,
                               int16_t id, int16_t index);
