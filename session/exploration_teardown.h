// The teardown half of exploration_destroy, apart so that tests can look at
// what it leaves before the record itself is freed. Nothing else calls it.
#pragma once

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

// Stops host audio, unbinds the stream, frees the GWorld and every host
// resource the session owns, and leaves the record with nothing left to free.
// The audio hooks stay as they were. Null is ignored.
void exploration_release(Exploration* session, GuestState* state);
