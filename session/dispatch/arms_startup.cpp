// Services of the start-up arms that answer system, QuickDraw, device and
// sound queries from fixed values or the session's own records. Each runs
// after its row's checks and TOC store; the dispatcher completes the call.
#include "guest/core/guest_memory.h"
#include "session/dispatch/arms.h"
#include "session/dispatch/stubs.h"
#include "session/exploration.h"
#include "toolbox/time/clock.h"
#include "toolbox/utilities/gestalt_table.h"
#include "toolbox/quickdraw/device.h"
#include "toolbox/quickdraw/globals.h"
#include "toolbox/quickdraw/rect.h"
#include "toolbox/sound/channel.h"

namespace dispatch_arm {

namespace {

namespace st = dispatch_stubs;

// Sound Manager 3.0, final release.
constexpr uint32_t kSoundManagerVersion = 0x03008000u;
// Each output level: 0x100 is full volume.
constexpr uint32_t kFullLevel = 0x100u;

// The trap words the game looks up and the addresses it is given: tokens
// that only need to differ from the unimplemented trap's answer.
struct TrapAnswer {
    uint32_t trap;
    uint32_t answer;
    bool needsDeviceList;
};
constexpr TrapAnswer kTrapAnswers[] = {
    {0xA89Fu, 0xFEED0001u, false},  // _Unimplemented
    {0xA1ADu, 0xFEED0002u, false},  // _Gestalt
    {0xAA29u, 0xFEED0003u, true},   // _GetDeviceList
};
constexpr uint32_t kToolTrap = 1;

// The Apple-event routine descriptors the game makes: procedure information
// of its three handler kinds, and the PowerPC instruction set.
constexpr uint32_t kEventProcInfos[] = {0xFE0u, 0xFD0u, 0x2C0u};
constexpr uint32_t kPowerPCISA = 1;

const TrapAnswer* trap_answer(const Exploration& s, const GuestState& g) {
    if (g.r[4] != kToolTrap) return nullptr;
    for (const TrapAnswer& entry : kTrapAnswers) {
        if (entry.trap == g.r[3] && (!entry.needsDeviceList || s.deviceListEnabled != 0)) return &entry;
    }
    return nullptr;
}

}  // namespace

uint32_t random(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_qd_random(&g, s.qdGlobals));
}

uint32_t sound_manager_version(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    // The version record goes to the caller's buffer; r3 stays as it was.
    return ppc_store32_unaligned(&g, g.r[3], kSoundManagerVersion) != 0 ? 1 : 0;
}

uint32_t check_output_volume(const Exploration&, const GuestState& g, uint32_t) {
    return (g.r[3] >> 16) <= kFullLevel && (g.r[3] & 0xFFFFu) <= kFullLevel ? 0 : 2;
}

uint32_t set_output_volume(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    s.outputVolumes.firstVolume = g.r[3];
    g.r[3] = 0;
    return 0;
}

uint32_t check_trap(const Exploration& s, const GuestState& g, uint32_t) {
    return trap_answer(s, g) != nullptr ? 0 : 2;
}

uint32_t trap_address(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    const TrapAnswer* entry = trap_answer(s, g);
    if (entry == nullptr) return 2;
    g.r[3] = entry->answer;
    return 0;
}

uint32_t gestalt(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    // The control strip selector exists only once its stage asks for it.
    if (g.r[3] == gestalt_code("sdev") && s.controlStripEnabled == 0) return 2;
    const GestaltTable answers = kGestaltAnswers;
    return static_cast<uint32_t>(classic_gestalt_query(&g, answers));
}

uint32_t main_device(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    if (classic_qd_seed_device_metadata(&g, kMainDeviceBlock, kScreenWidth, kScreenHeight, 8) != 0) return 1;
    if (s.deviceListEnabled != 0 && classic_qd_mark_device_list(&g, kMainDeviceBlock) != 0) return 1;
    g.r[3] = kMainDeviceBlock;
    return 0;
}

