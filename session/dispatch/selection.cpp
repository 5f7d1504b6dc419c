// Selection tests of the service table: the call sites, argument values,
// resource types and handle zones on which arms take a call. They only read.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "session/dispatch/gates.h"
#include "toolbox/resources/resources.h"
#include "toolbox/files/volume_records.h"

namespace st = dispatch_stubs;
namespace site = dispatch_sites;

namespace dispatch_gate {

// Holds the gate that admits the window, drawing and event stubs, and the select tests that decide
// whether one table row takes a call. Every test reads only the exploration state, the guest
// registers and the stub number, and passes its boolean result to when(); none of them writes.
// Most tests key on the return address in lr, or compare the argument registers r[3] to r[5] with
// constants, dispatch_sites call sites or values recorded in the exploration state. Only
// zone_b_handle_call reads guest memory, and it returns Selection::kFault when that load fails.
bool window_group(const Exploration& s, uint32_t stub) {
    const auto at = std::find(kWindowStubs.begin(), kWindowStubs.end(), stub);
    // A stub missing from kWindowStubs makes find return end(), so index equals kWindowStubCount
    // and the range test below rejects it.
    const size_t index = static_cast<size_t>(at - kWindowStubs.begin());
    // windowEnabled is required for every stub in the list, including the group 1 stub
    // kNewCWindow.
    if (s.windowEnabled == 0 || index >= kWindowStubCount) return false;
    // Position in kWindowStubs decides the extra conditions, so moving a stub across a group
    // boundary changes when it is admitted.
    if (index >= kWindowGroup2 && s.windowState.windowCreated == 0) return false;
    // A stub at or past kWindowGroup3 must also see a nonzero liveStage, on top of the earlier
    // tests its index reaches.
    if (index >= kWindowGroup3 && s.windowState.liveStage == 0) return false;
    return true;
}

}  // namespace dispatch_gate

