// The resource-fork parser: finds a resource by type and ID in a fork image
// held in host memory. No offset of the fork is trusted: every read is preceded
// by a range test in 64-bit arithmetic, so a damaged fork is reported as
// malformed (2) and never read out of bounds.
#include <cstring>

#include "guest/core/big_endian.h"
#include "guest/core/guest_memory.h"
#include "toolbox/resources/resources.h"

namespace {

constexpr int kFound = 0;
constexpr int kMissing = 1;
constexpr int kMalformed = 2;

constexpr uint64_t kForkHeaderBytes = 16;
constexpr uint64_t kMapMinimumBytes = 28;
constexpr uint64_t kTypeEntryBytes = 8;
constexpr uint64_t kReferenceEntryBytes = 12;
constexpr uint16_t kNoName = 0xFFFF;
constexpr uint16_t kNoTypes = 0xFFFF;

// offset .. offset + length lies inside total bytes; no sum can wrap.
bool within(uint64_t total, uint64_t offset, uint64_t length) {
    return total >= offset && total - offset >= length;
}

// The header, map and type list of a fork, all checked against the image.
struct ForkMap {
    uint64_t dataOffset;
    uint64_t dataLength;
    uint64_t mapOffset;
    uint64_t mapLength;
    uint64_t typeList;   // T, from the start of the map
    uint32_t typeCount;  // 0 .. 65,535
};

int read_map(const uint8_t* fork, uint64_t length, ForkMap* map) {
    if (fork == nullptr || length < kForkHeaderBytes) return kMalformed;
    map->dataOffset = read_be32(fork);
    map->mapOffset = read_be32(fork + 4);
    map->dataLength = read_be32(fork + 8);
    map->mapLength = read_be32(fork + 12);
    if (!within(length, map->dataOffset, map->dataLength)) return kMalformed;
    if (!within(length, map->mapOffset, map->mapLength)) return kMalformed;
    if (map->mapLength < kMapMinimumBytes) return kMalformed;
    const uint8_t* bytes = fork + map->mapOffset;
    map->typeList = read_be16(bytes + 24);
    if (!within(map->mapLength, map->typeList, 2)) return kMalformed;
    const uint16_t stored = read_be16(bytes + map->typeList);
    map->typeCount = stored == kNoTypes ? 0u : uint32_t{stored} + 1u;
    if ((map->mapLength - map->typeList - 2) / kTypeEntryBytes < map->typeCount) return kMalformed;
    return kFound;
}

// The first type entry of `type`: where its reference list starts and how
// many resources it has (1 .. 65,536). Only the entry is read here; the caller
// checks the list against the map.
struct TypeEntry {
    uint64_t referenceOffset;  // R, from the start of the type list
    uint32_t count;
};

int find_type(const uint8_t* fork, const ForkMap& map, uint32_t type, TypeEntry* entry) {
    const uint8_t* list = fork + map.mapOffset + map.typeList;
    for (uint32_t k = 0; k < map.typeCount; ++k) {
        const uint8_t* row = list + 2 + kTypeEntryBytes * k;
        if (read_be32(row) != type) continue;
        entry->count = uint32_t{read_be16(row + 4)} + 1u;
        entry->referenceOffset = read_be16(row + 6);
        return kFound;
    }
    return kMissing;
}

bool reference_list_fits(const ForkMap& map, const TypeEntry& entry) {
    return within(map.mapLength - map.typeList, entry.referenceOffset,
                  uint64_t{entry.count} * kReferenceEntryBytes);
}

int copy_name(const uint8_t* fork, const ForkMap& map, uint16_t name_offset, uint8_t* name) {
    name[0] = 0;
    if (name_offset == kNoName) return kFound;
    const uint8_t* bytes = fork + map.mapOffset;
    const uint64_t name_list = read_be16(bytes + 26);
    if (!within(map.mapLength, name_list, 0)) return kMalformed;
    const uint64_t position = name_list + name_offset;
    if (!within(map.mapLength, position, 1)) return kMalformed;
    const uint8_t n = bytes[position];
    if (!within(map.mapLength, position + 1, n)) return kMalformed;
    std::memcpy(name, bytes + position, size_t{n} + 1);
    return kFound;
}

// The lookup: data range of resource (type, id) and, when name is given, its name.
int find_resource(const uint8_t* fork, uint64_t length, uint32_t type, int16_t id, uint32_t* data_offset,
                  uint32_t* data_length, uint8_t* name) {
    ForkMap map{};
    if (const int status = read_map(fork, length, &map); status != kFound) return status;
    TypeEntry entry{};
    if (find_type(fork, map, type, &entry) != kFound) return kMissing;
    if (!reference_list_fits(map, entry)) return kMalformed;

    const uint8_t* references = fork + map.mapOffset + map.typeList + entry.referenceOffset;
    for (uint32_t k = 0; k < entry.count; ++k) {
        const uint8_t* row = references + kReferenceEntryBytes * k;
        if (static_cast<int16_t>(read_be16(row)) != id) continue;
        const uint64_t d = read_be32(row + 4) & 0x00FFFFFFu;
        if (!within(map.dataLength, d, 4)) return kMalformed;
        const uint64_t l = read_be32(fork + map.dataOffset + d);
        if (!within(map.dataLength, d + 4, l)) return kMalformed;
        const uint64_t start = map.dataOffset + d + 4;
        if (start > 0xFFFFFFFFu) return kMalformed;
        if (name != nullptr) {
            if (const int status = copy_name(fork, map, read_be16(row + 2), name); status != kFound)
                return status;
        }
        *data_offset = static_cast<uint32_t>(start);
        *data_length = static_cast<uint32_t>(l);
        return kFound;
    }
    // Later type entries with the same type are not consulted.
    return kMissing;
}

}  // namespace

