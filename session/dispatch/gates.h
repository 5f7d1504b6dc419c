// Gates and selection tests of the service table's arms. Private to the
// dispatcher: each is named after what it admits, so the table's rows read
// as the conditions they stand for. All of them only read.
#pragma once

#include <cstdint>

#include "guest/core/guest_memory.h"
#include "session/dispatch/stubs.h"
#include "session/dispatch/table.h"
#include "session/exploration.h"
#include "toolbox/resources/resources.h"

namespace dispatch_gate {

// A gate on one switch or state member of the session.
template <auto Member>
bool on(const Exploration& s, uint32_t) {
    // Member is a pointer to a data member of Exploration, fixed at compile time. The gate admits
    // when that member is non-zero and ignores the stub.
    return s.*Member != 0;
}
// Two switches that must both be on.
template <auto First, auto Second>
bool both(const Exploration& s, uint32_t) {
    // The second member is read only when the first is non-zero.
    return s.*First != 0 && s.*Second != 0;
}

inline bool seeded(const Exploration& s, uint32_t) {
    // The gates below each read one flag or pointer of the session. None of them looks at the
    // stub, so an arm's gate admits or refuses all of its stubs alike.
    return s.screenRecord.seeded != 0;
}
inline bool live_stage(const Exploration& s, uint32_t) {
    return s.windowState.liveStage != 0;
}
inline bool window_created(const Exploration& s, uint32_t) {
    return s.windowState.windowCreated != 0;
}
inline bool in_update(const Exploration& s, uint32_t) {
    return s.windowState.inUpdate != 0;
}
inline bool loading_bar(const Exploration& s, uint32_t) {
    return s.windowState.progressControl != 0;
}
inline bool live_input(const Exploration& s, uint32_t) {
    return s.windowState.liveInput != 0;
}
inline bool plugin_image(const Exploration& s, uint32_t) {
    // Admits as soon as a plugin image is attached, whether or not its code handle is set.
    return s.pluginImage != nullptr;
}
inline bool plugin_code_locked(const Exploration& s, uint32_t) {
    // Stricter than plugin_image: the image must be attached and its code handle must be non-zero.
    return s.pluginImage != nullptr && s.pluginCodeHandle != 0;
}
inline bool plugin_fork_open(const Exploration& s, uint32_t) {
    // Needs both the enable switch and an attached fork; either one alone is refused.
    return s.pluginResourcesEnabled != 0 && s.pluginFork != nullptr;
}
inline bool preferences_open(const Exploration& s, uint32_t) {
    return s.preferencesFile.isOpen != 0;
}
inline bool preferences_folder(const Exploration& s, uint32_t) {
    return s.preferencesFolder.enabled != 0;
}
inline bool preferences_and(const Exploration& s, uint32_t Exploration::*member) {
    // Unlike on<>, this takes the member pointer at run time. It gives every preferences gate
    // below the same rule: the folder switch first, then that gate's own switch.
    return s.preferencesFolder.enabled != 0 && s.*member != 0;
}
inline bool reopen_preferences(const Exploration& s, uint32_t) {
    return preferences_and(s, &Exploration::reopenPrefsEnabled);
}
inline bool missing_preferences(const Exploration& s, uint32_t) {
    return preferences_and(s, &Exploration::missingPrefsEnabled);
}
inline bool create_preferences(const Exploration& s, uint32_t) {
    return preferences_and(s, &Exploration::createPrefsEnabled);
}
inline bool resource_error(const Exploration& s, uint32_t) {
    // Needs the missing-preferences gate to pass and also a valid recorded resource error.
    return preferences_and(s, &Exploration::missingPrefsEnabled) && s.resErrorValid != 0;
}
inline bool event_test(const Exploration& s, uint32_t) {
    // Compares the hook's address with exploration_draw, so it admits only while the session's own
    // drawing routine is installed, not any other hook.
    return s.menus.drawHook == exploration_draw;
}

// Arm 37: the window stubs' three groups.
bool window_group(const Exploration& s, uint32_t stub);

}  // namespace dispatch_gate

