// Readers of guest values for the renderer's painters and its update. They
// never write and never fail: a value outside guest memory reads as 0, a
// text outside it as the empty text. Bytes are read one by one, so any
// address is allowed.
#pragma once

#include <QString>
#include <cstdint>

#include "guest/core/guest_state.h"

namespace hd_guest {

// True when `length` bytes at `address` lie inside guest memory (64-bit sums).
inline bool covers(const GuestState* state, uint32_t address, uint64_t length) {
    return address >= state->base && uint64_t{address - state->base} + length <= state->size;
}

// The big-endian 16-bit value at `address`, sign-extended; 0 outside memory.
inline int32_t shortAt(const GuestState* state, uint32_t address) {
    if (!covers(state, address, 2)) return 0;
    const uint8_t* p = state->bytes + (address - state->base);
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

// Two halves read with shortAt; a half outside memory reads as 0.
inline uint32_t wordAt(const GuestState* state, uint32_t address) {
    return (static_cast<uint32_t>(shortAt(state, address)) & 0xFFFFu) << 16 |
           (static_cast<uint32_t>(shortAt(state, address + 2)) & 0xFFFFu);
}

// A Mac Roman text in an n-byte field: a Pascal string (length byte clipped
// to n - 1) or a zero-terminated one (to the first zero, or all n bytes).
// Empty when the whole field is not in guest memory or the bytes do not decode.
QString guestString(const GuestState* state, uint32_t address, uint32_t fieldSize, bool pascal);

}  // namespace hd_guest
