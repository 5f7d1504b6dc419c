// The native-panels check ("--verify-native-panels", then
// "--verify-native-panels-read" on the same data folder): drives the
// preferences sheet and the level editor that stand in for the game's own
// screens the way a user would. The writing run checks that cancelling
// changes nothing, that the key, volume, speed and music controls reach
// the preferences record and spare the high scores, that the title menu
// lights its Level Editor item under the pointer and clears it after, and
// that an edited level saved as a copy is played while the built-in file
// stays as it was; the reading run checks that the preferences and the copy
// came back after a restart, and that the writing run passed.
#pragma once

#include <cstdint>

#include "verify/verify_host.h"

// One call of the check: from the end of a frame tick, or from the frozen
// tick while a sheet is open.
void verify_native_panels(VerifyHost& host, uint64_t elapsedUS);

// The script's stages, in the order they run (the numbers are the stage
// values reports and failure messages show).
namespace native_stage {
inline constexpr uint32_t kStart = 0;
inline constexpr uint32_t kHoverAway = 40;
inline constexpr uint32_t kHoverLit = 41;
inline constexpr uint32_t kHoverCleared = 42;
inline constexpr uint32_t kCancel = 1;
inline constexpr uint32_t kCancelled = 2;
inline constexpr uint32_t kReopen = 20;
inline constexpr uint32_t kApply = 3;
inline constexpr uint32_t kApplied = 4;
inline constexpr uint32_t kEdit = 5;
inline constexpr uint32_t kPlaying = 6;
inline constexpr uint32_t kPlayed = 7;
}  // namespace native_stage
