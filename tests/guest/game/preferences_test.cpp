// The preferences record: field edits that touch only their own bytes, the
// Hall Of Fame, the guest copy through preferencesHandle and the host rules.
#include <gtest/gtest.h>

#include "guest/game/game_globals.h"
#include "guest/game/preferences_guest.h"
#include "guest/game/preferences_record.h"
#include "tests/guest/game/synthetic_game.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

namespace f = preferences_fields;

PreferencesRecord patterned_record() {
    PreferencesRecord record;
    // Adjacent bytes differ by 7 mod 256, which is never zero, so any rewritten field shows up as
    // changed bytes.
    for (uint32_t i = 0; i < kPreferencesRecordSize; ++i) record.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return record;
}

// Offsets at which two records differ.
std::vector<uint32_t> changed_offsets(const PreferencesRecord& a, const PreferencesRecord& b) {
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < kPreferencesRecordSize; ++i)
        if (a.bytes[i] != b.bytes[i]) offsets.push_back(i);
    return offsets;
}

const PreferencesField& field_named(const char* name) {
    for (const PreferencesField& field : preferences_field_table())
        if (std::string(field.name) == name) return field;
    // When no field matches, the failure is recorded and entry 0 is returned, so the caller still
    // gets a valid reference.
    ADD_FAILURE() << "no field " << name;
    return preferences_field_table()[0];
}

TEST(PreferencesRecordLayout, TypedFieldsMatchTheTableAndThePanelSet) {
    const std::pair<const char*, PrefS16> s16_fields[] = {
        {"leftKey", f::leftKey},
        {"rightKey", f::rightKey},
        {"downKey", f::downKey},
        {"upKey", f::upKey},
        {"pauseKey", f::pauseKey},
        {"gameVolume", f::gameVolume},
        {"playEventHandling", f::playEventHandling},
        {"directCopy", f::directCopy},
        {"gameSpeed", f::gameSpeed},
        {"musicMode", f::musicMode},
        {"playMode", f::playMode},
        {"soundEffects", f::soundEffects},
        {"quietMusicInPlay", f::quietMusicInPlay},
        {"musicInPlay", f::musicInPlay},
        {"musicContinuation", f::musicContinuation},
        {"musicCapable", f::musicCapable},
        {"startLevel", f::startLevel},
        {"depthAlertShown", f::depthAlertShown},
        {"sizeAlertShown", f::sizeAlertShown},
    };
    for (const auto& [name, field] : s16_fields) {
        EXPECT_EQ(field_named(name).offset, field.offset) << name;
        EXPECT_EQ(field_named(name).size, 2u) << name;
    }
    const std::pair<const char*, PrefPascal> strings[] = {{"startFile", f::startFile},
                                                          {"songMenu", f::songMenu},
                                                          {"songGame", f::songGame},
                                                          {"songHallOfFame", f::songHallOfFame}};
    for (const auto& [name, field] : strings) {
        EXPECT_EQ(field_named(name).offset, field.offset) << name;
        EXPECT_EQ(field_named(name).size, kPascalFieldSize) << name;
    }
    std::vector<uint32_t> panel;
    for (const PreferencesField& field : preferences_field_table())
        if (field.panelEdits) panel.push_back(field.offset);
    // The panel edits the six keys and volume at 0–10, the fields at 16, 18 and 22, and three
    // strings 256 bytes apart at 290, 546 and 802.
    EXPECT_EQ(panel, (std::vector<uint32_t>{0, 2, 4, 6, 8, 10, 16, 18, 22, 290, 546, 802}));
    EXPECT_EQ(field_named("highScores").offset, kHighScoresOffset);
    EXPECT_EQ(field_named("highScores").size, kHighScoreCount * kHighScoreRecordSize);
}

