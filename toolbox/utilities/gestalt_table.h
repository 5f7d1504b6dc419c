// Gestalt answered from a fixed table of five selectors.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// The answers, in this order: 'vers', 'sysv', 'cput', 'sysa', 'sdev'.
struct GestaltTable {
    uint32_t vers;
    uint32_t sysv;
    uint32_t cput;
    uint32_t sysa;
    uint32_t sdev;
};

// What this system answers: Gestalt version 1.0, System 7.5.5, a PowerPC 601,
// the PowerPC architecture, and no control strip device.
inline constexpr GestaltTable kGestaltAnswers{0x100u, 0x755u, 0x101u, 2u, 0u};

// Four-character selector codes.
inline constexpr uint32_t gestalt_code(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Gestalt(selector r3, &response r4): writes the table's answer big-endian at
// r4 (any alignment; 1 on a fault) and sets r3 = 0. A selector outside the
// table is 2.
int classic_gestalt_query(GuestState* state, const GestaltTable& table);
