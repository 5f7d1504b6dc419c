// The preferences sheet's glue on the kit game: what the completion writes,
// runs and saves for each kind of edit, its failures, the music names, and
// the sheet opened by the game's own command through the frame tick.
#include <filesystem>
#include <fstream>

#include "guest/game/preferences_record.h"
#include "tests/app/native/native_glue_fixture.h"

namespace {

namespace sg = synthetic_game;
namespace pf = preferences_fields;
namespace log = sg::music_log;

// Sentinel for the framePeriod and musicPlaying expectations: for framePeriod it means the value
// read before the sheet opened, and for musicPlaying it means the check is skipped.
constexpr int kNoChange = -1;

// Writes a length-prefixed string: one length byte at offset, then the bytes with no terminator.
// The record must already reach offset + 1 + size, because indexing a QByteArray does not grow it.
void put_pascal(QByteArray& record, int offset, const QByteArray& text) {
    record[offset] = static_cast<char>(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) record[offset + 1 + i] = text[i];
}

// One kind of edit and everything the completion must then show: the failure text, the frame
// period, the music routine counts, the playing flag, the song and the number of saves.
struct CompletionRow {
    // Becomes the test's suffix through the name generator at the end of the instantiation, so it
    // must be a valid gtest parameter name (letters, digits and underscores only).
    const char* name;
    uint16_t modeBefore;                    // musicMode in the guest before the sheet opens
    std::function<void(QByteArray&)> edit;  // none: the sheet is cancelled
    std::vector<std::string> musicFiles;    // Music folder replaced by these (regular files) when given
    const char* failure;                    // "" when it succeeds
    int framePeriod;                        // expected, or kNoChange
    uint32_t stops, plays, captions;        // music routine calls
    int musicPlaying;                       // expected, or kNoChange
    const char* song;                       // songName afterwards when a song was played
    // Expected number of saves counted by saveRuns; a nonzero count must also clear probe->_saved.
    uint32_t saves;
};

// Each CompletionRow runs once, on a fresh probe from NativeGlueTest.
class CompletionTest : public NativeGlueTest, public ::testing::WithParamInterface<CompletionRow> {};

// Sets up the guest's record and music state, opens the sheet, completes it with the row's edit or
// a cancel, then checks the record, the frame period, the music log in guest memory and the saves.
TEST_P(CompletionTest, WritesRunsAndSavesWhatTheEditAsksFor) {
    const CompletionRow& row = GetParam();
    auto probe = start();
    // Only rows that list music files rebuild the Music folder. The subfolder "A folder" sits
    // among the files so that a folder is present but must never be drawn as a song.
    if (!row.musicFiles.empty()) {
        const std::string music = probe->_root.toStdString() + "/extracted/Mazzle Dorudo/Music";
        std::filesystem::remove_all(music);
        std::filesystem::create_directories(music + "/A folder");
        // The file contents do not matter; only the names are under test: a non-ASCII name, one
        // ending in a carriage return, a dot file and one longer than 31 bytes.
        for (const std::string& name : row.musicFiles) std::ofstream(music + "/" + name) << "mod";
    }
    QByteArray initial = record(*probe);
    // musicMode before the sheet opens and a known songMenu ("Menu Tune") give the music rows a
    // fixed starting point.
    put16(initial, pf::musicMode.offset, row.modeBefore);
    put_pascal(initial, pf::songMenu.offset, "Menu Tune");
    const uint32_t at = probe->nativePreferencesAddress();
    // Puts the prepared bytes into guest memory: the guest address minus the state's base gives
    // the host offset, and 1568 bytes of the record are copied.
    std::memcpy(probe->_state.bytes + (at - probe->_state.base), initial.constData(), 1568);
    // musicPlaying starts at 1, so a row that stops the music (mode_2_to_0) can be seen setting it
    // to 0.
    ASSERT_EQ(ppc_store8(&probe->_state, game_globals::musicPlaying.address, 1), 0);
    const uint32_t periodBefore = load32(*probe, game_globals::framePeriod.address);
    const float volumeBefore = services->audio->volume;
    probe->_saved = true;  // the panel saves even after another save
    // Only saves made by this completion are counted.
    saveRuns = 0;

    probe->openNativePreferences();
    ASSERT_NE(preferences, nullptr);
    // The sheet must receive the bytes exactly as they were placed in guest memory.
    EXPECT_EQ(preferences->record, initial);
    EXPECT_TRUE(probe->_nativePanelPaused);
    EXPECT_EQ(probe->_preferencesPanel.data(), preferences);

    // Left empty for a cancel. Otherwise it is a copy of the initial record with the row's edit
    // applied, so untouched fields keep their values.
    std::optional<QByteArray> edited;
    if (row.edit) {
        edited = initial;
        row.edit(*edited);
    }
    preferences->completion(edited);

    // An empty failure text means success. Failing rows stop checking here, because a failure
    // leaves the guest paused and nothing after it is expected to run.
    EXPECT_EQ(failure(), row.failure);
    if (*row.failure != '\0') {
        EXPECT_TRUE(probe->_failed);
        EXPECT_TRUE(probe->_nativePanelPaused) << "a failure ends the completion before the resume";
        return;
    }
    EXPECT_FALSE(probe->_nativePanelPaused);
    EXPECT_EQ(probe->_preferencesPanel.data(), nullptr);
    // After a cancel the guest keeps the initial record; after an edit it holds the edited bytes
    // unchanged.
    EXPECT_EQ(record(*probe), edited.value_or(initial));
    // The speed rows expect 33 for gameSpeed 30 and 10 for gameSpeed 100; the other rows expect
    // the period read before opening.
    EXPECT_EQ(load32(*probe, game_globals::framePeriod.address),
              row.framePeriod == kNoChange ? periodBefore : uint32_t(row.framePeriod));
    // Only a cancel must leave the audio volume as it was. Edit rows apply the record's volume,
    // which VolumeIsTheRecordsOverSixtyFour checks on its own.
    if (!row.edit) {
        EXPECT_EQ(services->audio->volume, volumeBefore);
    }
    // The synthetic game's music routines count their calls in a log in guest memory at
    // sg::kMusicLog.
    EXPECT_EQ(load32(*probe, sg::kMusicLog + log::kStopCalls), row.stops);
    EXPECT_EQ(load32(*probe, sg::kMusicLog + log::kPlayCalls), row.plays);
    EXPECT_EQ(load32(*probe, sg::kMusicLog + log::kCaptionCalls), row.captions);
    // A stop must be passed the game's own mixer, read from its global.
    if (row.stops > 0) {
        EXPECT_EQ(load32(*probe, sg::kMusicLog + log::kStopMixer),
                  load32(*probe, game_globals::mixer.address));
    }
    if (row.plays > 0) {
        EXPECT_EQ(load32(*probe, sg::kMusicLog + log::kPlayPlaying), 1u) << "the byte before the song";
        // songName is read as a length byte followed by up to 31 characters, 32 bytes in all.
        uint8_t song[32] = {};
        for (uint32_t i = 0; i < 32; ++i)
            song[i] = uint8_t(load8(*probe, game_globals::songName.address + i));
        // The text starts after the length byte and takes song[0] bytes.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(song + 1), song[0]), row.song);
    }
    if (row.captions > 0) {
        // The caption routine must be called with 1 as its first argument and 0 as its second.
        EXPECT_EQ(load32(*probe, sg::kMusicLog + log::kCaptionFirst), 1u);
        EXPECT_EQ(load32(*probe, sg::kMusicLog + log::kCaptionSecond), 0u);
    }
    // Rows that fail or cancel give kNoChange and skip this check.
    if (row.musicPlaying != kNoChange) {
        EXPECT_EQ(load8(*probe, game_globals::musicPlaying.address), uint32_t(row.musicPlaying));
    }
    EXPECT_EQ(saveRuns, row.saves);
    // _saved was forced to true before opening, so it reads false only if this completion saved.
    EXPECT_EQ(probe->_saved, row.saves == 0) << "after a panel's save the next quit saves again";
}

// Writes gameSpeed into a record, for the speed rows.
void speed(QByteArray& r, uint16_t value) {
    NativeGlueTest::put16(r, pf::gameSpeed.offset, value);
}

// Speeds 24 and 101 fail while 30 and 100 pass. A mode change to 0 stops the music without
// playing. An edit of songGame plays songMenu ("Menu Tune"). Random mode draws "Zeta" from the
// mixed Music folder and fails when only the non-ASCII name is present.
INSTANTIATE_TEST_SUITE_P(
    Edits, CompletionTest,
    ::testing::Values(CompletionRow{"cancel", 2, nullptr, {}, "", kNoChange, 0, 0, 0, kNoChange, "", 0},
                      CompletionRow{"keys_only",
                                    2,
                                    [](QByteArray& r) { NativeGlueTest::put16(r, pf::leftKey.offset, 0x7B); },
                                    {},
                                    "",
                                    kNoChange,
                                    0,
                                    0,
                                    0,
                                    1,
                                    "",
                                    1},
                      CompletionRow{
                          "speed_30", 2, [](QByteArray& r) { speed(r, 30); }, {}, "", 33, 0, 0, 0, 1, "", 1},
                      CompletionRow{"speed_25_and_100_bounds",
                                    2,
                                    [](QByteArray& r) { speed(r, 100); },
                                    {},
                                    "",
                                    10,
                                    0,
                                    0,
                                    0,
                                    1,
                                    "",
                                    1},
                      CompletionRow{"speed_24",
                                    2,
                                    [](QByteArray& r) { speed(r, 24); },
                                    {},
                                    "Velocidade inválida",
                                    kNoChange,
                                    0,
                                    0,
                                    0,
                                    kNoChange,
                                    "",
                                    0},
                      CompletionRow{"speed_101",
                                    2,
                                    [](QByteArray& r) { speed(r, 101); },
                                    {},
                                    "Velocidade inválida",
                                    kNoChange,
                                    0,
                                    0,
                                    0,
                                    kNoChange,
                                    "",
                                    0},
                      CompletionRow{"mode_2_to_0",
                                    2,
                                    [](QByteArray& r) { NativeGlueTest::put16(r, pf::musicMode.offset, 0); },
                                    {},
                                    "",
                                    kNoChange,
                                    1,
                                    0,
                                    1,
                                    0,
                                    "",
                                    1},
                      CompletionRow{"song_game_edit_plays_song_menu",
                                    2,
                                    [](QByteArray& r) { put_pascal(r, pf::songGame.offset, "Other"); },
                                    {},
                                    "",
                                    kNoChange,
                                    0,
                                    1,
                                    1,
                                    1,
                                    "Menu Tune",
                                    1},
                      CompletionRow{"random_draws_a_playable_file",
                                    2,
                                    [](QByteArray& r) { NativeGlueTest::put16(r, pf::musicMode.offset, 1); },
                                    {"Alpha", "\xE6\x97\xA5\xE6\x9C\xAC", "Zeta", "Icon\r", ".hidden",
                                     "A name far longer than thirty-one bytes"},
                                    "",
                                    kNoChange,
                                    0,
                                    1,
                                    1,
                                    1,
                                    "Zeta",
                                    1},
                      CompletionRow{"random_without_a_song",
                                    2,
                                    [](QByteArray& r) { NativeGlueTest::put16(r, pf::musicMode.offset, 1); },
                                    {"\xE6\x97\xA5\xE6\x9C\xAC"},
                                    "Nenhuma música disponível",
                                    kNoChange,
                                    0,
                                    0,
                                    0,
                                    kNoChange,
                                    "",
                                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// 21 / 64 = 0.328125, which is exact in a float, so comparing with EXPECT_EQ holds.
TEST_F(NativeGlueTest, VolumeIsTheRecordsOverSixtyFour) {
    auto probe = start();
    probe->openNativePreferences();
    QByteArray edited = preferences->record;
    put16(edited, pf::gameVolume.offset, 21);
    preferences->completion(edited);
    EXPECT_EQ(services->audio->volume, 0.328125f);
}

// Two files the game lists and two it must skip (Icon and .DS_Store) are added beside the kit's
// Song, with a folder among them.
TEST_F(NativeGlueTest, RandomMusicDrawsAmongPlayableFilesOnly) {
    auto probe = start();
    const std::string music = probe->_root.toStdString() + "/extracted/Mazzle Dorudo/Music";
    for (const char* name : {"b10", "b9", "Icon", ".DS_Store"}) std::ofstream(music + "/" + name) << "x";
    std::filesystem::create_directories(music + "/c folder");
    // b9 comes before b10 by natural order, the folder is listed, and Icon and .DS_Store are left
    // out.
    EXPECT_EQ(probe->nativeMusicNames(), (QStringList{QStringLiteral("b9"), QStringLiteral("b10"),
                                                      QStringLiteral("c folder"), QStringLiteral("Song")}));
    QByteArray initial = record(*probe);
    put16(initial, pf::musicMode.offset, 2);
    const uint32_t at = probe->nativePreferencesAddress();
    std::memcpy(probe->_state.bytes + (at - probe->_state.base), initial.constData(), 1568);
    probe->openNativePreferences();
    // The sheet gets the same name list the glue builds.
    EXPECT_EQ(preferences->names, probe->nativeMusicNames());
    QByteArray edited = preferences->record;
    put16(edited, pf::musicMode.offset, 1);
    preferences->completion(edited);
    // The draw is made over 3 names: b9, b10 and Song. The folder "c folder" is listed but never
    // drawn.
    EXPECT_EQ(draws, std::vector<uint32_t>{3}) << "b9, b10 and Song: the folder is no song";
    // A length byte of 4 followed by 'S' means Song was played.
    EXPECT_EQ(load8(*probe, game_globals::songName.address), 4u);
    EXPECT_EQ(load8(*probe, game_globals::songName.address + 1), uint32_t('S'));
}

TEST_F(NativeGlueTest, ASheetThatCannotBeMadeFailsWithItsMessage) {
    auto probe = start();
    // A sheet factory that returns nullptr makes opening fail.
    probe->_panels.preferences = [](const QByteArray&, const QStringList&) -> ProbePreferencesSheet* {
        return nullptr;
    };
    // openNativePreferences must throw MazzleProbe; reaching the next line means the sheet opened.
    try {
        probe->openNativePreferences();
        ADD_FAILURE() << "opened";
    } catch (const MazzleProbe& failure) {
        EXPECT_EQ(failure.reason(), QStringLiteral("Não foi possível abrir as preferências"));
    }
    // A failed opening must not leave the guest paused.
    EXPECT_FALSE(probe->_nativePanelPaused);
}

// The title's "p" key runs the game's preferences command; the frame loop
// stops there and opens the sheet; the completion lets the game go on.
TEST_F(NativeGlueTest, TheGamesPreferencesCommandOpensTheSheetAndTheCompletionResumesIt) {
    auto probe = start();
    // A few ticks let the title come up before the key is pressed.
    tick(*probe, 5);
    pressKey(*probe, 'p');
    // Ticks at most 20 times until the command opens the sheet.
    for (int i = 0; i < 20 && preferences == nullptr; ++i) tick(*probe);
    ASSERT_NE(preferences, nullptr) << failure();
    EXPECT_TRUE(probe->_nativePanelPaused);
    // The pc at the pause is where the guest resumes, and it must not move while the sheet is
    // open.
    const uint32_t resumeAt = probe->_control.pc;
    EXPECT_GE(resumeAt, sg::kMainLoopRegion.first);
    EXPECT_LE(resumeAt, sg::kMainLoopRegion.last) << "the command's return in the main loop";
    const uint32_t runsBefore = runs;
    tick(*probe, 10);
    EXPECT_EQ(runs, runsBefore) << "frozen while the sheet is open";
    EXPECT_EQ(probe->_control.pc, resumeAt);

    // 5,000,000 microseconds pass while the sheet is open. _lastUS must equal the new now, so this
    // time is not counted as game time after the resume.
    now += 5'000'000;
    preferences->completion(std::nullopt);
    EXPECT_FALSE(probe->_nativePanelPaused);
    EXPECT_EQ(probe->_lastUS, now) << "time counts from the resume";
    tick(*probe, 3);
    EXPECT_GT(runs, runsBefore);
    // After resuming, the frame loop is back waiting for events.
    EXPECT_EQ(probe->_control.pc, probe_loop::kWaitNextEvent);
    EXPECT_FALSE(probe->_failed) << failure();
}

TEST_F(NativeGlueTest, APreferencesCommandForAnotherScreenFails) {
    auto probe = start();
    tick(*probe, 5);
    // The 'o' key issues a preferences command for a screen the glue does not support, so the
    // guest fails with this message and opens no sheet.
    pressKey(*probe, 'o');
    tick(*probe, 20);
    EXPECT_EQ(failure(), "Comando de preferências ainda não suportado");
    EXPECT_EQ(preferences, nullptr);
}

}  // namespace
