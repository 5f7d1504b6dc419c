// The session's table of locked zone B handles (HLock). A disposed handle's
// master pointer is handed to the next new handle, so every path that
// disposes of a zone B handle frees that handle's lock slot: otherwise the
// new handle would read as locked and the game would stop.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

// Frees the lock slot of `handle`, just disposed of (0 does nothing).
void session_forget_locked_handle(Exploration& session, uint32_t handle);

// Frees the slot of every locked handle that no longer resolves in zone B,
// for the paths that dispose of several handles at once.
void session_forget_released_locks(Exploration& session, const GuestState& state);
