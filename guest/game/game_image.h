// Placing the block files into guest memory, and loading the game's code
// block: the same bytes that are copied to guest memory are decoded into the
// game's program, which then becomes the one mazzle_graph_run runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "guest/core/guest_program.h"
#include "guest/core/guest_state.h"

enum GameImageStatus : int {
    kImagePlaced = 0,
    kImageNoMemory = 1,     // no state, no guest memory, or no bytes for a non-empty block
    kImageDoesNotFit = 2,   // the offset is not below size, or the block is longer than the room after it
    kImageCodeRefused = 3,  // block 0 could not be decoded with the game's code set
};

// Copies `length` bytes to guest memory at `offset` from base, after checking
// that the offset is below size and that size minus the offset is at least
// the length. Nothing is written when the check fails.
int game_place_block(GuestState* state, uint32_t offset, const uint8_t* bytes, size_t length);

struct GameCodeLoad {
    int status = kImageNoMemory;
    std::string error;               // why the program was refused
    ProgramDiagnostics diagnostics;  // what the decoder found (see game_code_report)
};

// Loads block 0: checks that it fits at offset 0, decodes the game's program
// from its bytes, copies them to guest memory and installs the program. On a
// failure neither guest memory nor the installed program changes. Counts that
// differ from the known ones do not refuse the block; they are in the
// diagnostics.
GameCodeLoad game_load_code_block(GuestState* state, const uint8_t* bytes, size_t length);
