// The long-play check: the game plays itself for five minutes. It starts
// games from the title menu, steers with the autopilot (or the recorded
// route), counts games, deaths, game overs, levels, food and the best score,
// samples the game each second into the session report, and at the end
// requires that the run really played.
#pragma once

#include <cstdint>
#include <functional>

#include "verify/verify_host.h"

// The HD variant's end, asked from 18 s on while MAZZLE_VERIFY_HD is "1":
// true when it has ended the run (long play then does nothing more).
using LongPlayHDEnd = std::function<bool(VerifyHost&, uint64_t)>;

inline constexpr uint64_t kLongPlayEndUS = 300000000;
inline constexpr uint64_t kLongPlayHDFromUS = 18000000;

// One step of the check, at the end of every frame tick of the run.
void verify_long_play(VerifyHost& host, uint64_t elapsedUS, const LongPlayHDEnd& hdEnd);

// The autopilot's (or, when recording, the route's) direction for the player at `actor`.
uint32_t session_direction(VerifyHost& host, uint32_t actor);