TEST(PreferencesRecordEdits, EachHostEditChangesExactlyItsOwnBytes) {
    for (const PreferencesField& field : preferences_field_table()) {
        if (!field.panelEdits) continue;
        SCOPED_TRACE(field.name);
        const PreferencesRecord before = patterned_record();
        PreferencesRecord after = before;
        if (field.size == 2) {
            const PrefS16 typed{field.offset};
            // XOR with 0x5A5A always changes the value, so each panel field is written with
            // something new.
            preferences_set(&after, typed, static_cast<int16_t>(preferences_get(before, typed) ^ 0x5A5A));
        } else {
            ASSERT_EQ(preferences_set(&after, PrefPascal{field.offset}, "Another Song"), 0);
            EXPECT_EQ(preferences_get(after, PrefPascal{field.offset}), "Another Song");
        }
        const std::vector<uint32_t> changed = changed_offsets(before, after);
        ASSERT_FALSE(changed.empty());
        for (uint32_t offset : changed)
            EXPECT_TRUE(offset >= field.offset && offset < field.offset + field.size) << "byte " << offset;
        EXPECT_FALSE(preferences_changed_outside_panel(before, after));

        // Writing back the value already held changes nothing.
        PreferencesRecord again = after;
        if (field.size == 2)
            preferences_set(&again, PrefS16{field.offset}, preferences_get(after, PrefS16{field.offset}));
        else
            preferences_set(&again, PrefPascal{field.offset},
                            preferences_get(after, PrefPascal{field.offset}));
        EXPECT_TRUE(changed_offsets(after, again).empty());
    }
}

TEST(PreferencesRecordEdits, ChangesOutsideThePanelFieldsAreDetected) {
    // Each sample byte lies outside every panel field. The samples include gaps between fields,
    // the byte just before 290, the byte just past the last song field at 1058, and bytes inside
    // and after the high scores. Any one of them flipped must be reported.
    for (uint32_t offset : {12u, 14u, 20u, 24u, 34u, 289u, 1058u, 1090u, 1497u, 1498u, 1567u}) {
        const PreferencesRecord before = patterned_record();
        PreferencesRecord after = before;
        after.bytes[offset] ^= 0xFF;
        EXPECT_TRUE(preferences_changed_outside_panel(before, after)) << "byte " << offset;
    }
}

TEST(PreferencesRecordEdits, PascalStringLongerThan255IsRefused) {
    PreferencesRecord record = patterned_record();
    const PreferencesRecord before = record;
    // 256 characters cannot be counted by a one-byte length, so the call returns 2 and the record
    // stays byte-for-byte the same. 255 characters fit.
    EXPECT_EQ(preferences_set(&record, f::songGame, std::string(256, 'x')), 2);
    EXPECT_TRUE(changed_offsets(before, record).empty());
    EXPECT_EQ(preferences_set(&record, f::songGame, std::string(255, 'x')), 0);
    EXPECT_EQ(preferences_get(record, f::songGame), std::string(255, 'x'));
}

TEST(PreferencesHighScores, RoundTripAndNameClipping) {
    PreferencesRecord record = patterned_record();
    const HighScoreRecord written{std::string(40, 'N'), 0x89ABCDEFu, -3, 0xB0000001u, 2};
    ASSERT_EQ(preferences_set_high_score(&record, 9, written), 0);
    const HighScoreRecord read = preferences_high_score(record, 9);
    // The 40-character name is cut to 31 characters, which is the most a 32-byte name field holds
    // with its terminator.
    EXPECT_EQ(read.name, std::string(31, 'N'));
    EXPECT_EQ(read.score, 0x89ABCDEFu);
    EXPECT_EQ(read.levels, -3);
    EXPECT_EQ(read.date, 0xB0000001u);
    EXPECT_EQ(read.mode, 2);
    // Record 9 is the record's last 44 bytes before the reserved ones; its score at 1090 + 44 * 9.
    EXPECT_EQ(record.bytes[1090 + 44 * 9], 0x89);
    // Index 10 is refused with 2, and reading index 10 yields an empty name.
    EXPECT_EQ(preferences_set_high_score(&record, 10, written), 2);
    EXPECT_TRUE(preferences_high_score(record, 10).name.empty());
}

class PreferencesGuestTest : public ::testing::Test {
  protected:
    static constexpr uint32_t kHandle = 0x10030008u;
    static constexpr uint32_t kRecord = 0x10030100u;

    void SetUp() override {
        // The lookup chain is preferencesHandle → handle → record. The patterned record is copied
        // into guest memory at the end of that chain.
        memory_.write32(game_globals::preferencesHandle.address, kHandle);
        memory_.write32(kHandle, kRecord);
        const PreferencesRecord record = patterned_record();
        memory_.write_bytes(kRecord, std::vector<uint8_t>(record.bytes.begin(), record.bytes.end()));
    }

    // Raw record bytes are taken straight from the fixture's backing memory, not through any
    // reader under test.
    std::vector<uint8_t> guest_record() const {
        const auto begin = memory_.memory().begin() + (kRecord - kGuestBase);
        return std::vector<uint8_t>(begin, begin + kPreferencesRecordSize);
    }

    GuestMemoryFixture memory_;
};

