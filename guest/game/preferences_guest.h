// The preferences record in guest memory, reached through preferencesHandle:
// copying it out for the host's panel, writing the edited record back, the
// Hall Of Fame records, and the frame period the host sets after its panel.
#pragma once

#include <cstdint>
#include <string_view>

#include "guest/core/guest_state.h"
#include "guest/game/preferences_record.h"

enum PreferencesGuestStatus : int {
    kPreferencesOk = 0,
    kPreferencesUnreachable = 1,  // the handle, its master pointer or the record is outside guest memory
    kPreferencesRefused = 2,      // a bad argument: index, speed or name length
};

// The record's guest address: the word the handle holds, accepted only when
// all 1,568 bytes from it lie in guest memory.
int preferences_record_address(const GuestState* state, uint32_t* address);

int preferences_copy_out(const GuestState* state, PreferencesRecord* record);
// Writes exactly the 1,568 bytes of `record` back over the guest record.
int preferences_write_back(GuestState* state, const PreferencesRecord& record);

// High-score record k of the guest record. The score words sit at addresses
// 2 mod 4, so they go through the unaligned word accessors.
int game_read_high_score(const GuestState* state, uint32_t k, HighScoreRecord* out);
// Writes record k's name (32 bytes: at most 31 characters, zero-padded) and
// score, and nothing else. A name longer than 31 bytes is refused.
int game_write_high_score_name_and_score(GuestState* state, uint32_t k, std::string_view name,
                                         uint32_t score);

// framePeriod = 1000 / speed after the panel; a speed outside 25 to 100 is
// refused and framePeriod keeps its value.
int game_set_frame_period(GuestState* state, int16_t gameSpeed);
