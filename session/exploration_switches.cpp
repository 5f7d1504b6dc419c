// The stage switches: one setter per switch, and the two stage
// configurations that switch them on in the order of start-up. Switches only
// ever go from off to on; the live clock is the one setter that clears one.
#include "session/exploration.h"

namespace {

// Sets the switch `member` of a session that exists.
template <typename Member>
void switch_on(Exploration* session, Member Exploration::*member) {
    // The member pointer names the switch. Every member passed in this file is a uint32_t switch,
    // and a null session makes the call do nothing, so the configurations below can pass a null
    // session through untouched.
    if (session != nullptr) session->*member = 1;
}

}  // namespace

// The menu bar's draw hook, installed by exploration_enable_event_test. It draws nothing and
// answers 0 when both the context and the runtime are present, and 1 when either is null.
int exploration_draw(void* context, MenuRuntime* runtime) {
    return context != nullptr && runtime != nullptr ? 0 : 1;
}

// Installs the draw hook with the session itself as its context; a repeated call stores the same
// two values again.
void exploration_enable_event_test(Exploration* session) {
    if (session == nullptr) return;
    session->menus.drawHook = exploration_draw;
    session->menus.drawHookContext = session;
}

void exploration_enable_virtual_audio(Exploration* s) {
    switch_on(s, &Exploration::virtualAudioEnabled);
}
void exploration_enable_sound_version_test(Exploration* s) {
    switch_on(s, &Exploration::soundVersionEnabled);
}
void exploration_enable_set_volume_test(Exploration* s) {
    switch_on(s, &Exploration::setVolumeEnabled);
}
void exploration_enable_traps_test(Exploration* s) {
    switch_on(s, &Exploration::trapsEnabled);
}
void exploration_enable_gestalt_test(Exploration* s) {
    switch_on(s, &Exploration::gestaltEnabled);
}
void exploration_enable_device_test(Exploration* s) {
    switch_on(s, &Exploration::deviceEnabled);
}
void exploration_enable_set_rect(Exploration* s) {
    switch_on(s, &Exploration::setRectEnabled);
}
void exploration_enable_offset_rect(Exploration* s) {
    switch_on(s, &Exploration::offsetRectEnabled);
}
void exploration_enable_device_list_test(Exploration* s) {
    switch_on(s, &Exploration::deviceListEnabled);
}
void exploration_enable_no_gamma_test(Exploration* s) {
    switch_on(s, &Exploration::noGammaEnabled);
}
void exploration_enable_control_strip_test(Exploration* s) {
    switch_on(s, &Exploration::controlStripEnabled);
}
void exploration_enable_missing_prefs(Exploration* s) {
    switch_on(s, &Exploration::missingPrefsEnabled);
}
void exploration_enable_create_prefs(Exploration* s) {
    switch_on(s, &Exploration::createPrefsEnabled);
}
void exploration_enable_reopen_prefs(Exploration* s) {
    switch_on(s, &Exploration::reopenPrefsEnabled);
}
// Sets fixedClock to 1; exploration_set_live_clock is the only setter that puts it back to 0.
void exploration_enable_clock(Exploration* s) {
    switch_on(s, &Exploration::fixedClock);
}
void exploration_enable_add_resource(Exploration* s) {
    switch_on(s, &Exploration::addResourceEnabled);
}
void exploration_enable_update_resource(Exploration* s) {
    switch_on(s, &Exploration::updateResourceEnabled);
}
void exploration_enable_close_resource(Exploration* s) {
    switch_on(s, &Exploration::closeResourceEnabled);
}
void exploration_enable_plugin_resources(Exploration* s) {
    switch_on(s, &Exploration::pluginResourcesEnabled);
}
void exploration_enable_sound_attributes(Exploration* s) {
    switch_on(s, &Exploration::soundAttributesEnabled);
}
void exploration_enable_sound_channel(Exploration* s) {
    switch_on(s, &Exploration::soundChannelEnabled);
}
void exploration_enable_audio_stream(Exploration* s) {
    switch_on(s, &Exploration::audioStreamEnabled);
}
void exploration_enable_audio_restart(Exploration* s) {
    switch_on(s, &Exploration::audioRestartEnabled);
}
void exploration_enable_plugin_call(Exploration* s) {
    switch_on(s, &Exploration::pluginCallEnabled);
}
// Switches on versionLockEnabled; the record has no separate member with dialog in its name.
void exploration_enable_dialog_test(Exploration* s) {
    switch_on(s, &Exploration::versionLockEnabled);
}

// Stores the preferences folder record: the given data folder descriptor, the session's volume
// reference number, the levels directory ID and 1. Unlike the switches, a repeated call replaces
// the whole record, and the descriptor is stored without any check.
void exploration_enable_preferences(Exploration* session, int32_t data_folder_fd) {
    if (session == nullptr) return;
    session->preferencesFolder = PreferencesFolder{data_folder_fd, kVolumeRefNum, kLevelsDirID, 1};
}

// liveInput lives in the window state rather than directly in the record, so switch_on's member
// pointer cannot reach it.
void exploration_set_live_input(Exploration* session) {
    if (session != nullptr) session->windowState.liveInput = 1;
}

void exploration_set_live_clock(Exploration* session) {
    if (session != nullptr) session->fixedClock = 0;
}

// Every step ignores a null session, so a null call does nothing. The preferences folder is
// recorded before the missing, create and reopen switches go on, and the clock is fixed as part of
// start-up.
void exploration_configure_startup(Exploration* session, int32_t data_folder_fd) {
    exploration_enable_event_test(session);
    exploration_enable_virtual_audio(session);
    exploration_enable_preferences(session, data_folder_fd);
    exploration_enable_missing_prefs(session);
    exploration_enable_create_prefs(session);
    exploration_enable_reopen_prefs(session);
    exploration_enable_clock(session);
    exploration_enable_add_resource(session);
    exploration_enable_update_resource(session);
    exploration_enable_close_resource(session);
    exploration_enable_sound_version_test(session);
    exploration_enable_set_volume_test(session);
    exploration_enable_traps_test(session);
    exploration_enable_gestalt_test(session);
    exploration_enable_device_test(session);
    exploration_enable_set_rect(session);
    exploration_enable_offset_rect(session);
    exploration_enable_device_list_test(session);
    exploration_enable_no_gamma_test(session);
    exploration_enable_control_strip_test(session);
}

// The second stage's switches. Like the start-up set, each step only turns a switch on, so calling
// this after exploration_configure_startup leaves the start-up switches as they are.
void exploration_configure_continuation(Exploration* session) {
    exploration_enable_plugin_resources(session);
    exploration_enable_sound_attributes(session);
    exploration_enable_sound_channel(session);
    exploration_enable_audio_stream(session);
    exploration_enable_audio_restart(session);
    exploration_enable_plugin_call(session);
    exploration_enable_dialog_test(session);
}
