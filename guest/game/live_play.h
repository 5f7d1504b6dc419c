// The three live-play hooks: with stop == kLivePlayStop a run returns 0
// before each of them, and the host acts on the hook instead of the game.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

enum class LiveHook : uint8_t {
    kNone,
    kQuit,         // 0x10000030: gameMainLoop returned because the user quit
    kPreferences,  // gamePreferencesCommand: the host shows its own preferences panel
    kEditor,       // gameEditorCommand: the host shows its own level editor
};

// Which hook `pc` is (kNone for any other address).
LiveHook game_live_hook_at(uint32_t pc);

// True when a run stopped with 0 at a hook: stop is kLivePlayStop and pc a hook.
bool game_stopped_at_live_hook(const RunControl* control);

enum LiveHookCheck : int {
    kHookAccepted = 0,
    kHookUnreadable = 1,  // a variable or register the check needs could not be read
    kHookRefused = 2,     // the game's state does not allow the host's action
};

// At the quit hook gameRunning must read 0.
int game_check_quit_hook(const GuestState* state);
// At the preferences hook the command in r3 must be 1 (open the preferences screen).
int game_check_preferences_hook(const GuestState* state);

// Leaves a routine without running it: pc = lr with the low bits cleared; no
// register changes. Used at the preferences and editor hooks.
void game_return_from_routine(const GuestState* state, RunControl* control);
