// Arms of time: the routine descriptor of the game's frame timer, the
// Time Manager task calls, and the date and time strings of live play.
#include <algorithm>

#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "session/dispatch/arms.h"
#include "session/dispatch/stubs.h"
#include "session/virtual_time_clock.h"
#include "toolbox/time/clock.h"
#include "toolbox/memory/heap.h"
#include "toolbox/time/timer_slot.h"

namespace dispatch_arm {

namespace {

namespace st = dispatch_stubs;

// The transition vector the game hands over for its frame timer: the timer
// routine's code and the game's TOC.
constexpr uint32_t kTimerRoutineToc = 0x1002A3A0u;
constexpr uint32_t kPowerPCInstructionSet = 1;
// The descriptor is a small cleared block nobody reads: its address stands
// for the descriptor.
constexpr uint32_t kTimerDescriptorBytes = 4;

}  // namespace

uint32_t check_timer_descriptor(const Exploration& s, const GuestState& g, uint32_t) {
    if (s.timerRoutine != 0 || g.r[3] != game_globals::timerVector.address ||
        g.r[5] != kPowerPCInstructionSet)
        return 2;
    uint32_t code = 0, toc = 0;
    if (ppc_load32(&g, g.r[3], &code) != 0 || ppc_load32(&g, g.r[3] + 4, &toc) != 0) return 2;
    return code == game_routines::frameTimerRoutine && toc == kTimerRoutineToc ? 0 : 2;
}

uint32_t timer_descriptor(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    if (classic_new_ptr(&s.zoneB, &g, kTimerDescriptorBytes, 1) != 0 || g.r[3] == 0) return 1;
    s.timerRoutine = g.r[3];
    // The task's clock starts at the tick count's time, rounded up so that it
    // shows exactly that count, and never goes back.
    s.timer.nowUS = std::max(s.timer.nowUS, virtual_time::clock_for_ticks(s.windowState.ticks));
    return 0;
}

uint32_t timer_task(Exploration& s, GuestState& g, uint32_t stub, uint32_t*) {
    int status = 2;
    if (stub == st::InsTime) {
        status = classic_timer_install(&s.timer, &g, g.r[3], s.timerRoutine);
    } else if (stub == st::PrimeTime) {
        status = classic_timer_prime(&s.timer, &g, g.r[3], static_cast<int32_t>(g.r[4]));
    } else if (stub == st::RmvTime) {
        status = classic_timer_remove(&s.timer, &g, g.r[3]);
    }
    if (status != 0) return static_cast<uint32_t>(status);
    g.r[3] = 0;
    return 0;
}

uint32_t date_string(Exploration&, GuestState& g, uint32_t stub, uint32_t*) {
    // IUDateString and IUTimeString(dateTime r3, form r4, result r5).
    return static_cast<uint32_t>(classic_clock_string(&g, g.r[3], g.r[4], g.r[5], stub == st::IUTimeString));
}

}  // namespace dispatch_arm