int classic_resource_find(const uint8_t* fork, uint64_t fork_length, uint32_t type, int16_t id,
                          uint32_t* data_offset, uint32_t* data_length) {
    if (fork == nullptr || data_offset == nullptr || data_length == nullptr) return kMalformed;
    return find_resource(fork, fork_length, type, id, data_offset, data_length, nullptr);
}

int classic_resource_name(const uint8_t* fork, uint64_t fork_length, uint32_t type, int16_t id,
                          uint8_t* name) {
    if (fork == nullptr || name == nullptr) return kMalformed;
    uint32_t offset = 0;
    uint32_t length = 0;
    return find_resource(fork, fork_length, type, id, &offset, &length, name);
}

int classic_resource_count(const uint8_t* fork, uint64_t fork_length, uint32_t type, uint16_t* out) {
    if (out == nullptr) return kMalformed;
    ForkMap map{};
    if (const int status = read_map(fork, fork_length, &map); status != kFound) return status;
    TypeEntry entry{};
    if (find_type(fork, map, type, &entry) != kFound) {
        *out = 0;
        return kFound;
    }
    if (entry.count >= 0x8000u || !reference_list_fits(map, entry)) return kMalformed;
    *out = static_cast<uint16_t>(entry.count);
    return kFound;
}

int classic_resource_load(const uint8_t* fork, uint64_t fork_length, uint32_t type, int16_t id,
                          ClassicHeap* zone, GuestState* state) {
    uint32_t offset = 0;
    uint32_t length = 0;
    if (const int status = classic_resource_find(fork, fork_length, type, id, &offset, &length);
        status != 0) {
        return status;
    }
    if (zone == nullptr || state == nullptr) return kMalformed;
    if (classic_new_handle(zone, state, length, 0) != 0) return 2;
    if (zone->memError == kMemFullErr) return 3;
    if (zone->memError != 0) return 2;
    const uint32_t handle = state->r[3];
    uint32_t address = 0;
    uint8_t* block = nullptr;
    if (ppc_load32(state, handle, &address) == 0) block = guest_range(state, address, length);
    if (block == nullptr) {
        // Give the block back so a refused load leaves the zone as it was.
        classic_dispose_handle(zone, state, handle);
        zone->memError = 0;
        state->r[3] = 0;
        return 2;
    }
    if (length != 0) std::memcpy(block, fork + offset, length);
    return 0;
}