TEST_F(PreferencesGuestTest, CopyOutEditAndWriteBackExactlyTheRecord) {
    PreferencesRecord record;
    ASSERT_EQ(preferences_copy_out(&memory_.state(), &record), kPreferencesOk);
    EXPECT_EQ(record.bytes, patterned_record().bytes);
    preferences_set(&record, f::gameSpeed, 40);
    // The sentinels placed just before and just after the record show that write-back touches
    // exactly kPreferencesRecordSize bytes.
    memory_.write8(kRecord - 1, 0xEE);
    memory_.write8(kRecord + kPreferencesRecordSize, 0xEE);
    ASSERT_EQ(preferences_write_back(&memory_.state(), record), kPreferencesOk);
    EXPECT_EQ(memory_.read16(kRecord + 16), 40u);
    EXPECT_EQ(memory_.read8(kRecord - 1), 0xEEu);
    EXPECT_EQ(memory_.read8(kRecord + kPreferencesRecordSize), 0xEEu);
}

TEST_F(PreferencesGuestTest, RecordThatDoesNotFitOrCannotBeReachedIsRefused) {
    PreferencesRecord record;
    // A record starting one byte too late cannot fit, so both copy-out and write-back refuse it. A
    // zero master pointer and an unusable handle address are refused as well.
    memory_.write32(kHandle, kGuestBase + kGuestSize - kPreferencesRecordSize + 1);
    EXPECT_EQ(preferences_copy_out(&memory_.state(), &record), kPreferencesUnreachable);
    EXPECT_EQ(preferences_write_back(&memory_.state(), record), kPreferencesUnreachable);
    memory_.write32(kHandle, 0);
    EXPECT_EQ(preferences_copy_out(&memory_.state(), &record), kPreferencesUnreachable);
    memory_.write32(game_globals::preferencesHandle.address, 0x0F000000u);
    EXPECT_EQ(preferences_copy_out(&memory_.state(), &record), kPreferencesUnreachable);
}

TEST_F(PreferencesGuestTest, HighScoresInGuestMemoryUseTheUnalignedWords) {
    PreferencesRecord record = patterned_record();
    for (uint32_t k = 0; k < kHighScoreCount; ++k)
        preferences_set_high_score(
            &record, k, HighScoreRecord{"Player " + std::to_string(k), (10 - k) * 1000u, 1, 0xB1234567u, 1});
    memory_.write_bytes(kRecord, std::vector<uint8_t>(record.bytes.begin(), record.bytes.end()));
    for (uint32_t k = 0; k < kHighScoreCount; ++k) {
        HighScoreRecord read;
        ASSERT_EQ(game_read_high_score(&memory_.state(), k, &read), kPreferencesOk) << k;
        // kRecord is a multiple of 4, so each score word lands at 2 mod 4. The reader must
        // therefore handle unaligned words.
        EXPECT_EQ((kRecord + kHighScoresOffset + 44 * k + 32) % 4, 2u) << "the score word is at 2 mod 4";
        EXPECT_EQ(read.name, "Player " + std::to_string(k));
        EXPECT_EQ(read.score, (10 - k) * 1000u);
        EXPECT_EQ(read.levels, 1);
        EXPECT_EQ(read.date, 0xB1234567u);
        EXPECT_EQ(read.mode, 1);
    }
    HighScoreRecord read;
    EXPECT_EQ(game_read_high_score(&memory_.state(), 10, &read), kPreferencesRefused);
}

TEST_F(PreferencesGuestTest, WritingTheFirstNameAndScoreTouchesOnlyThem) {
    const std::vector<uint8_t> before = guest_record();
    ASSERT_EQ(game_write_high_score_name_and_score(&memory_.state(), 0, "Tester", 0x00ABCDEFu),
              kPreferencesOk);
    const std::vector<uint8_t> after = guest_record();
    for (uint32_t i = 0; i < kPreferencesRecordSize; ++i) {
        // The bytes the call may change are the first high score's 32-byte name followed by its
        // 4-byte score.
        const bool own = i >= kHighScoresOffset && i < kHighScoresOffset + 36;
        if (!own) {
            EXPECT_EQ(before[i], after[i]) << "byte " << i;
        }
    }
    HighScoreRecord read;
    ASSERT_EQ(game_read_high_score(&memory_.state(), 0, &read), kPreferencesOk);
    EXPECT_EQ(read.name, "Tester");
    EXPECT_EQ(read.score, 0x00ABCDEFu);
    EXPECT_EQ(after[kHighScoresOffset + 31], 0) << "the name is zero-padded to 32 bytes";
    // A 32-character name leaves no room for the terminator, so it is refused and guest memory
    // stays unchanged.
    EXPECT_EQ(game_write_high_score_name_and_score(&memory_.state(), 0, std::string(32, 'x'), 1),
              kPreferencesRefused);
    EXPECT_EQ(guest_record(), after);
}

