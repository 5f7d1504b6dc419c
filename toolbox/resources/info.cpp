// GetResInfo and GetIndString: the lookups that write their answers into guest memory.
#include <cstring>

#include "guest/core/guest_memory.h"
#include "toolbox/resources/resources.h"

namespace {

// The chain can be searched only when one to kResourceMaxFiles files are open and currentFile
// names one of them; classic_res_indexed_string checks this before it indexes files from
// currentFile downward.
bool chain_usable(const ClassicResources* record) {
    return record->fileCount > 0 && record->fileCount <= kResourceMaxFiles &&
           record->currentFile < record->fileCount;
}

// String `index` of a 'STR#' list of `length` bytes: its offset in the list,
// or -1 when the list is too short or a length byte runs past its end.
int64_t indexed_string_offset(const uint8_t* list, uint32_t length, uint16_t index) {
    // The list starts with a two-byte big-endian string count, so anything shorter cannot hold
    // one.
    if (length < 2) return -1;
    const uint16_t count = static_cast<uint16_t>((list[0] << 8) | list[1]);
    if (count < index) return -1;
    uint32_t position = 2;
    for (uint16_t k = 1;; ++k) {
        if (position >= length) return -1;
        const uint8_t b = list[position];
        // Each length byte must leave room for its text: position < length here, so the
        // subtraction cannot wrap. Example: list 00 02 03 'a' 'b' 'c' 01 'x' (length 8), index 2:
        // position 2 holds 3 (3 <= 5), then position 6 holds 1 (1 <= 1), and 6 is returned.
        if (b > length - position - 1) return -1;
        if (k == index) return position;
        position += uint32_t{b} + 1;
    }
}

}  // namespace

int classic_res_info(const ClassicResources* record, GuestState* state, uint32_t handle, uint32_t id_address,
                     uint32_t type_address, uint32_t name_address) {
    if (record == nullptr || state == nullptr || state->bytes == nullptr || handle == 0) return 2;
    const LoadedResource* entry = nullptr;
    for (const LoadedResource& candidate : record->loaded) {
        if (candidate.live && candidate.handle == handle) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) return 2;
    // The loaded entry names its file by refNum; if that file is no longer open, the lookup is
    // refused.
    const int file = classic_res_file_index(record, entry->refNum);
    if (file < 0) return 2;
    uint8_t name[256];
    const ResourceFileEntry& fork = record->files[file];
    if (classic_resource_name(fork.forkBytes, fork.forkLength, entry->type, entry->id, name) != 0) return 2;

    // Probe every destination before writing anything.
    uint32_t probe = 0;
    // Each destination is read first and the value thrown away, so a fault answers 1 before any
    // byte is written.
    if (ppc_load16_signed(state, id_address, &probe) != 0) return 1;
    if (ppc_load32_unaligned(state, type_address, &probe) != 0) return 1;
    uint8_t* name_bytes = guest_range(state, name_address, uint32_t{name[0]} + 1);
    if (name_bytes == nullptr) return 1;

    // The signed ID is stored as its 16-bit two's-complement pattern.
    ppc_store16(state, id_address, static_cast<uint16_t>(entry->id));
    ppc_store32_unaligned(state, type_address, entry->type);
    std::memcpy(name_bytes, name, size_t{name[0]} + 1);
    return 0;
}

int classic_res_indexed_string(const ClassicResources* record, GuestState* state, uint32_t destination,
                               int16_t id, int16_t index) {
    if (record == nullptr || state == nullptr || !chain_usable(record) || index < 1) return 2;
    constexpr uint32_t kStringList = resource_type("STR#");
    // Counting k down from currentFile + 1 visits currentFile, then each file below it down to 0,
    // without unsigned wrap: currentFile 2 gives 2, 1, 0.
    for (uint32_t k = record->currentFile + 1; k-- > 0;) {
        const ResourceFileEntry& file = record->files[k];
        uint32_t offset = 0;
        uint32_t length = 0;
        const int lookup =
            classic_resource_find(file.forkBytes, file.forkLength, kStringList, id, &offset, &length);
        // A malformed fork ends the whole search instead of being skipped.
        if (lookup == 2) return 2;
        if (lookup == 1) continue;
        // The first file that has the list answers, even when the index is past its end.
        const uint8_t* list = file.forkBytes + offset;
        const int64_t position = indexed_string_offset(list, length, static_cast<uint16_t>(index));
        if (position < 0) return 2;
        const uint8_t* text = list + position;
        // Only the string's own bytes, its length byte plus that many, must fit in guest memory.
        uint8_t* target = guest_range(state, destination, uint32_t{text[0]} + 1);
        if (target == nullptr) return 1;
        std::memcpy(target, text, size_t{text[0]} + 1);
        return 0;
    }
    // Reached when no open file in the chain holds the list.
    return 2;
}
