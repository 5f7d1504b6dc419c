// The level file format the game reads: a 48-byte header, then 300-byte level
// slots of 20 x 15 one-byte tiles, row-major. Only the first `levelCount`
// slots are levels; spare slots behind them travel with the file unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "session/level_catalog.h"

namespace level_file {

inline constexpr size_t kHeaderLength = kLevelFileHeaderLength;
inline constexpr size_t kSlotLength = kLevelRecordLength;
inline constexpr size_t kMinLength = kLevelFileMinLength;
inline constexpr size_t kMaxLength = kLevelFileMaxLength;
inline constexpr uint32_t kMaxLevels = kLevelFileMaxLevels;
inline constexpr size_t kColumns = 20;
inline constexpr size_t kRows = 15;
static_assert(kColumns * kRows == kSlotLength);

// Header fields.
inline constexpr size_t kModifiedOffset = 0;      // u32, seconds since 1904
inline constexpr size_t kLevelCountOffset = 4;    // u16
inline constexpr size_t kAuthorLengthOffset = 6;  // u8
inline constexpr size_t kAuthorTextOffset = 7;    // Mac Roman, zero-padded
inline constexpr size_t kAuthorCapacity = 32;
inline constexpr size_t kFileTagOffset = 40;  // "Cust"
inline constexpr uint8_t kFileTag[4] = {'C', 'u', 's', 't'};

inline constexpr uint8_t kEmptyTile = 0;
inline constexpr uint8_t kHighestTile = 80;
inline constexpr uint8_t kPillTiles[] = {46, 47, 48, 76, 77, 78, 79, 80};

constexpr bool is_pill(uint8_t tile) {
    for (uint8_t pill : kPillTiles) {
        if (pill == tile) return true;
    }
    return false;
}

// Offset of level `level`'s slot.
constexpr size_t slot_offset(size_t level) {
    return kHeaderLength + kSlotLength * level;
}

}  // namespace level_file

// A big-endian u16 of the header.
inline uint16_t documentWord(const uint8_t* bytes, size_t offset) {
    return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}
inline void documentPut(uint8_t* bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<uint8_t>(value);
}
