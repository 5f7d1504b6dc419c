/*
 * Recognizes the three live-play hook addresses, checks whether the game's state lets the host act
 * at the quit and preferences hooks, and skips the hooked routine when the host acts in its place.
 */
#include "guest/game/live_play.h"

#include "guest/core/import_call.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"

LiveHook game_live_hook_at(uint32_t pc) {
    switch (pc) {
        case kLiveHookQuit:
            return LiveHook::kQuit;
        case kLiveHookPreferences:
            return LiveHook::kPreferences;
        case kLiveHookEditor:
            return LiveHook::kEditor;
        default:
            return LiveHook::kNone;
    }
}

bool game_stopped_at_live_hook(const RunControl* control) {
    // A pc at a hook address counts only when the run stopped with kLivePlayStop; a run that
    // stopped there for any other reason is not a hook stop.
    return control != nullptr && control->stop == kLivePlayStop &&
           game_live_hook_at(control->pc) != LiveHook::kNone;
}

int game_check_quit_hook(const GuestState* state) {
    uint8_t running = 0;
    if (game_read(state, game_globals::gameRunning, &running) != 0) return kHookUnreadable;
    return running == 0 ? kHookAccepted : kHookRefused;
}

int game_check_preferences_hook(const GuestState* state) {
    if (state == nullptr) return kHookUnreadable;
    return state->r[3] == 1 ? kHookAccepted : kHookRefused;
}

void game_return_from_routine(const GuestState* state, RunControl* control) {
    ppc_return_to_caller(state, &control->pc);
}
