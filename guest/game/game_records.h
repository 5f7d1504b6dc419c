// Views of the guest records the rest of the system reads: the actors, their
// sprite sets and the menu screens' title-menu record, plus the play states
// that the game's variables combine into. Each reader checks that the whole
// part of the record it reads lies in guest memory before reading it.
#pragma once

#include <cstdint>
#include <string>

#include "guest/core/guest_state.h"

// One of the six actors: [0] the player, [1] to [4] the ghosts, [5] the bonus item.
struct GuestActor {
    uint32_t kind = 0;       // four-character code at offset 0
    int16_t x = 0;           // 8: left of the picture in the 640 x 480 picture
    int16_t y = 0;           // 10
    int16_t column = 0;      // 24: board cell
    int16_t row = 0;         // 26
    int16_t frameIndex = 0;  // 38: picture in the sprite set
    int16_t direction = 0;   // 44: 1 left, 2 right, 3 down, 4 up
    int16_t flag = 0;        // 52: a ghost that can be eaten
    int16_t dead = 0;        // 54
    uint32_t spriteSet = 0;  // 88: handle of the GuestSpriteSet, or 0
};
inline constexpr uint32_t kGuestActorSize = 4364;
inline constexpr uint32_t kGuestActorFieldsEnd = 92;  // the fields above end here

// 0; 1 when the actor pointer or its fields are outside guest memory; 2 for an
// index outside 0 to 5.
int game_read_actor(const GuestState* state, uint32_t index, GuestActor* out);
// The fields of the actor block at `pointer`: 0, or 1 when they are not all
// in guest memory (a null pointer included).
int game_read_actor_at(const GuestState* state, uint32_t pointer, GuestActor* out);

// The block of a detached 'XSht' resource.
struct GuestSpriteSet {
    uint32_t base = 0;  // 8: resource ID base of the pictures
    int16_t rate = 0;   // 24
    int16_t count = 0;  // 26: number of pictures
};
inline constexpr int16_t kMaxSpriteFrames = 511;

int game_read_sprite_set(const GuestState* state, uint32_t handle, GuestSpriteSet* out);

// Picture `frame_index`'s ID and eye picture ID, taken only when
// 0 <= frame_index < count <= 511; otherwise, or when the set cannot be read,
// both are -1. Answers 1 when the set or the picture is outside guest memory.
int game_sprite_frame(const GuestState* state, uint32_t handle, int32_t frame_index, int16_t* frame,
                      int16_t* eye_frame);

// TitleMenuRecord: 4 + 272 x n bytes for n strings.
inline constexpr uint32_t kTitleMenuHeaderSize = 4;
inline constexpr uint32_t kTitleMenuItemSize = 272;
inline constexpr uint32_t kTitleMenuItemTextOffset = 12;
inline constexpr uint32_t kTitleMenuItemTextSize = 256;
inline constexpr uint32_t kTitleMenuItemEnabledOffset = 268;

struct TitleMenuHeader {
    int16_t hoveredItem = -1;
    int16_t itemCount = 0;
};
struct TitleMenuItem {
    int16_t x = 0;
    int16_t y = 0;
    uint32_t drawingValue1 = 0;
    uint32_t drawingValue2 = 0;
    std::string text;
    uint8_t itemEnabled = 0;
};

// A record address of 0 (between two screens) reads as unreadable (1).
int game_read_title_menu_header(const GuestState* state, uint32_t record, TitleMenuHeader* out);
// 2 when `index` is not below the record's itemCount.
int game_read_title_menu_item(const GuestState* state, uint32_t record, int32_t index, TitleMenuItem* out);

// What the game shows, from inPlay, playEnded, pauseFlag, lives and food.
enum class PlayState : uint8_t {
    kRunning,     // inPlay 1, playEnded 1
    kLevelStart,  // inPlay 1, playEnded 0: the level-start message
    kPaused,      // inPlay 1, pauseFlag non-zero
    kNameEntry,   // inPlay 0, playEnded 0: a new high score's name entry
    kGameOver,    // inPlay 0, playEnded 1, lives 0
    kCompleted,   // inPlay 0, playEnded 1, food 0, lives above 0
    kNotPlaying,  // inPlay 0 otherwise
};

struct PlayVariables {
    uint8_t inPlay = 0;
    uint8_t playEnded = 0;
    int16_t pauseFlag = 0;
    int16_t lives = 0;
    int16_t food = 0;
};

PlayState game_play_state(const PlayVariables& variables);
// 0 with *out set, or 1 when a variable is unreadable.
int game_read_play_state(const GuestState* state, PlayState* out);
