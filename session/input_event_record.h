// The 16-byte classic event record as the host builds it and the game
// receives it (big-endian): what u16 at 0, message u32 at 2 (a key's key code
// in bits 8..15 and character code in bits 0..7, so byte 5 is the
// character), when u32 at 6 (ticks; the host sends 0 and the delivering
// service fills it in), where.v s16 at 10, where.h s16 at 12, modifiers u16
// at 14. The session itself reads only `what` and `where`; the rest travels
// to the game unchanged.
#pragma once

#include <cstdint>

namespace classic_event {

inline constexpr uint32_t kRecordLength = 16;

inline constexpr uint32_t kWhatOffset = 0;
inline constexpr uint32_t kMessageOffset = 2;
inline constexpr uint32_t kWhenOffset = 6;
inline constexpr uint32_t kWhereVOffset = 10;
inline constexpr uint32_t kWhereHOffset = 12;
inline constexpr uint32_t kModifiersOffset = 14;

// The kinds the mailbox takes; mouse-up (2), key-up (4) and the rest are refused.
inline constexpr uint16_t kNull = 0;
inline constexpr uint16_t kMouseDown = 1;
inline constexpr uint16_t kKeyDown = 3;
inline constexpr uint16_t kAutoKey = 5;

// Modifier bits.
inline constexpr uint16_t kButtonUp = 0x0080;
inline constexpr uint16_t kCommandKey = 0x0100;
inline constexpr uint16_t kShiftKey = 0x0200;
inline constexpr uint16_t kOptionKey = 0x0800;
inline constexpr uint16_t kControlKey = 0x1000;

// The record's fields as host values.
struct Fields {
    uint16_t what = kNull;
    uint32_t message = 0;
    uint32_t when = 0;
    int16_t whereV = 0;  // 640 x 480 game coordinates
    int16_t whereH = 0;
    uint16_t modifiers = 0;
};

// A key event's message: key code in bits 8..15, character code in bits 0..7.
constexpr uint32_t key_message(uint8_t key_code, uint8_t character) {
    return (uint32_t{key_code} << 8) | character;
}

// Writes the fields as the 16 big-endian bytes of a record.
void pack(const Fields& fields, uint8_t out[kRecordLength]);
// Reads the 16 bytes of a record into fields.
Fields unpack(const uint8_t record[kRecordLength]);

}  // namespace classic_event
