// BlockMove: an overlapping-safe move between two guest ranges.
#include "toolbox/memory/block_move.h"

#include <cstring>

#include "guest/core/guest_memory.h"

int ppc_block_move(GuestState* state, uint32_t source, uint32_t destination, uint32_t count) {
    const int32_t signedCount = static_cast<int32_t>(count);
    // A count with its top bit set, such as 0x80000000, reads as negative here and is refused
    // before either address is checked.
    if (signedCount < 0) return 1;
    if (signedCount == 0) return 0;
    const uint8_t* from = guest_range(state, source, count);
    uint8_t* to = guest_range(state, destination, count);
    if (from == nullptr || to == nullptr) return 1;
    // memmove rather than memcpy, because overlapping ranges must copy as if through a temporary
    // buffer.
    std::memmove(to, from, count);
    return 0;
}
