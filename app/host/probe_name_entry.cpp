// A new high score is entered in two steps: the game makes room for it in
// the table and then waits for the player's name. A quit between the two
// would save a half-made entry (the new score under the name it pushed
// down), since the quit runs the game's own save. So the host keeps the
// table as it stood while no name was being typed, and before the quit's
// save puts it back: the unfinished entry is dropped and nothing else
// changes.
#include <cstring>

#include "app/host/probe_host.h"
#include "guest/game/game_globals.h"
#include "guest/game/game_records.h"
#include "guest/game/preferences_guest.h"

namespace {

// The table's bytes in guest memory; null when the record is not there.
uint8_t* high_scores(GuestState& state) {
    uint32_t record = 0;
    if (preferences_record_address(&state, &record) != 0) return nullptr;
    return state.bytes + (record - state.base) + kHighScoresOffset;
}

// 1 while the game waits for a new high score's name, 0 otherwise, -1 when
// it cannot tell.
int typing_name(const GuestState& state) {
    int16_t screen = 0;
    PlayState play = PlayState::kNotPlaying;
    if (game_read(&state, game_globals::screen, &screen) != 0 || game_read_play_state(&state, &play) != 0)
        return -1;
    return screen == game_screen::kGameplay && play == PlayState::kNameEntry ? 1 : 0;
}

}  // namespace

void ProbeHost::keepScoresOutsideNameEntry() {
    if (typing_name(_state) != 0) return;
    if (const uint8_t* scores = high_scores(_state)) {
        std::memcpy(_scoresOutsideNameEntry.data(), scores, _scoresOutsideNameEntry.size());
        _scoresKept = true;
    }
}

void ProbeHost::dropUnfinishedNameEntry() {
    if (!_scoresKept || typing_name(_state) != 1) return;
    if (uint8_t* scores = high_scores(_state))
        std::memcpy(scores, _scoresOutsideNameEntry.data(), _scoresOutsideNameEntry.size());
}
