// The tick calls and the mouse position. Time here is the game's virtual
// tick count: Delay advances it at once instead of waiting.
#include "guest/core/guest_memory.h"
#include "toolbox/events/calls.h"

int classic_tick_count(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr) return 2;
    state->r[3] = window->ticks;
    return 0;
}

int classic_delay(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr) return 2;
    const uint32_t delay = state->r[3];
    const uint32_t final_ticks_address = state->r[4];
    if (delay > kMaxDelayTicks || window->ticks > 0xFFFFFFFFu - delay || final_ticks_address == 0) return 2;
    // The count is stored before it is kept, so a fault leaves the ticks alone.
    const uint32_t final_ticks = window->ticks + delay;
    if (ppc_store32_unaligned(state, final_ticks_address, final_ticks) != 0) return 1;
    window->ticks = final_ticks;
    return 0;
}

int classic_get_dbl_time(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr) return 2;
    state->r[3] = kDoubleClickTicks;
    return 0;
}

int classic_get_mouse(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr || window->liveInput == 0) return 2;
    const uint32_t point = state->r[3];
    // Both halves are checked first so that a Point at the end of memory is not half written.
    if ((point & 1u) != 0 || guest_range(state, point, 4) == nullptr) return 1;
    ppc_store16(state, point, static_cast<uint16_t>(window->mouseV));
    ppc_store16(state, point + 2, static_cast<uint16_t>(window->mouseH));
    return 0;
}
