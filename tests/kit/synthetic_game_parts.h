// Pieces of the synthetic game builder shared between its files.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/kit/ppc_encoder.h"
#include "tests/kit/synthetic_game.h"

namespace synthetic_game {

inline constexpr uint32_t kGameMainLoop = 0x100033A0u;
inline constexpr uint32_t kStartGameRoutine = 0x1000B158u;

// A game variable's offset from the TOC (r2), which the data block's start is.
inline int16_t off(uint32_t variable) {
    return static_cast<int16_t>(variable - kDataBase);
}

// Places gameMainLoop, startGameRoutine, frameTimerRoutine and
// doubleBackRoutineA at their entries.
void place_routines(ppc_asm::ProgramImage& image);

// The game's resource fork: 'clut' 128 and the level menu ('MENU' 3, no items).
std::vector<uint8_t> game_fork();

}  // namespace synthetic_game
