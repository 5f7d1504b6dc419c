// The chain of open resource files and the table of loaded resources:
// opening, closing, UseResFile, GetResource/Get1Resource, ReleaseResource,
// DetachResource and Count1Resources.
#include <cstring>

#include "toolbox/resources/resources.h"

namespace {

// fileCount is checked against the array size as well, so files[currentFile] can be read whenever
// this holds.
bool current_file_valid(const ClassicResources* record) {
    return record->fileCount > 0 && record->fileCount <= kResourceMaxFiles &&
           record->currentFile < record->fileCount;
}

// A hit needs type, id and refNum to match, so the same type and ID in two files are separate
// entries.
int find_loaded(const ClassicResources* record, uint32_t type, int16_t id, int16_t refNum) {
    for (uint32_t i = 0; i < kResourceMaxLoaded; ++i) {
        const LoadedResource& entry = record->loaded[i];
        if (entry.live && entry.type == type && entry.id == id && entry.refNum == refNum)
            return static_cast<int>(i);
    }
    return -1;
}

int find_loaded_handle(const ClassicResources* record, uint32_t handle) {
    for (uint32_t i = 0; i < kResourceMaxLoaded; ++i) {
        if (record->loaded[i].live && record->loaded[i].handle == handle) return static_cast<int>(i);
    }
    return -1;
}

// Returns -1 when every slot of the table is live.
int lowest_free_loaded(const ClassicResources* record) {
    for (uint32_t i = 0; i < kResourceMaxLoaded; ++i) {
        if (!record->loaded[i].live) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int classic_res_file_index(const ClassicResources* record, int16_t refNum) {
    if (record == nullptr) return -1;
    for (uint32_t i = 0; i < record->fileCount && i < kResourceMaxFiles; ++i) {
        if (record->files[i].refNum == refNum) return static_cast<int>(i);
    }
    return -1;
}

int classic_res_open(ClassicResources* record, const uint8_t* fork, uint64_t fork_length, int16_t refNum) {
    if (record == nullptr || fork == nullptr || refNum == 0) return 2;
    // A refNum of 0, or one already in the chain, is refused, so every open file has a distinct
    // non-zero refNum.
    if (record->fileCount >= kResourceMaxFiles || classic_res_file_index(record, refNum) >= 0) return 2;
    // Looking up type 0 validates the header, the map and the type list;
    // reference lists and data are checked when a resource is looked up.
    uint32_t offset = 0;
    uint32_t length = 0;
    // Only a malformed answer (2) refuses the file; 1, meaning no type 0, is the normal result for
    // a sound fork.
    if (classic_resource_find(fork, fork_length, 0, 0, &offset, &length) == 2) return 2;
    // The new file goes on top of the chain and becomes current; the entry keeps the fork pointer
    // and length, which every later lookup reads through.
    record->files[record->fileCount] = ResourceFileEntry{fork, fork_length, refNum};
    record->currentFile = record->fileCount;
    record->fileCount += 1;
    return 0;
}

int classic_res_remove_file(ClassicResources* record, int16_t refNum) {
    if (record == nullptr) return 2;
    const int found = classic_res_file_index(record, refNum);
    if (found < 0) return 1;
    const uint32_t index = static_cast<uint32_t>(found);
    // Shifting down keeps the order: removing B from A, B, C leaves A, C.
    for (uint32_t i = index; i + 1 < record->fileCount; ++i) record->files[i] = record->files[i + 1];
    record->fileCount -= 1;
    // The vacated top slot is cleared so that no stale refNum remains beyond fileCount.
    record->files[record->fileCount] = ResourceFileEntry{};
    // The same file stays current; when the current one went, the one below it takes over.
    if (index < record->currentFile || (index == record->currentFile && record->currentFile > 0)) {
        record->currentFile -= 1;
    }
    return 0;
}

int classic_res_use(ClassicResources* record, int16_t refNum) {
    if (record == nullptr) return 2;
    const int index = classic_res_file_index(record, refNum);
    if (index < 0) return 1;
    record->currentFile = static_cast<uint32_t>(index);
    return 0;
}

int classic_res_get(ClassicResources* record, ClassicHeap* zone, GuestState* state, uint32_t type, int16_t id,
                    int one_deep) {
    if (record == nullptr || zone == nullptr || state == nullptr) return 2;
    if (!current_file_valid(record) || (one_deep != 0 && one_deep != 1)) return 2;
    // For one_deep only the current file is searched; otherwise the search runs from the current
    // file down to index 0, and files above the current one are skipped.
    const uint32_t lowest = one_deep ? record->currentFile : 0;
    // The k-- > lowest form visits currentFile down to lowest and stops without unsigned wrap when
    // lowest is 0.
    for (uint32_t k = record->currentFile + 1; k-- > lowest;) {
        const ResourceFileEntry& file = record->files[k];
        // The table is consulted first: a resource is never loaded twice while its entry lives.
        if (const int known = find_loaded(record, type, id, file.refNum); known >= 0) {
            state->r[3] = record->loaded[known].handle;
            return 0;
        }
        uint32_t offset = 0;
        uint32_t length = 0;
        const int lookup = classic_resource_find(file.forkBytes, file.forkLength, type, id, &offset, &length);
        // A malformed file ends the whole search with 2 instead of falling through to the files
        // below it.
        if (lookup == 2) return 2;
        if (lookup == 1) continue;
        const int entry = lowest_free_loaded(record);
        // A full table is found before anything is allocated, so refusing with 3 leaks no handle.
        if (entry < 0) {
            state->r[3] = 0;
            return 3;
        }
        const int loaded = classic_resource_load(file.forkBytes, file.forkLength, type, id, zone, state);
        // On a failed load the table is not updated and the load's status is passed on.
        if (loaded != 0) return loaded;
        // The new handle in r3 is recorded and is also left in r3 as the result.
        record->loaded[entry] = LoadedResource{type, state->r[3], id, file.refNum, 1};
        return 0;
    }
    state->r[3] = 0;
    return 1;
}

int classic_res_release(ClassicResources* record, ClassicHeap* zone, GuestState* state, uint32_t handle) {
    if (record == nullptr || zone == nullptr || state == nullptr || handle == 0) return 2;
    const int entry = find_loaded_handle(record, handle);
    if (entry < 0) return 1;
    // The entry is cleared only after the zone has freed the handle, so a failed dispose keeps the
    // entry live.
    if (classic_dispose_handle(zone, state, handle) != 0 || zone->memError != 0) return 2;
    record->loaded[entry] = LoadedResource{};
    return 0;
}

int classic_res_detach(ClassicResources* record, uint32_t handle) {
    if (record == nullptr || handle == 0) return 2;
    const int entry = find_loaded_handle(record, handle);
    if (entry < 0) return 1;
    // The handle is forgotten but not freed; a later get of the same resource loads a new copy.
    record->loaded[entry] = LoadedResource{};
    return 0;
}

int classic_res_count_current(const ClassicResources* record, uint32_t type, uint16_t* out) {
    if (record == nullptr || !current_file_valid(record)) return 2;
    const ResourceFileEntry& file = record->files[record->currentFile];
    // Only the current file's fork is counted, whatever files lie below it in the chain.
    return classic_resource_count(file.forkBytes, file.forkLength, type, out);
}
