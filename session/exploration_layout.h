// The numbers of the resources the session's set-ups use. Private to the
// session; its heap zones lie where the game's guest address map puts them.
#pragma once

#include <cstdint>

#include "guest/game/address_map.h"

namespace session_layout {

// The colour table of the game's GWorld: 'clut' 128 of the game's fork.
inline constexpr int16_t kGWorldClutID = 128;

}  // namespace session_layout
