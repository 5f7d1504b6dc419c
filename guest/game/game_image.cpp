#include "guest/game/game_image.h"

#include <cstring>

#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_code_set.h"
#include "guest/game/game_graph.h"

namespace {

// The host bytes a block of `length` bytes at `offset` would occupy, or null.
uint8_t* block_destination(GuestState* state, uint32_t offset, size_t length, int* status) {
    if (state == nullptr || state->bytes == nullptr) {
        *status = kImageNoMemory;
        return nullptr;
    }
    if (offset >= state->size || state->size - offset < length) {
        *status = kImageDoesNotFit;
        return nullptr;
    }
    *status = kImagePlaced;
    return state->bytes + offset;
}

}  // namespace

int game_place_block(GuestState* state, uint32_t offset, const uint8_t* bytes, size_t length) {
    if (bytes == nullptr && length != 0) return kImageNoMemory;
    int status = kImagePlaced;
    uint8_t* destination = block_destination(state, offset, length, &status);
    if (destination == nullptr) return status;
    if (length != 0) std::memcpy(destination, bytes, length);
    return kImagePlaced;
}

GameCodeLoad game_load_code_block(GuestState* state, const uint8_t* bytes, size_t length) {
    GameCodeLoad load;
    if (bytes == nullptr && length != 0) return load;
    const uint32_t offset = kGuestBlockFiles[kGameCodeBlockIndex].offset;
    uint8_t* destination = block_destination(state, offset, length, &load.status);
    if (destination == nullptr) return load;
    // The program is built from the caller's bytes, which are exactly those
    // copied below; the program keeps its own copy of them.
    GuestProgramBuild build = guest_program_build(game_code_set_layout(), bytes, length);
    load.diagnostics = std::move(build.diagnostics);
    if (build.program == nullptr) {
        load.status = kImageCodeRefused;
        load.error = std::move(build.error);
        return load;
    }
    if (length != 0) std::memcpy(destination, bytes, length);
    mazzle_graph_install(std::move(build.program));
    load.status = kImagePlaced;
    return load;
}
