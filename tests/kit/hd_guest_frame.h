// Guest states for the HD renderer's tests and benchmarks: a description of
// one frame of the game (its screen, flags, board, texts, actors and Hall Of
// Fame) and a writer that puts exactly the variables the renderer's update
// reads into guest memory, plus named presets for every screen, message
// state, death frame, pop-up, bonus kind and unsupported case. Plain C++.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "guest/game/preferences_record.h"
#include "tests/kit/guest_memory_fixture.h"

struct KitHdActor {
    int16_t x = 0, y = 0;  // top left of the figure's cell, picture units
    int16_t frameIndex = 0;
    int16_t direction = 0;
    int16_t flag = 0;
    int16_t dead = 0;
    uint32_t spriteBase = 0;  // 3000 the player, 128 score pop-ups, 10000 + 1000k bonus kind k
    std::vector<std::pair<int16_t, int16_t>> frames;  // (frame, eyeFrame) entries of the frame table
    int16_t count = -1;                               // the table's count as stored; -1 stores frames.size()
    uint32_t pointer = 0;  // the actor record's address; 0 places it in the kit's scratch area
};

struct KitHdFrame {
    int16_t screen = 2;
    int16_t levelNumber = 1;
    int16_t page = 0;
    uint8_t musicPlaying = 0;
    std::string songName;  // Pascal string, Mac Roman
    uint8_t inPlay = 1;
    uint8_t playStarted = 1;
    int16_t lives = 3;
    int16_t food = 100;
    int16_t pauseFlag = 0;
    std::string completedText = "Level complete!";
    std::string gameOverText = "Game over";
    std::string readyText = "Get ready!";
    std::string playerName;
    int16_t tileSize = 28, originX = 40, originY = 30;
    std::array<uint8_t, 300> board{};
    std::string hudLevel = "Level 1", hudFood = "Food 100", hudLives = "Lives 3", hudScore = "Score 0";
    bool actorsCreated = true;  // false leaves the six actor pointers 0 (before a game)
    std::array<KitHdActor, 6> actors{};
    uint32_t score = 0;
    std::vector<HighScoreRecord> highScores;  // at most ten, best first
};

// Writes the frame into guest memory. The fixture's memory should be zero
// where the frame does not write (a fresh fixture, or the same frame's areas).
void kit_write_hd_frame(GuestMemoryFixture& memory, const KitHdFrame& frame);

// A game in play on the kit maze board: player, four ghosts, no bonus item.
KitHdFrame kit_hd_gameplay();
// The player dying: frame code 32 + deathFrame with the given eye code.
KitHdFrame kit_hd_death(int deathFrame, int16_t eyeCode);
// The bonus slot showing bonus kind `kind` (0 to 3) at frame `frame`.
KitHdFrame kit_hd_bonus(int kind, int16_t frame);
// The bonus slot showing a score pop-up with the given sprite code.
KitHdFrame kit_hd_score_popup(int16_t code);
KitHdFrame kit_hd_title_menu();
KitHdFrame kit_hd_hall_of_fame();
KitHdFrame kit_hd_help_page(int16_t page);

struct KitHdPreset {
    const char* name;
    KitHdFrame (*base)();
    void (*change)(KitHdFrame& frame);  // null: the base frame as it is
    const char* presentationState;      // what the renderer names the frame
    KitHdFrame make() const;
};
// Every named preset: each screen and message state, death frames, pop-ups,
// bonus kinds and each unsupported case.
std::span<const KitHdPreset> kit_hd_presets();
// The preset of that name (a test error when there is none).
KitHdFrame kit_hd_preset(const char* name);
