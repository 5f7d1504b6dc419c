// The import stubs the dispatcher serves (the game's, by Toolbox name) and
// the call sites (return addresses in lr) some arms are keyed on.
#pragma once

#include <cstdint>

#include "guest/game/import_stubs.h"

namespace dispatch_stubs = game_stubs;

// Return addresses (lr) at which some arms take a call.
namespace dispatch_sites {

inline constexpr uint32_t kCloseSprites = 0x10000FA4u;  // closes reference number 5
inline constexpr uint32_t kCloseSounds = 0x10001010u;   // closes reference number 4
inline constexpr uint32_t kLoadMaze = 0x10000E70u;
inline constexpr uint32_t kLoadSprite = 0x100015BCu;
inline constexpr uint32_t kLoadSheet = 0x10000F28u;
inline constexpr uint32_t kLoadEffect = 0x10016E60u;
inline constexpr uint32_t kMusicMemError = 0x100167C8u;
inline constexpr uint32_t kVersionLock = 0x10012078u;
inline constexpr uint32_t kVersionUnlock = 0x100120A4u;
inline constexpr uint32_t kPluginCodeLock = 0x1001BA48u;
inline constexpr uint32_t kLargeSoundBuffer = 0x1001CE98u;
inline constexpr uint32_t kSoundBuffer = 0x1001C8F8u;
inline constexpr uint32_t kEffectLock = 0x1001EA18u;

}  // namespace dispatch_sites