namespace dispatch_choose {

inline Selection when(bool selected) {
    // Turns a bool test into kSelected or kNext; it never answers kFault.
    return selected ? Selection::kSelected : Selection::kNext;
}

inline int16_t low16(uint32_t word) {
    // Signed low halfword: 0x12348000 gives -32768 and 0x00000005 gives 5.
    return static_cast<int16_t>(word & 0xFFFFu);
}

// A handle the zone accepts as live.
inline bool resolves_in(const ClassicHeap& zone, const GuestState& g, uint32_t handle) {
    uint32_t address = 0, size = 0;
    // Address and size are discarded; only a status of 0 from classic_heap_resolve counts as
    // accepted.
    return classic_heap_resolve(&zone, &g, handle, &address, &size) == 0;
}

// A live pointer block of the zone starting at `address`.
inline bool live_pointer(const ClassicHeap& zone, uint32_t address) {
    // Only the exact start address of a live pointer block matches. An address inside a block, or
    // a block that is no longer live, does not.
    for (const HeapBlock& block : zone.pointerBlocks)
        if (block.live != 0 && block.address == address) return true;
    return false;
}

// The handle of a live loaded resource of this type from this file.
inline bool loaded_resource(const ClassicResources& r, uint32_t handle, uint32_t type, int16_t refNum) {
    // Handle 0 is rejected at once. Otherwise the handle, type and file refNum must all match a
    // single live entry.
    if (handle == 0) return false;
    for (const LoadedResource& entry : r.loaded)
        if (entry.live != 0 && entry.handle == handle && entry.type == type && entry.refNum == refNum)
            return true;
    return false;
}

inline bool lr_is(const GuestState& g, uint32_t site) {
    // Tells calls apart by their exact return address, so a test can select one call site of a
    // stub and pass every other site to the next arm.
    return g.lr == site;
}

// Each selection test below serves the arm in its trailing comment and sees the registers as well
// as the session. zone_b_handle serves two arms.
Selection loading_close(const Exploration& s, const GuestState& g, uint32_t stub);           // arm 9
Selection loading_get(const Exploration& s, const GuestState& g, uint32_t stub);             // arm 10
Selection held_follow_up(const Exploration& s, const GuestState& g, uint32_t stub);          // arm 11
Selection hsetvol_nothing(const Exploration& s, const GuestState& g, uint32_t stub);         // arm 14
Selection hsetvol_music(const Exploration& s, const GuestState& g, uint32_t stub);           // arm 15
Selection fsspec_game(const Exploration& s, const GuestState& g, uint32_t stub);             // arm 19
Selection fsspec_music(const Exploration& s, const GuestState& g, uint32_t stub);            // arm 20
Selection fsspec_plugs(const Exploration& s, const GuestState& g, uint32_t stub);            // arm 21
Selection preferences_handle(const Exploration& s, const GuestState& g, uint32_t stub);      // arm 23
// A selection test, distinct from dispatch_arm::timer_descriptor, which is arm 2's service; the
// two share a name in different namespaces.
Selection timer_descriptor(const Exploration& s, const GuestState& g, uint32_t stub);        // arm 2
Selection window_port(const Exploration& s, const GuestState& g, uint32_t stub);             // arm 7
Selection drawing_to_window(const Exploration& s, const GuestState& g, uint32_t stub);       // arm 8
Selection music_mem_error(const Exploration& s, const GuestState& g, uint32_t stub);         // arm 30
Selection text_resource(const Exploration& s, const GuestState& g, uint32_t stub);           // arm 31
Selection zone_b_handle_call(const Exploration& s, const GuestState& g, uint32_t stub);      // arm 32
Selection zone_b_handle(const Exploration& s, const GuestState& g, uint32_t stub);           // arms 33, 36
Selection picture_id(const Exploration& s, const GuestState& g, uint32_t stub);              // arm 34
Selection font_resource(const Exploration& s, const GuestState& g, uint32_t stub);           // arm 35
Selection version_lock(const Exploration& s, const GuestState& g, uint32_t stub);            // arm 38
Selection version_unlock(const Exploration& s, const GuestState& g, uint32_t stub);          // arm 39
Selection whole_palette(const Exploration& s, const GuestState& g, uint32_t stub);           // arm 40
Selection colour_table(const Exploration& s, const GuestState& g, uint32_t stub);            // arm 41
Selection plugin_call(const Exploration& s, const GuestState& g, uint32_t stub);             // arm 43
Selection plugin_unlock(const Exploration& s, const GuestState& g, uint32_t stub);           // arm 44
Selection plugin_lock(const Exploration& s, const GuestState& g, uint32_t stub);             // arm 45
Selection sound_descriptor(const Exploration& s, const GuestState& g, uint32_t stub);        // arm 48
Selection sound_buffer(const Exploration& s, const GuestState& g, uint32_t stub);            // arm 50
Selection sound_gestalt(const Exploration& s, const GuestState& g, uint32_t stub);           // arm 51
Selection zone_b_or_c_pointer(const Exploration& s, const GuestState& g, uint32_t stub);     // arm 57
Selection preferences_folder(const Exploration& s, const GuestState& g, uint32_t stub);      // arm 64
Selection plugin_open(const Exploration& s, const GuestState& g, uint32_t stub);             // arm 65
Selection plugin_close(const Exploration& s, const GuestState& g, uint32_t stub);            // arm 68
Selection preferences_permission(const Exploration& s, const GuestState& g, uint32_t stub);  // arm 69
Selection preferences_resource(const Exploration& s, const GuestState& g, uint32_t stub);    // arm 70

}  // namespace dispatch_choose
