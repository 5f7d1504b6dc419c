// The game's variables at their fixed addresses in its data block, and
// bounded readers for them. The typed descriptors carry each variable's
// width, so a reader cannot take a variable at the wrong size; every read goes
// through the guest memory accessors and reports a fault instead of guessing
// (also for a register file without memory).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "guest/core/guest_state.h"

struct GameU8 {
    uint32_t address;
};
struct GameS16 {
    uint32_t address;
};
struct GameU32 {
    uint32_t address;
};
struct GameBytes {
    uint32_t address;
    uint32_t size;
};
// Consecutive u32 words: a transition vector {code, TOC} or a pointer table.
struct GameWords {
    uint32_t address;
    uint32_t count;
};

namespace game_globals {
// Read by the rest of the system.
inline constexpr GameU32 completedText{0x1002AE08u};  // -> C string of the completed message
inline constexpr GameU32 gameOverText{0x1002AE10u};   // -> C string of the game-over message
inline constexpr GameU32 readyText{0x1002AE14u};      // -> C string of the level-start message
inline constexpr GameS16 levelNumber{0x1002AE2Eu};
inline constexpr GameS16 lastKeyChar{0x1002AE38u};
inline constexpr GameU8 keyAvailable{0x1002AE3Cu};
inline constexpr GameU32 effectHandles{0x1002AE78u};  // -> 12 sound-effect handles
inline constexpr GameWords timerVector{0x1002AF40u, 2};
inline constexpr GameWords doubleBackVectorB{0x1002AF48u, 2};
inline constexpr GameWords doubleBackVectorA{0x1002AF58u, 2};
inline constexpr GameU8 gameRunning{0x1002CBC1u};
inline constexpr GameU8 inPlay{0x1002CBC3u};
inline constexpr GameU32 preferencesHandle{0x1002CC34u};
inline constexpr GameU32 songList{0x1002CC44u};
inline constexpr GameS16 originY{0x1002CC56u};
inline constexpr GameS16 originX{0x1002CC58u};
inline constexpr GameS16 boardBottom{0x1002CC5Au};  // the rest of the board rectangle
inline constexpr GameS16 boardRight{0x1002CC5Cu};
inline constexpr GameS16 tileSize{0x1002CC5Eu};
inline constexpr GameU32 levelCatalog{0x1002CC68u};
inline constexpr GameU32 levelPlayed{0x1002CC6Cu};
inline constexpr GameBytes board{0x1002CC70u, 300};  // 20 columns x 15 rows, row-major
inline constexpr GameS16 screen{0x1002CDA6u};
inline constexpr GameU32 mainMenu{0x1002CE04u};
inline constexpr GameU8 musicPlaying{0x1002CE12u};
// The name buffer of the game's catalog parameter block (which follows 36
// bytes later): read as a Pascal string of at most 31 characters.
inline constexpr GameBytes songName{0x1002CE18u, 32};
inline constexpr GameU8 playEnded{0x1002CF38u};
inline constexpr GameS16 page{0x1002CF44u};
inline constexpr GameS16 pageCount{0x1002CF46u};
inline constexpr GameWords actors{0x1002CF6Cu, 6};  // pointers to the six GuestActor blocks
inline constexpr GameS16 food{0x1002CF84u};
inline constexpr GameS16 lives{0x1002CF86u};
inline constexpr GameU32 score{0x1002CF88u};
inline constexpr GameU32 extraLifeStep{0x1002CF94u};
inline constexpr GameS16 pauseFlag{0x1002CFACu};
inline constexpr GameS16 playFileIndex{0x1002CFB2u};
inline constexpr GameS16 playLevelIndex{0x1002CFB4u};
inline constexpr GameU32 framePeriod{0x1002CFB8u};
inline constexpr GameBytes playerName{0x1002CFD7u, 32};
inline constexpr GameBytes hudScore{0x1002CFF7u, 64};
inline constexpr GameBytes hudLives{0x1002D037u, 32};
inline constexpr GameBytes hudFood{0x1002D057u, 32};
inline constexpr GameBytes hudLevel{0x1002D077u, 64};
inline constexpr GameU32 mixer{0x1002D3A0u};
// Used only by the game itself.
inline constexpr GameU32 timerDescriptor{0x1002AE1Cu};
inline constexpr GameS16 requestedDirection{0x1002AE34u};
inline constexpr GameS16 lastKeyCode{0x1002AE3Au};
inline constexpr GameBytes mainEvent{0x1002CBC8u, 16};
inline constexpr GameS16 appResFile{0x1002CBD8u};
inline constexpr GameBytes prefsSpec{0x1002CBECu, 70};
inline constexpr GameU32 bestScore{0x1002CF8Cu};
inline constexpr GameU32 lastAwardScore{0x1002CF90u};
inline constexpr GameBytes frameTimerTask{0x1002CFBCu, 22};
inline constexpr GameU8 frameTick{0x1002CFD6u};
}  // namespace game_globals

// What the game's `screen` variable holds.
namespace game_screen {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kTitleMenu = 1;
inline constexpr int16_t kGameplay = 2;
inline constexpr int16_t kHallOfFame = 3;
inline constexpr int16_t kGameEnded = 4;
inline constexpr int16_t kHelpPages = 5;
}  // namespace game_screen

inline constexpr uint32_t kActorCount = 6;
inline constexpr uint32_t kBoardColumns = 20;
inline constexpr uint32_t kBoardRows = 15;
inline constexpr uint32_t kMaxOverlayText = 80;  // completed, game-over and ready texts

// Every variable above with its width, in address order: the table the
// layout is checked against.
enum class GameVariableKind : uint8_t { kU8, kS16, kU32, kWords, kBytes };
struct GameVariable {
    const char* name;
    uint32_t address;
    uint32_t size;
    GameVariableKind kind;
};
std::span<const GameVariable> game_variables();

// Single values, through the accessors: 0 on success, 1 on a fault (out unchanged).
int game_read(const GuestState* state, GameU8 variable, uint8_t* out);
int game_read(const GuestState* state, GameS16 variable, int16_t* out);
int game_read(const GuestState* state, GameU32 variable, uint32_t* out);
// Word `index` of a word variable; 1 also for an index past its end.
int game_read(const GuestState* state, GameWords variable, uint32_t index, uint32_t* out);
int game_write(GuestState* state, GameU8 variable, uint8_t value);
int game_write(GuestState* state, GameS16 variable, int16_t value);
int game_write(GuestState* state, GameU32 variable, uint32_t value);

// A C string at `address`: the bytes before the first zero, at most
// `max_bytes` of them. 1 when a byte before the end is outside guest memory
// (out is then empty).
int game_read_c_string(const GuestState* state, uint32_t address, uint32_t max_bytes, std::string* out);
// The C string a pointer variable leads to (the overlay texts).
int game_read_pointed_c_string(const GuestState* state, GameU32 pointer, uint32_t max_bytes,
                               std::string* out);
// A C string held in a buffer variable, bounded by the buffer. 1 (out empty)
// unless the whole buffer lies in guest memory.
int game_read_c_string(const GuestState* state, GameBytes buffer, std::string* out);
// A Pascal string in a field of `field_size` bytes: its length byte is
// clipped to field_size - 1. 1 when the bytes are outside guest memory.
int game_read_pascal_string(const GuestState* state, uint32_t address, uint32_t field_size, std::string* out);

// The block of a handle: its master pointer's word, accepted only when it is
// not 0 and `length` bytes from it lie in guest memory. 0, or 1 with *block
// unchanged.
int game_handle_block(const GuestState* state, uint32_t handle, uint32_t length, uint32_t* block);
