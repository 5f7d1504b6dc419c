// BlockMove on guest memory.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// BlockMove(src, dst, count): the count is signed; negative is 1, zero does
// nothing (whatever the addresses), otherwise both ranges must lie in guest
// memory (else 1) and may overlap: the destination gets the source as it was.
int ppc_block_move(GuestState* state, uint32_t source, uint32_t destination, uint32_t count);
