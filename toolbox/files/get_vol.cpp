// GetVol answered from the register file's current volume.
#include "toolbox/files/get_vol.h"

#include "guest/core/guest_memory.h"

int ppc_getvol(GuestState* state) {
    if (state == nullptr || state->bytes == nullptr || state->r[3] != 0 || state->current_vref == 0) return 2;
    const uint32_t result = state->r[4];
    if (ppc_store16(state, result, static_cast<uint16_t>(state->current_vref)) != 0) return 1;
    state->r[3] = 0;
    return 0;
}
