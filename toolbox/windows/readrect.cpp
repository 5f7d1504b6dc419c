// The guest rectangle reader shared by the window, event and region calls.
#include "guest/core/guest_memory.h"
#include "toolbox/windows/window_state.h"

int readrect(const GuestState* state, uint32_t address, QdRect* out) {
    if (state == nullptr || out == nullptr || address > 0xFFFFFFF9u || (address & 1u) != 0) return 1;
    uint32_t values[4];
    for (uint32_t i = 0; i < 4; ++i) {
        if (ppc_load16_signed(state, address + 2 * i, &values[i]) != 0) return 1;
    }
    *out = QdRect{static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]),
                  static_cast<int32_t>(values[2]), static_cast<int32_t>(values[3])};
    return 0;
}
