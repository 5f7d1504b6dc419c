// Reading and writing the fields of a classic parameter block and of the
// Pascal names the catalog calls exchange with the game. Private to the
// catalog services.
#pragma once

#include <cstdint>
#include <cstring>

#include "guest/core/guest_memory.h"
#include "toolbox/files/catalog.h"

namespace catalog_block {

inline constexpr uint32_t kIoResult = 16;
inline constexpr uint32_t kIoNamePtr = 18;
inline constexpr uint32_t kIoVRefNum = 22;
inline constexpr uint32_t kIoFDirIndex = 28;
inline constexpr uint32_t kIoFlAttrib = 30;
inline constexpr uint32_t kIoFlFndrInfo = 32;
inline constexpr uint32_t kIoDirID = 48;
inline constexpr uint32_t kFInfoBlockBytes = 48;
inline constexpr uint32_t kCatInfoBlockBytes = 52;

struct BlockFields {
    uint32_t namePtr;
    int16_t vRefNum;
    int16_t dirIndex;
    int32_t dirID;  // read only for PBGetCatInfo
};

// Checks the block's range and alignment and reads its fields.
inline bool read_block(const GuestState* state, uint32_t block, uint32_t bytes, BlockFields* fields) {
    if ((block & 1u) != 0 || guest_range(state, block, bytes) == nullptr) return false;
    uint32_t name = 0, vRef = 0, index = 0, dirID = 0;
    if (ppc_load32_unaligned(state, block + kIoNamePtr, &name) != 0 ||
        ppc_load16_signed(state, block + kIoVRefNum, &vRef) != 0 ||
        ppc_load16_signed(state, block + kIoFDirIndex, &index) != 0) {
        return false;
    }
    if (bytes >= kCatInfoBlockBytes && ppc_load32_unaligned(state, block + kIoDirID, &dirID) != 0)
        return false;
    *fields = {name, static_cast<int16_t>(vRef), static_cast<int16_t>(index), static_cast<int32_t>(dirID)};
    return true;
}

// Writes a Pascal name (length byte first) at `address`; false, writing
// nothing, when it does not fit or the address is 0.
inline bool write_name(GuestState* state, uint32_t address, const uint8_t* name) {
    uint8_t* at = address != 0 ? guest_range(state, address, name[0] + 1u) : nullptr;
    if (at == nullptr) return false;
    std::memcpy(at, name, name[0] + 1u);
    return true;
}

// The Pascal name at `address` when its length is 1..31 and it lies in guest
// memory, else null.
inline const uint8_t* read_short_name(const GuestState* state, uint32_t address) {
    const uint8_t* length = guest_range(state, address, 1);
    if (length == nullptr || length[0] < 1 || length[0] > 31) return nullptr;
    return guest_range(state, address, length[0] + 1u);
}

inline uint32_t result_word(int16_t value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

}  // namespace catalog_block
