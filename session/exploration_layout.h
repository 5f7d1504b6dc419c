// Where the session puts its heap zones in guest memory (the game's guest
// address map), and the numbers of the resources its set-ups use. Private to
// the session.
#pragma once

#include <cstdint>

#include "guest/game/address_map.h"

namespace session_layout {

inline constexpr uint32_t kZoneABase = kZoneAStart;
inline constexpr uint32_t kZoneALength = kZoneASize;
inline constexpr uint32_t kZoneBBase = kZoneBStart;
inline constexpr uint32_t kZoneBLength = kZoneBSize;
inline constexpr uint32_t kZoneCBase = kZoneCStart;
inline constexpr uint32_t kZoneCLength = kZoneCSize;

// The colour table of the game's GWorld: 'clut' 128 of the game's fork.
inline constexpr int16_t kGWorldClutID = 128;

}  // namespace session_layout
