// exploration_advance_time: the clock, the tick count and the timer's expiry.
#include "session/virtual_time.h"

#include <algorithm>

#include "session/virtual_time_clock.h"
#include "session/virtual_time_plan.h"
#include "session/virtual_time_task.h"
#include "toolbox/time/timer_slot.h"

namespace {

// Guest memory must reach the timer task's stack top before any advance.
bool memory_reaches_timer_stack(const GuestState& state) {
    return kTimerTaskStackTop > state.base && kTimerTaskStackTop - state.base <= state.size;
}

}  // namespace

int exploration_advance_time(Exploration* session, GuestState* state, uint32_t microseconds) {
    if (session == nullptr || state == nullptr || session->windowState.liveStage == 0) return 2;
    ClassicTimerSlot& timer = session->timer;
    const uint32_t ticks = session->windowState.ticks;

    // Virtual time continues from the ticks the game counted during start-up.
    if (timer.nowUS == 0) timer.nowUS = virtual_time::clock_for_ticks(ticks);
    // Waits since the last advance moved the tick count but not the clock;
    // starting from the later of the two keeps the tick count from going back.
    const uint64_t from = std::max(timer.nowUS, virtual_time::clock_for_ticks(ticks));

    if (microseconds > UINT64_MAX - from) return 2;
    const uint64_t to = from + microseconds;
    // Refused rather than wrapped: a wrapped tick count would jump back to 0.
    if (!virtual_time::ticks_fit(to)) return 2;
    if (!memory_reaches_timer_stack(*state)) return 2;

    uint32_t routine = 0;
    const int expiry = classic_timer_advance(&timer, state, to, &routine);
    if (expiry != 0 && expiry != 1) return 2;
    session->windowState.ticks = static_cast<uint32_t>(virtual_time::ticks_for_clock(to));
    if (expiry == 0) return 0;

    // The slot has already counted the expiry and disarmed the task; a task
    // that is not the game's frame timer is not run.
    if (routine != session->timerRoutine) return 2;
    return virtual_time_run_timer_task(session, *state);
}

uint32_t exploration_timer_fired(const Exploration* session) {
    return session != nullptr ? session->timer.firedCount : 0;
}