uint32_t device_list(Exploration&, GuestState& g, uint32_t stub, uint32_t*) {
    uint32_t answer = 0;
    int status = 0;
    if (stub == st::GetDeviceList) {
        answer = kMainDeviceBlock;  // the only device
    } else if (stub == st::GetNextDevice) {
        status = classic_qd_next_device(&g, g.r[3], &answer);
    } else {
        status = classic_qd_device_attribute(&g, g.r[3], static_cast<uint16_t>(g.r[4] & 0xFFFFu), &answer);
    }
    if (status != 0) return static_cast<uint32_t>(status);
    g.r[3] = answer;
    return 0;
}

uint32_t gamma_request(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    // The main device's driver reference number is 0.
    return static_cast<uint32_t>(classic_qd_reject_gamma_status(&g, g.r[3], 0));
}

uint32_t dispose_zone_a_ptr(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    const int status = classic_dispose_ptr(&s.zoneA, &g, g.r[3]);
    return status != 0 || s.zoneA.memError != 0 ? 2 : 0;
}

uint32_t set_rect(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_qd_set_rect(&g, g.r[3], g.r[4], g.r[5], g.r[6], g.r[7]));
}

uint32_t offset_rect(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(
        classic_qd_offset_rect(&g, g.r[3], static_cast<int32_t>(g.r[4]), static_cast<int32_t>(g.r[5])));
}

uint32_t check_event_descriptor(const Exploration& s, const GuestState& g, uint32_t) {
    bool known = false;
    for (uint32_t info : kEventProcInfos) known = known || g.r[4] == info;
    if (!known || g.r[5] != kPowerPCISA || s.appleEvents.routineCount >= kAppleEventRoutineSlots) return 2;
    uint32_t code = 0, toc = 0;
    if (ppc_load32(&g, g.r[3], &code) != 0 || ppc_load32(&g, g.r[3] + 4, &toc) != 0) return 2;
    return code != 0 && toc != 0 ? 0 : 2;
}

uint32_t event_descriptor(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    // The descriptor handed back is the transition vector itself (r3 unchanged).
    AppleEventTable& table = s.appleEvents;
    table.routines[table.routineCount++] = g.r[3];
    return 0;
}

uint32_t check_event_handler(const Exploration& s, const GuestState& g, uint32_t) {
    const AppleEventTable& table = s.appleEvents;
    if (table.handlerCount >= kAppleEventHandlerSlots) return 2;
    // Every handler follows exactly one descriptor made for it.
    const bool ok = g.r[3] == gestalt_code("aevt") && g.r[6] == 0 && g.r[7] == 0 &&
                    table.routineCount == table.handlerCount + 1 &&
                    g.r[5] == table.routines[table.handlerCount];
    return ok ? 0 : 2;
}

uint32_t event_handler(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    AppleEventTable& table = s.appleEvents;
    const uint32_t i = table.handlerCount++;
    table.eventClass[i] = g.r[3];
    table.eventID[i] = g.r[4];
    table.handlers[i] = g.r[5];
    g.r[3] = 0;
    return 0;
}

uint32_t output_volume(Exploration& s, GuestState& g, uint32_t stub, uint32_t*) {
    const uint32_t word = stub == st::SecondOutputVolume ? 1 : 0;
    return static_cast<uint32_t>(classic_sound_get_volume(&g, &s.outputVolumes, word));
}

uint32_t fixed_clock(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_clock_write(&g, g.r[3], kFixedClockUnix, 0));
}

uint32_t init_graf(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    const int status = classic_qd_seed_globals(&g, &s.screenRecord, g.r[3]);
    if (status != 0) return static_cast<uint32_t>(status);
    s.qdGlobals = g.r[3];
    return 0;
}

uint32_t after_init_graf(Exploration&, GuestState&, uint32_t, uint32_t*) {
    // The Toolbox managers these set up have nothing to prepare here; r3 is
    // left as it was.
    return 0;
}

}  // namespace dispatch_arm
