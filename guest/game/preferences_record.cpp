/*
 * Defines the byte layout of the preferences record and reads or writes single fields of a host
 * copy in big-endian order. The field table is checked at compile time to tile the record. The
 * change tests compare byte ranges of a before copy and an after copy. The speed helpers give the
 * game's load-time rule and the host's stricter rule after its panel.
 */
#include "guest/game/preferences_record.h"

#include <algorithm>
#include <cstring>

#include "guest/core/big_endian.h"

namespace {

namespace f = preferences_fields;

constexpr std::array<PreferencesField, 25> kFields = {{
    {"leftKey", 0, 2, true},
    {"rightKey", 2, 2, true},
    {"downKey", 4, 2, true},
    {"upKey", 6, 2, true},
    {"pauseKey", 8, 2, true},
    {"gameVolume", 10, 2, true},
    {"playEventHandling", 12, 2, false},
    {"directCopy", 14, 2, false},
    {"gameSpeed", 16, 2, true},
    {"musicMode", 18, 2, true},
    {"playMode", 20, 2, false},
    {"soundEffects", 22, 2, true},
    {"quietMusicInPlay", 24, 2, false},
    {"musicInPlay", 26, 2, false},
    {"musicContinuation", 28, 2, false},
    {"musicCapable", 30, 2, false},
    {"startLevel", 32, 2, false},
    {"startFile", 34, 256, false},
    {"songMenu", 290, 256, true},
    {"songGame", 546, 256, true},
    {"songHallOfFame", 802, 256, true},
    {"highScores", 1058, 440, false},
    {"reserved", 1498, 66, false},
    {"depthAlertShown", 1564, 2, false},
    {"sizeAlertShown", 1566, 2, false},
}};

// The table covers every byte of the record once, in offset order.
constexpr bool fields_tile_record() {
    // Walks the fields and sums their sizes. Each offset must equal the running total, so a gap or
    // an overlap fails, and the final total must be 1,568.
    uint32_t next = 0;
    for (const PreferencesField& field : kFields) {
        if (field.offset != next) return false;
        next += field.size;
    }
    return next == kPreferencesRecordSize;
}
static_assert(fields_tile_record(), "the field table covers the 1,568-byte record without gaps or overlaps");

bool ranges_equal(const PreferencesRecord& a, const PreferencesRecord& b, uint32_t offset, uint32_t size) {
    return std::memcmp(a.bytes.data() + offset, b.bytes.data() + offset, size) == 0;
}

}  // namespace

std::span<const PreferencesField> preferences_field_table() {
    return kFields;
}

int16_t preferences_get(const PreferencesRecord& record, PrefS16 field) {
    return read_be16_signed(record.bytes.data() + field.offset);
}

void preferences_set(PreferencesRecord* record, PrefS16 field, int16_t value) {
    write_be16(record->bytes.data() + field.offset, static_cast<uint16_t>(value));
}

std::string preferences_get(const PreferencesRecord& record, PrefPascal field) {
    const uint8_t* p = record.bytes.data() + field.offset;
    // p[0] is a single byte, so the length is at most 255 and the read stays inside the 256-byte
    // field.
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

int preferences_set(PreferencesRecord* record, PrefPascal field, std::string_view text) {
    // A 255-byte text fills the field exactly: one length byte plus 255 characters.
    if (text.size() > kPascalFieldSize - 1) return 2;
    uint8_t* p = record->bytes.data() + field.offset;
    p[0] = static_cast<uint8_t>(text.size());
    std::memcpy(p + 1, text.data(), text.size());
    return 0;
}

HighScoreRecord preferences_high_score(const PreferencesRecord& record, uint32_t k) {
    HighScoreRecord score;
    if (k >= kHighScoreCount) return score;
    const uint8_t* p = record.bytes.data() + kHighScoresOffset + kHighScoreRecordSize * k;
    const auto* name = reinterpret_cast<const char*>(p);
    // strnlen stops at 32, so a name with no zero byte is taken as all 32 bytes.
    score.name.assign(name, strnlen(name, kHighScoreNameSize));
    score.score = read_be32(p + 32);
    score.levels = read_be16_signed(p + 36);
    score.date = read_be32(p + 38);
    score.mode = read_be16_signed(p + 42);
    return score;
}

int preferences_set_high_score(PreferencesRecord* record, uint32_t k, const HighScoreRecord& score) {
    if (k >= kHighScoreCount) return 2;
    uint8_t* p = record->bytes.data() + kHighScoresOffset + kHighScoreRecordSize * k;
    std::memset(p, 0, kHighScoreNameSize);
    // The name area is zeroed first and at most 31 bytes are copied, so byte 31 is always zero; a
    // 40-byte name keeps only its first 31 bytes.
    std::memcpy(p, score.name.data(), std::min<size_t>(score.name.size(), kHighScoreNameSize - 1));
    write_be32(p + 32, score.score);
    write_be16(p + 36, static_cast<uint16_t>(score.levels));
    write_be32(p + 38, score.date);
    write_be16(p + 42, static_cast<uint16_t>(score.mode));
    return 0;
}

bool preferences_key_is_valid(int32_t code) {
    if (code >= 28 && code <= 31) return true;
    // Space (32) and DEL (127) are excluded. 'A' (65) passes, while 'a' (97) is refused by the
    // next line.
    if (code < 33 || code > 126) return false;
    return code < 'a' || code > 'z';
}

double preferences_output_volume(int16_t gameVolume) {
    // 32 gives 0.5 and 63 gives about 0.98; 64 or -1 fall through to 1.0.
    if (gameVolume >= 0 && gameVolume <= 63) return gameVolume / 64.0;
    return 1.0;
}

bool preferences_music_changed(const PreferencesRecord& before, const PreferencesRecord& after) {
    return !ranges_equal(before, after, f::musicMode.offset, 2) ||
           !ranges_equal(before, after, f::songMenu.offset,
                         f::songHallOfFame.offset + kPascalFieldSize - f::songMenu.offset);
}

bool preferences_changed_outside_panel(const PreferencesRecord& before, const PreferencesRecord& after) {
    for (const PreferencesField& field : preferences_field_table())
        if (!field.panelEdits && !ranges_equal(before, after, field.offset, field.size)) return true;
    return false;
}

FrameTiming game_frame_timing_at_load(int16_t gameSpeed) {
    // The game compares the sign-extended speed unsigned, so negative speeds are out of range.
    const auto speed = static_cast<uint32_t>(static_cast<int32_t>(gameSpeed));
    // Here -1 becomes 0xFFFFFFFF, fails both the range test and the zero test, and gets {60, 16};
    // 40 gives {40, 25}.
    if (speed >= 25 && speed <= 100) return {gameSpeed, 1000 / speed};
    if (speed == 0) return {30, 33};
    return {60, 16};
}

int host_frame_period(int16_t gameSpeed, uint32_t* framePeriod) {
    // Unlike the load rule, 0 and out-of-range speeds are refused rather than replaced; 30 gives
    // 33.
    if (gameSpeed < 25 || gameSpeed > 100 || framePeriod == nullptr) return 2;
    *framePeriod = 1000u / static_cast<uint32_t>(gameSpeed);
    return 0;
}