namespace dispatch_choose {

namespace {

// The twelve follow-up sites of a resource held during loading.
constexpr std::array<uint32_t, 12> kFollowUpSites = {0x10000E84u, 0x10000E9Cu, 0x10000EA4u, 0x10000EC0u,
                                                     0x100015D0u, 0x100015E8u, 0x100015F0u, 0x1000160Cu,
                                                     0x10000F44u, 0x10000F54u, 0x10016E88u, 0x10016E98u};

// Linear search over a braced list; an empty list never matches.
bool one_of(uint32_t value, std::initializer_list<uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

Selection loading_close(const Exploration&, const GuestState& g, uint32_t) {
    // Only the return address decides; the reference number in r[3] is not examined here.
    return when(one_of(g.lr, {site::kCloseSprites, site::kCloseSounds}));
}

Selection loading_get(const Exploration&, const GuestState& g, uint32_t) {
    return when(one_of(g.lr, {site::kLoadMaze, site::kLoadSprite, site::kLoadSheet, site::kLoadEffect}));
}

Selection held_follow_up(const Exploration&, const GuestState& g, uint32_t) {
    // All four held follow-up stubs share this one set of twelve return addresses, so a call from
    // any other site is refused.
    return when(std::find(kFollowUpSites.begin(), kFollowUpSites.end(), g.lr) != kFollowUpSites.end());
}

Selection timer_descriptor(const Exploration&, const GuestState& g, uint32_t) {
    return when(g.r[4] == 0xB802u);
}

Selection window_port(const Exploration& s, const GuestState& g, uint32_t) {
    // Compares the first argument with the window port recorded when the window was created.
    return when(g.r[3] == s.windowState.windowPort);
}

Selection drawing_to_window(const Exploration& s, const GuestState&, uint32_t) {
    // Reads no registers: the choice rests only on the exploration's current GWorld port matching
    // the window port.
    return when(s.gworld.currentPort == s.windowState.windowPort);
}

Selection hsetvol_nothing(const Exploration&, const GuestState& g, uint32_t) {
    // Selected only when all three arguments are zero.
    return when(g.r[3] == 0 && g.r[4] == 0 && g.r[5] == 0);
}

Selection hsetvol_music(const Exploration& s, const GuestState& g, uint32_t) {
    // Only the low 16 bits of r[4] are compared with the game folder's volume reference, while
    // r[5] must equal kMusicDirID exactly.
    return when(g.r[3] == 0 && low16(g.r[4]) == s.gameFolder.vRefNum &&
                g.r[5] == static_cast<uint32_t>(kMusicDirID));
}

Selection fsspec_game(const Exploration& s, const GuestState& g, uint32_t) {
    // The directory ID is cast to uint32_t, so a negative ID compares by its bit pattern against
    // the register.
    return when(g.r[4] == static_cast<uint32_t>(s.gameFolder.dirID));
}
Selection fsspec_music(const Exploration&, const GuestState& g, uint32_t) {
    return when(g.r[4] == static_cast<uint32_t>(kMusicDirID));
}
Selection fsspec_plugs(const Exploration&, const GuestState& g, uint32_t) {
    return when(g.r[4] == static_cast<uint32_t>(kMusicPlugsDirID));
}

Selection preferences_handle(const Exploration& s, const GuestState& g, uint32_t) {
    return when(loaded_resource(s.resources, g.r[3], resource_type("Pref"), kResRefPreferences));
}

Selection music_mem_error(const Exploration&, const GuestState& g, uint32_t) {
    return when(lr_is(g, site::kMusicMemError));
}

Selection text_resource(const Exploration&, const GuestState& g, uint32_t) {
    return when(g.r[3] == resource_type("TEXT"));
}

Selection zone_b_handle_call(const Exploration& s, const GuestState& g, uint32_t stub) {
    // Every stub except HandToHand passes the handle itself in r[3].
    uint32_t handle = g.r[3];
    // HandToHand passes the address of the handle variable.
    if (stub == st::HandToHand && ppc_load32(&g, g.r[3], &handle) != 0) return Selection::kFault;
    // For HandToHand, handle now holds the value loaded from guest memory rather than the address
    // in r[3].
    return when(resolves_in(s.zoneB, g, handle));
}

Selection zone_b_handle(const Exploration& s, const GuestState& g, uint32_t) {
    return when(resolves_in(s.zoneB, g, g.r[3]));
}

Selection picture_id(const Exploration& s, const GuestState& g, uint32_t) {
    const int16_t id = low16(g.r[3]);
    // Id 1000 is taken at any time; ids 0 and 1 are taken only once liveStage is nonzero.
    return when(id == 1000 || (s.windowState.liveStage != 0 && (id == 0 || id == 1)));
}

Selection font_resource(const Exploration&, const GuestState& g, uint32_t) {
    return when(g.r[3] == resource_type("Afnt"));
}

Selection version_lock(const Exploration&, const GuestState& g, uint32_t) {
    return when(lr_is(g, site::kVersionLock));
}

Selection version_unlock(const Exploration& s, const GuestState& g, uint32_t) {
    // The nonzero test keeps a zero r[3] from matching before any version handle has been
    // recorded.
    return when(lr_is(g, site::kVersionUnlock) && s.versionHandle != 0 && g.r[3] == s.versionHandle);
}

Selection whole_palette(const Exploration&, const GuestState& g, uint32_t) {
    // r[3] is read as signed, so its low half must be -1 (0xFFFF), while r[4] is masked to its low
    // 16 bits and must equal 255.
    return when(low16(g.r[3]) == -1 && (g.r[4] & 0xFFFFu) == 255);
}

Selection colour_table(const Exploration&, const GuestState& g, uint32_t) {
    return when(low16(g.r[3]) == 128);
}

Selection plugin_call(const Exploration&, const GuestState& g, uint32_t) {
    return when(g.r[4] == 0xFFE1u && g.r[5] == resource_type("IMPL"));
}

Selection plugin_unlock(const Exploration& s, const GuestState& g, uint32_t) {
    return when(g.r[3] == s.pluginCodeHandle);
}

Selection plugin_lock(const Exploration&, const GuestState& g, uint32_t) {
    return when(lr_is(g, site::kPluginCodeLock));
}

Selection sound_descriptor(const Exploration&, const GuestState& g, uint32_t) {
    return when(g.r[4] == 0x3C0u);
}

Selection sound_buffer(const Exploration&, const GuestState& g, uint32_t) {
    // Each site accepts only its own sizes: 78632 counts only at kLargeSoundBuffer, and 5928 or
    // 8192 only at kSoundBuffer.
    return when((g.lr == site::kLargeSoundBuffer && g.r[3] == 78632u) ||
                (g.lr == site::kSoundBuffer && (g.r[3] == 5928u || g.r[3] == 8192u)));
}

Selection sound_gestalt(const Exploration&, const GuestState& g, uint32_t) {
    return when(g.r[3] == resource_type("snd "));
}

Selection zone_b_or_c_pointer(const Exploration& s, const GuestState& g, uint32_t) {
    // Zone C is checked first; a pointer live in either zone is enough.
    return when(live_pointer(s.zoneC, g.r[3]) || live_pointer(s.zoneB, g.r[3]));
}

Selection preferences_folder(const Exploration& s, const GuestState& g, uint32_t stub) {
    // Every FindFolder is taken; only FSMakeFSSpec has to name the recorded preferences folder by
    // volume and directory.
    if (stub == st::FindFolder) return Selection::kSelected;
    return when(low16(g.r[3]) == s.preferencesFolder.vRefNum &&
                g.r[4] == static_cast<uint32_t>(s.preferencesFolder.dirID));
}

Selection plugin_open(const Exploration&, const GuestState& g, uint32_t) {
    // Only the low byte of r[4] is tested; it must be zero.
    return when((g.r[4] & 0xFFu) == 0);
}

Selection plugin_close(const Exploration&, const GuestState& g, uint32_t) {
    return when(low16(g.r[3]) == kResRefMusicPlugin);
}

Selection preferences_permission(const Exploration&, const GuestState& g, uint32_t) {
    // The low byte is read as signed, so 0xFF becomes -1 and is refused along with 0 and values
    // above 2.
    const int8_t permission = static_cast<int8_t>(g.r[4] & 0xFFu);
    return when(permission == 1 || permission == 2);
}

Selection preferences_resource(const Exploration&, const GuestState& g, uint32_t) {
    // Needs both the 'Pref' type and ID 128 in the low half of r[4].
    return when(g.r[3] == resource_type("Pref") && low16(g.r[4]) == 128);
}

}  // namespace dispatch_choose
