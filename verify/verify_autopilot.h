// The long-play check's autopilot: from the player's cell, the first step of
// the cheapest way to the nearest food, over the board as the game holds it
// in guest memory. Steps cost 1, plus a penalty near each dangerous ghost so
// the player keeps its distance. The board wraps at all four edges.
//
// Pure over guest memory and allocation-free: three 300-cell arrays on the
// stack and a linear scan for the next cell, fast enough for every 120 ms.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// Directions as the checks post them: 0 none, 1 left, 2 right, 3 down, 4 up.
inline constexpr uint32_t kNoDirection = 0;

// The tile classes the autopilot sees.
bool autopilot_wall(uint8_t tile);
bool autopilot_food(uint8_t tile);

// The cost of a step onto board cell `cell` (0 to 299): 1, plus 200, 40 or
// 10 for each live ghost at folded distance 0, 1 or 2. 1 on a failed read.
int autopilot_step_cost(const GuestState* state, uint32_t cell, uint32_t* cost);

// The direction for the player whose GuestActor is at `actor`: 0 when no
// food is reachable or the player stands off the board. Returns 1 (direction
// untouched) when a guest read fails.
int autopilot_direction(const GuestState* state, uint32_t actor, uint32_t* direction);
