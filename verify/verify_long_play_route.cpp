/*
 * Steers the player along a fixed list of maze corners. Each call first skips the corners the
 * actor already stands on. It then picks the axis-aligned direction toward the next corner,
 * switching to the following leg's direction when within half a tile of the target. A route event
 * is appended whenever the chosen direction differs from the last one posted. The route index and
 * event log live in the host-kept LongPlayFields, so progress carries across calls.
 */
#include "verify/verify_long_play_route.h"

#include <QJsonObject>
#include <cstdlib>

#include "guest/game/game_globals.h"
#include "verify/verify_session_report.h"

const std::array<RouteCorner, kRouteCorners> kRoute = {{
    {7, 9},  {18, 9}, {18, 13}, {1, 13},  {1, 6},   {2, 6},   {2, 3},  {1, 3},  {1, 1},  {4, 1},  {4, 3},
    {7, 3},  {7, 1},  {12, 1},  {12, 2},  {13, 2},  {13, 4},  {7, 4},  {7, 7},  {4, 7},  {4, 8},  {3, 8},
    {3, 11}, {9, 11}, {9, 13},  {14, 13}, {14, 11}, {13, 11}, {13, 9}, {18, 9}, {18, 5}, {15, 5}, {15, 7},
    {12, 7}, {12, 4}, {13, 4},  {13, 2},  {15, 2},  {15, 1},  {18, 1}, {18, 4},
}};

namespace {

constexpr uint32_t kX = 8, kY = 10, kColumn = 24, kRow = 26;

// Direction codes: 1 toward a smaller column, 2 toward a larger one, 3 toward a larger row, and 4
// otherwise, including the same cell. From (7,9) to (18,9) gives 2; from (18,9) to (18,13) gives
// 3.
uint32_t way(int32_t fromColumn, int32_t fromRow, int32_t toColumn, int32_t toRow) {
    if (toColumn < fromColumn) return 1;
    if (toColumn > fromColumn) return 2;
    return toRow > fromRow ? 3 : 4;
}

}  // namespace

uint32_t recording_direction(VerifyHost& host, uint32_t actor) {
    LongPlayFields play = host.longPlay();
    const int32_t column = session_short(host, actor + kColumn);
    const int32_t row = session_short(host, actor + kRow);
    // Advances past every consecutive corner that sits at the actor's current cell.
    while (play.routeIndex < kRouteCorners && kRoute[play.routeIndex].column == column &&
           kRoute[play.routeIndex].row == row)
        ++play.routeIndex;
    // All corners reached: 0 means no direction, and the caller posts nothing.
    if (play.routeIndex == kRouteCorners) return 0;

    const RouteCorner target = kRoute[play.routeIndex];
    // Off both axes of the corner, the column is closed first.
    uint32_t direction = way(column, row, target.column, target.row);

    const int32_t g = session_short(host, game_globals::tileSize.address);
    const int32_t originX = session_short(host, game_globals::originX.address);
    const int32_t originY = session_short(host, game_globals::originY.address);
    const int32_t x = session_short(host, actor + kX);
    const int32_t y = session_short(host, actor + kY);
    // Manhattan distance in pixels from the actor to the corner's pixel position, which is the
    // origin plus cell times tile size. With 16-pixel tiles, being 1 to 8 pixels away switches to
    // the next leg's direction.
    const int32_t dist = std::abs(originX + target.column * g - x) + std::abs(originY + target.row * g - y);
    // Turning within half a tile lets the game take the turn at the corner
    // itself instead of overshooting it while the next key is on its way.
    if (dist > 0 && dist <= g / 2 && play.routeIndex + 1 < kRouteCorners) {
        const RouteCorner next = kRoute[play.routeIndex + 1];
        direction = way(target.column, target.row, next.column, next.row);
    }

    // Only a change is logged and counted; act stores lastDirection after posting the key.
    if (direction != play.lastDirection) {
        play.routeEvents.append(QJsonObject{
            {"seconds", double(host.elapsedNowUS()) / 1e6},
            {"corner", qint64(play.routeIndex)},
            {"x", column},
            {"y", row},
            {"direction", qint64(direction)},
            {"pixel_x", x},
            {"pixel_y", y},
        });
        ++play.directionChanges;
    }
    return direction;
}
