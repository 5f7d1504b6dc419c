// Handle locks: the table of locked zone B handles with the effect player's
// request counts, the zone B handle calls (a disposal frees its lock slot
// through the zone's watch, see session/handle_disposals.h), and the single
// locks of the 'vers' 1 resource and of the music plug-in's code.
#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "guest/game/game_globals.h"
#include "session/dispatch/arms.h"
#include "session/dispatch/dispatch.h"
#include "session/dispatch/gates.h"
#include "session/dispatch/stubs.h"

namespace dispatch_arm {

namespace {

namespace st = dispatch_stubs;
namespace pick = dispatch_choose;

constexpr uint32_t kNoSlot = kLockedHandleSlots;

uint32_t lock_slot(const Exploration& s, uint32_t handle) {
    for (uint32_t i = 0; i < kLockedHandleSlots; ++i)
        if (s.lockedHandles[i] == handle) return i;
    return kNoSlot;
}

// The game's effect player locks an effect's handle each time it plays it:
// every entry of its table of effect handles equal to the handle counts one
// request. A table or entry that cannot be read is skipped.
void count_effect_requests(Exploration& s, const GuestState& g, uint32_t handle) {
    uint32_t table = 0;
    if (ppc_load32(&g, game_globals::effectHandles.address, &table) != 0) return;
    for (uint32_t k = 0; k < kEffectRequestSlots; ++k) {
        uint32_t entry = 0;
        if (ppc_load32(&g, table + 4 * k, &entry) == 0 && entry == handle) ++s.effectRequests[k];
    }
}

}  // namespace

uint32_t zone_b_handle_call(Exploration& s, GuestState& g, uint32_t, uint32_t* pc) {
    return mazzle_graph_bridge(&g, pc, &s.gameFolder, &s.zoneB);
}

uint32_t lock_bookkeeping(Exploration& s, GuestState& g, uint32_t stub, uint32_t*) {
    const uint32_t handle = g.r[3];
    const uint32_t slot = lock_slot(s, handle);
    if (stub == st::HLock) {
        if (g.lr == dispatch_sites::kEffectLock) count_effect_requests(s, g, handle);
        if (slot == kNoSlot) {
            const uint32_t free_slot = lock_slot(s, 0);
            if (free_slot == kNoSlot) return 2;
            s.lockedHandles[free_slot] = handle;
        }
    } else if (stub == st::HUnlock) {
        if (slot != kNoSlot) s.lockedHandles[slot] = 0;
    } else if (stub == st::LockedHandleCall) {
        if (slot != kNoSlot) return 2;
    } else {
        return 2;
    }
    // The table keeps its update even when the TOC store faults; the error
    // word is cleared only once the store has been made.
    if (ppc_store_caller_toc(&g) != 0) return 1;
    s.zoneB.memError = 0;
    return 0;
}

uint32_t check_version_lock(const Exploration& s, const GuestState& g, uint32_t) {
    bool versionOne = false;
    for (const LoadedResource& entry : s.resources.loaded) {
        versionOne = versionOne || (entry.live != 0 && entry.handle == g.r[3] &&
                                    entry.type == resource_type("vers") && entry.id == 1);
    }
    return versionOne && g.r[3] != 0 && s.versionHandle == 0 && pick::resolves_in(s.zoneA, g, g.r[3]) ? 0 : 2;
}

uint32_t version_lock(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    s.versionHandle = g.r[3];
    return 0;
}

uint32_t version_unlock(Exploration& s, GuestState&, uint32_t, uint32_t*) {
    s.versionHandle = 0;
    return 0;
}

uint32_t plugin_code_unlock(Exploration& s, GuestState&, uint32_t, uint32_t*) {
    s.pluginCodeHandle = 0;
    return 0;
}

uint32_t check_plugin_code_lock(const Exploration& s, const GuestState& g, uint32_t) {
    return s.pluginCodeHandle == 0 && pick::resolves_in(s.zoneC, g, g.r[3]) ? 0 : 2;
}

uint32_t plugin_code_lock(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    s.pluginCodeHandle = g.r[3];
    return 0;
}

}  // namespace dispatch_arm
