// Level files made for the tests: `slotCount` slots, the first `levels` in use,
// every level in use holding one pill so it can be saved.
#pragma once

#include <cstdint>
#include <vector>

#include "panels/macos_level_editor/level_file.h"

inline std::vector<uint8_t> make_level_file(size_t slotCount, uint16_t levels) {
    std::vector<uint8_t> bytes(level_file::slot_offset(slotCount), 0);
    documentPut(bytes.data(), level_file::kLevelCountOffset, levels);
    for (size_t slot = 0; slot < slotCount; ++slot) {
        uint8_t* tiles = bytes.data() + level_file::slot_offset(slot);
        // A recognisable pattern per slot: its number in the first cell, a
        // pill in the last one.
        tiles[0] = static_cast<uint8_t>(slot % 46);
        tiles[level_file::kSlotLength - 1] = 46;
    }
    return bytes;
}