TEST(PreferencesRules, KeyValidity) {
    // Sampled results: 28–31, 33 and 'A'–'Z' are valid, as are '{' and 126. Lowercase 'a' and 'z',
    // 27, space (32), 127, negative codes and codes above 127 are not.
    const std::pair<int32_t, bool> cases[] = {
        {27, false},  {28, true},   {31, true},  {32, false}, {33, true},   {'A', true}, {'Z', true},
        {'a', false}, {'z', false}, {'{', true}, {126, true}, {127, false}, {-1, false}, {0x141, false}};
    for (const auto& [code, valid] : cases) EXPECT_EQ(preferences_key_is_valid(code), valid) << code;
}

TEST(PreferencesRules, OutputVolumeFromGameVolume) {
    // Volumes 0–63 map to volume/64. 64, anything above 64 and negative values all give full
    // volume 1.0.
    const std::pair<int16_t, double> cases[] = {{0, 0.0},  {21, 21.0 / 64}, {63, 63.0 / 64},
                                                {64, 1.0}, {200, 1.0},      {-1, 1.0}};
    for (const auto& [volume, expected] : cases)
        EXPECT_DOUBLE_EQ(preferences_output_volume(volume), expected) << volume;
}

TEST(PreferencesRules, MusicRestartsOnlyForModeAndSongNames) {
    // Flipping byte 18 or 19, or any byte from 290 to 1057 (the song names), restarts the music.
    // Neighbouring bytes 16, 20, 289, 1058 and 0 do not.
    const std::pair<uint32_t, bool> cases[] = {{18, true},   {19, true},    {290, true},
                                               {1057, true}, {16, false},   {20, false},
                                               {289, false}, {1058, false}, {0, false}};
    for (const auto& [offset, restarts] : cases) {
        const PreferencesRecord before = patterned_record();
        PreferencesRecord after = before;
        after.bytes[offset] ^= 1;
        EXPECT_EQ(preferences_music_changed(before, after), restarts) << "byte " << offset;
    }
}

TEST(PreferencesRules, FramePeriodAtLoadAndAfterThePanel) {
    struct Case {
        int16_t speed;
        int16_t loaded_speed;
        uint32_t loaded_period;
        bool host_accepts;
        uint32_t host_period;
    };
    // At load, speeds 25–100 are kept and the period is 1000/speed truncated: 30 gives 33 and 40
    // gives 25. Speed 0 loads as 30. Other out-of-range speeds load as 60 with a period of 16. The
    // host accepts only 25–100; anything else returns 2 and leaves the period untouched.
    const Case cases[] = {
        {0, 30, 33, false, 0},   {24, 60, 16, false, 0}, {25, 25, 40, true, 40},
        {30, 30, 33, true, 33},  {40, 40, 25, true, 25}, {100, 100, 10, true, 10},
        {101, 60, 16, false, 0}, {-1, 60, 16, false, 0}, {-32768, 60, 16, false, 0},
    };
    for (const Case& c : cases) {
        const FrameTiming timing = game_frame_timing_at_load(c.speed);
        EXPECT_EQ(timing.gameSpeed, c.loaded_speed) << c.speed;
        EXPECT_EQ(timing.framePeriod, c.loaded_period) << c.speed;
        uint32_t period = 0xDEADu;
        EXPECT_EQ(host_frame_period(c.speed, &period), c.host_accepts ? 0 : 2) << c.speed;
        EXPECT_EQ(period, c.host_accepts ? c.host_period : 0xDEADu) << c.speed;
    }
    GuestMemoryFixture memory;
    memory.write32(game_globals::framePeriod.address, 33);
    // 101 is refused and the old 33 stays. 50 is accepted and stores 1000/50 = 20.
    EXPECT_EQ(game_set_frame_period(&memory.state(), 101), kPreferencesRefused);
    EXPECT_EQ(memory.read32(game_globals::framePeriod.address), 33u) << "framePeriod keeps its old value";
    EXPECT_EQ(game_set_frame_period(&memory.state(), 50), kPreferencesOk);
    EXPECT_EQ(memory.read32(game_globals::framePeriod.address), 20u);
}

}  // namespace
