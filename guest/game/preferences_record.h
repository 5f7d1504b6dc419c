// The game's 1,568-byte preferences record and its Hall Of Fame, as a host
// copy: typed reads and writes of single fields that touch no other byte, and
// the rules the host applies around the record (valid keys, volume, when the
// music must restart, the frame period).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr uint32_t kPreferencesRecordSize = 1568;
inline constexpr uint32_t kPascalFieldSize = 256;
inline constexpr uint32_t kHighScoreCount = 10;
inline constexpr uint32_t kHighScoresOffset = 1058;
inline constexpr uint32_t kHighScoreRecordSize = 44;
inline constexpr uint32_t kHighScoreNameSize = 32;

// The record's bytes, big-endian, exactly as they lie in guest memory.
struct PreferencesRecord {
    std::array<uint8_t, kPreferencesRecordSize> bytes{};
};

struct PrefS16 {
    uint16_t offset;
};
struct PrefPascal {
    uint16_t offset;  // a 256-byte field: length byte and up to 255 characters
};

namespace preferences_fields {
inline constexpr PrefS16 leftKey{0};
inline constexpr PrefS16 rightKey{2};
inline constexpr PrefS16 downKey{4};
inline constexpr PrefS16 upKey{6};
inline constexpr PrefS16 pauseKey{8};
inline constexpr PrefS16 gameVolume{10};
inline constexpr PrefS16 playEventHandling{12};
inline constexpr PrefS16 directCopy{14};
inline constexpr PrefS16 gameSpeed{16};
inline constexpr PrefS16 musicMode{18};
inline constexpr PrefS16 playMode{20};
inline constexpr PrefS16 soundEffects{22};
inline constexpr PrefS16 quietMusicInPlay{24};
inline constexpr PrefS16 musicInPlay{26};
inline constexpr PrefS16 musicContinuation{28};
inline constexpr PrefS16 musicCapable{30};
inline constexpr PrefS16 startLevel{32};
inline constexpr PrefPascal startFile{34};
inline constexpr PrefPascal songMenu{290};
inline constexpr PrefPascal songGame{546};
inline constexpr PrefPascal songHallOfFame{802};
inline constexpr PrefS16 depthAlertShown{1564};
inline constexpr PrefS16 sizeAlertShown{1566};
}  // namespace preferences_fields

// Every field of the record in offset order, with whether the host's
// preferences panel edits it. The reserved bytes and the Hall Of Fame are
// listed too, so the table covers all 1,568 bytes.
struct PreferencesField {
    const char* name;
    uint16_t offset;
    uint16_t size;
    bool panelEdits;
};
std::span<const PreferencesField> preferences_field_table();

int16_t preferences_get(const PreferencesRecord& record, PrefS16 field);
void preferences_set(PreferencesRecord* record, PrefS16 field, int16_t value);
// The string's length byte is clipped to 255, which the field always holds.
std::string preferences_get(const PreferencesRecord& record, PrefPascal field);
// Writes the length byte and the characters; the field's later bytes keep
// what they held. 2 (nothing written) for a text longer than 255 bytes.
int preferences_set(PreferencesRecord* record, PrefPascal field, std::string_view text);

struct HighScoreRecord {
    std::string name;    // at most 31 bytes, Mac Roman
    uint32_t score = 0;  // compared as signed by the game
    int16_t levels = 0;  // levels completed
    uint32_t date = 0;   // seconds since 1904
    int16_t mode = 0;    // playMode: 1 linear
};

// Record k (0 best to 9); an index above 9 reads as an empty record.
HighScoreRecord preferences_high_score(const PreferencesRecord& record, uint32_t k);
// Writes record k's 44 bytes (the name clipped to 31 bytes and zero-padded).
// 2 for an index above 9.
int preferences_set_high_score(PreferencesRecord* record, uint32_t k, const HighScoreRecord& score);

// ---- Rules around the record ----

// A key binding: an arrow-key character (28 to 31) or a printable character
// from 33 to 126 with letters as capitals.
bool preferences_key_is_valid(int32_t code);

// The host's audio output volume from gameVolume: value / 64 for 0 to 63,
// full volume (1) for anything else.
double preferences_output_volume(int16_t gameVolume);

// The music restarts after the panel when musicMode (bytes 18, 19) or any of
// the three song names (bytes 290 to 1057) changed.
bool preferences_music_changed(const PreferencesRecord& before, const PreferencesRecord& after);

// True when `after` differs from `before` outside the fields the panel edits.
bool preferences_changed_outside_panel(const PreferencesRecord& before, const PreferencesRecord& after);

// The game's rule when it loads the record: a speed of 25 to 100 gives
// 1000 / speed; 0 is replaced by 30 (period 33); any other value by 60 (16).
struct FrameTiming {
    int16_t gameSpeed;
    uint32_t framePeriod;
};
FrameTiming game_frame_timing_at_load(int16_t gameSpeed);

// The host's rule after its panel: 1000 / speed for 25 to 100, answering 0;
// any other speed answers 2 and leaves *framePeriod unchanged.
int host_frame_period(int16_t gameSpeed, uint32_t* framePeriod);
