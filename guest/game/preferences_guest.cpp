/*
 * Finds the preferences record behind the game's preferencesHandle and moves it, or single
 * high-score entries, between guest memory and the host. preferences_record_address is the one
 * path to the record: it resolves the handle and bounds all 1,568 bytes. The high-score helpers
 * add fixed offsets of at most 1,498 to its result, so their accesses stay inside that range.
 * Failures to reach the record return kPreferencesUnreachable, and bad arguments return
 * kPreferencesRefused.
 */
#include "guest/game/preferences_guest.h"

#include <cstring>

#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"

namespace {

// Guest address of high-score record k inside the guest record.
int high_score_address(const GuestState* state, uint32_t k, uint32_t* address) {
    // The index is checked first, so a k of 10 or more is refused without touching guest memory; k
    // = 3 lands at record + 1058 + 132 = record + 1190.
    if (k >= kHighScoreCount) return kPreferencesRefused;
    uint32_t record = 0;
    if (preferences_record_address(state, &record) != 0) return kPreferencesUnreachable;
    *address = record + kHighScoresOffset + kHighScoreRecordSize * k;
    return kPreferencesOk;
}

}  // namespace

int preferences_record_address(const GuestState* state, uint32_t* address) {
    uint32_t handle = 0;
    if (address == nullptr || game_read(state, game_globals::preferencesHandle, &handle) != 0)
        return kPreferencesUnreachable;
    return game_handle_block(state, handle, kPreferencesRecordSize, address) == 0 ? kPreferencesOk
                                                                                  : kPreferencesUnreachable;
}

int preferences_copy_out(const GuestState* state, PreferencesRecord* record) {
    uint32_t address = 0;
    if (record == nullptr || preferences_record_address(state, &address) != 0) return kPreferencesUnreachable;
    // guest_range is not checked here because preferences_record_address already bounded all 1,568
    // bytes at this address.
    std::memcpy(record->bytes.data(), guest_range(state, address, kPreferencesRecordSize),
                kPreferencesRecordSize);
    return kPreferencesOk;
}

int preferences_write_back(GuestState* state, const PreferencesRecord& record) {
    uint32_t address = 0;
    if (preferences_record_address(state, &address) != 0) return kPreferencesUnreachable;
    std::memcpy(guest_range(state, address, kPreferencesRecordSize), record.bytes.data(),
                kPreferencesRecordSize);
    return kPreferencesOk;
}

int game_read_high_score(const GuestState* state, uint32_t k, HighScoreRecord* out) {
    uint32_t at = 0;
    if (out == nullptr) return kPreferencesRefused;
    // A refused or unreachable status from the lookup is passed through unchanged.
    if (const int status = high_score_address(state, k, &at); status != kPreferencesOk) return status;
    HighScoreRecord score;
    uint32_t levels = 0;
    uint32_t mode = 0;
    // The whole record lies in guest memory, so only a misaligned halfword can refuse.
    if (game_read_c_string(state, at, kHighScoreNameSize, &score.name) != 0 ||
        ppc_load32_unaligned(state, at + 32, &score.score) != 0 ||
        ppc_load16_signed(state, at + 36, &levels) != 0 ||
        ppc_load32_unaligned(state, at + 38, &score.date) != 0 ||
        ppc_load16_signed(state, at + 42, &mode) != 0)
        return kPreferencesUnreachable;
    // The halfwords were loaded sign-extended into 32-bit words; narrowing them keeps negative
    // levels and modes.
    score.levels = static_cast<int16_t>(levels);
    score.mode = static_cast<int16_t>(mode);
    *out = std::move(score);
    return kPreferencesOk;
}

int game_write_high_score_name_and_score(GuestState* state, uint32_t k, std::string_view name,
                                         uint32_t score) {
    // Checked before any write: 31 bytes leaves room for a terminating zero in the 32-byte name
    // field.
    if (name.size() > kHighScoreNameSize - 1) return kPreferencesRefused;
    uint32_t at = 0;
    if (const int status = high_score_address(state, k, &at); status != kPreferencesOk) return status;
    // The score is stored before the name, so a failed store leaves the name unchanged as well.
    if (ppc_store32_unaligned(state, at + 32, score) != 0) return kPreferencesUnreachable;
    uint8_t* field = guest_range(state, at, kHighScoreNameSize);
    std::memset(field, 0, kHighScoreNameSize);
    std::memcpy(field, name.data(), name.size());
    return kPreferencesOk;
}

int game_set_frame_period(GuestState* state, int16_t gameSpeed) {
    uint32_t period = 0;
    if (host_frame_period(gameSpeed, &period) != 0) return kPreferencesRefused;
    return game_write(state, game_globals::framePeriod, period) == 0 ? kPreferencesOk
                                                                     : kPreferencesUnreachable;
}
