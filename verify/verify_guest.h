// Guest reads shared by the checks.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// The address of the game's preferences record: the master pointer of
// `preferencesHandle`, both read as aligned words. False when either read fails.
bool verify_preferences_record(const GuestState& guest, uint32_t* record);
