// The recorded route long play follows instead of the autopilot when
// MAZZLE_RECORD_ROUTE is "1": 41 corners walked in order, turning early when
// the player is within half a tile of a corner, with every change of
// direction logged as a route event.
#pragma once

#include <array>
#include <cstdint>

#include "verify/verify_host.h"

struct RouteCorner {
    int32_t column;
    int32_t row;
};
inline constexpr uint32_t kRouteCorners = 41;
extern const std::array<RouteCorner, kRouteCorners> kRoute;

// The direction toward the route's next corner (0 once the route is done);
// advances the route index and logs a route event when the direction
// differs from the one last posted.
uint32_t recording_direction(VerifyHost& host, uint32_t actor);
