// A game in guest memory for the long-play tests: the board, the six actor
// pointers with their records, and the globals the check reads.
#pragma once

#include "guest/game/game_globals.h"
#include "tests/kit/guest_memory_fixture.h"

inline constexpr uint32_t kTestActors = 0x10100000u;  // actor i's record at kTestActors + i * 0x100

struct GameScene {
    GuestMemoryFixture& memory;

    uint32_t actor(uint32_t index) const { return kTestActors + index * 0x100; }
    void tile(int column, int row, uint8_t value) {
        memory.write8(game_globals::board.address + uint32_t(row * 20 + column), value);
    }
    void wallRow(int row) {
        for (int c = 0; c < 20; ++c) tile(c, row, 1);
    }
    // Places actor `index` (0 the player, 1 to 4 ghosts) at a cell and links its pointer.
    void place(uint32_t index, int column, int row) {
        memory.write32(game_globals::actors.address + 4 * index, actor(index));
        memory.write16(actor(index) + 24, uint32_t(column));
        memory.write16(actor(index) + 26, uint32_t(row));
    }
    void game(int screen, int lives, int food, int level, uint32_t score, bool active) {
        memory.write16(game_globals::screen.address, uint32_t(screen));
        memory.write16(game_globals::lives.address, uint32_t(lives));
        memory.write16(game_globals::food.address, uint32_t(food));
        memory.write16(game_globals::levelNumber.address, uint32_t(level));
        memory.write32(game_globals::score.address, score);
        memory.write8(game_globals::inPlay.address, active ? 1 : 0);
    }
};
