// Synthetic code blocks at the game's real addresses, for the game-image
// tests: no byte of the real game, only hand-assembled words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "guest/game/game_code_set.h"
#include "tests/kit/ppc_encoder.h"

// A harmless supported word: addi r0,r0,0.
inline constexpr uint32_t kHarmlessWord = ppc_asm::addi(0, 0, 0);

// A block 0 of the size that holds every run and the glue, with `fill` in
// every word (gaps and stub slots included: they must not run whatever they hold).
inline ppc_asm::ProgramImage filled_code_block(uint32_t fill = kHarmlessWord) {
    ppc_asm::ProgramImage image(kGameCodeStart, kGameCodeBlockMinimumSize);
    for (uint32_t a = kGameCodeStart; a < kGameCodeStart + kGameCodeBlockMinimumSize; a += 4)
        image.put(a, fill);
    return image;
}

inline uint32_t stub_slot_address(uint32_t k) {
    return kStubAreaStart + kStubStride * k;
}

inline std::string hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}
