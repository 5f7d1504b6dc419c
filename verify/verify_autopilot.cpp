/*
 * Picks the player's next direction for the long-play check by running Dijkstra's shortest-path
 * search over a copy of the wrapping board read from guest memory. The cost of each step comes
 * from autopilot_step_cost, which adds penalties near live ghosts, and the search stops at the
 * first food cell it settles. The answer is the first move on the cheapest path to that cell; each
 * cell carries this move forward as its cost is lowered.
 */
#include "verify/verify_autopilot.h"

#include <array>
#include <cstdlib>

#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "guest/game/game_records.h"

namespace {

constexpr uint32_t kCells = kBoardColumns * kBoardRows;
// Cost sentinel for a cell not yet reached; the search ends when the cheapest unsettled cell still
// holds it.
constexpr uint32_t kUnreachable = 1000000;
// Ghosts are the actor slots 1 through 4 of the actors table; slot 0 is not examined here.
constexpr uint32_t kGhostFirst = 1;
constexpr uint32_t kGhostLast = 4;
// Penalty of a step onto a cell at folded distance 0, 1 and 2 from a ghost.
constexpr uint32_t kDanger[3] = {200, 40, 10};

// Distance between a and b on a ring of length span, taken the shorter way round: with span 20, a
// = 1 and b = 18 give d = 17, so the result is 20 − 17 = 3.
uint32_t folded(int32_t a, int32_t b, int32_t span) {
    const int32_t d = std::abs(a - b);
    return static_cast<uint32_t>(d < span - d ? d : span - d);
}

}  // namespace

int autopilot_step_cost(const GuestState* state, uint32_t cell, uint32_t* cost) {
    uint32_t step = 1;
    const int32_t column = static_cast<int32_t>(cell % kBoardColumns);
    const int32_t row = static_cast<int32_t>(cell / kBoardColumns);
    for (uint32_t ghost = kGhostFirst; ghost <= kGhostLast; ++ghost) {
        uint32_t pointer = 0;
        if (game_read(state, game_globals::actors, ghost, &pointer) != 0) return 1;
        if (pointer == 0) continue;
        GuestActor ghostActor;
        if (game_read_actor_at(state, pointer, &ghostActor) != 0) return 1;
        // A ghost with flag or dead set adds no penalty.
        if (ghostActor.flag != 0 || ghostActor.dead != 0) continue;
        const uint32_t distance =
            folded(column, ghostActor.column, kBoardColumns) + folded(row, ghostActor.row, kBoardRows);
        // Penalties add up over all the ghosts: one live ghost on the cell (distance 0) and
        // another two cells away make the step cost 1 + 200 + 10 = 211.
        if (distance < 3) step += kDanger[distance];
    }
    *cost = step;
    return 0;
}

bool autopilot_wall(uint8_t tile) {
    return (tile >= 1 && tile <= 45) || (tile >= 49 && tile <= 75);
}

bool autopilot_food(uint8_t tile) {
    return (tile >= 46 && tile <= 48) || (tile >= 76 && tile <= 80);
}

int autopilot_direction(const GuestState* state, uint32_t actor, uint32_t* direction) {
    GuestActor player;
    if (game_read_actor_at(state, actor, &player) != 0) return 1;
    const int32_t column = player.column, row = player.row;
    if (column < 0 || column >= int32_t(kBoardColumns) || row < 0 || row >= int32_t(kBoardRows)) {
        *direction = kNoDirection;
        return 0;
    }
    // Reads the whole board into a local copy once, so the search never reads guest memory for
    // tiles; any failed byte load returns 1.
    std::array<uint8_t, kCells> board{};
    for (uint32_t i = 0; i < kCells; ++i) {
        uint32_t tile = 0;
        if (ppc_load8(state, game_globals::board.address + i, &tile) != 0) return 1;
        board[i] = static_cast<uint8_t>(tile);
    }

    std::array<bool, kCells> visited{};
    std::array<uint32_t, kCells> cost;
    std::array<uint8_t, kCells> firstStep{};
    cost.fill(kUnreachable);
    const uint32_t start = static_cast<uint32_t>(row) * kBoardColumns + static_cast<uint32_t>(column);
    cost[start] = 0;

    // Each round settles the unsettled cell with the lowest cost, found by a linear scan in which
    // ties go to the lowest index, so there are at most kCells rounds.
    for (uint32_t round = 0; round < kCells; ++round) {
        uint32_t u = kCells;
        for (uint32_t i = 0; i < kCells; ++i)
            if (!visited[i] && (u == kCells || cost[i] < cost[u])) u = i;
        // Stops when every reachable cell is settled without any food being found.
        if (u == kCells || cost[u] >= kUnreachable) break;
        visited[u] = true;
        // The start cell is never a goal: standing on food, head for the next.
        if (u != start && autopilot_food(board[u])) {
            *direction = firstStep[u];
            return 0;
        }
        const uint32_t c = u % kBoardColumns, r = u / kBoardColumns;
        // The neighbour order sets the direction codes, k + 1 giving 1 left, 2 right, 3 down, 4
        // up. Adding kBoardColumns − 1 (or kBoardRows − 1) before the modulo wraps column 0 to the
        // last column without unsigned underflow.
        const uint32_t neighbours[4] = {
            r * kBoardColumns + (c + kBoardColumns - 1) % kBoardColumns,  // left
            r * kBoardColumns + (c + 1) % kBoardColumns,                  // right
            ((r + 1) % kBoardRows) * kBoardColumns + c,                   // down
            ((r + kBoardRows - 1) % kBoardRows) * kBoardColumns + c,      // up
        };
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t n = neighbours[k];
            if (autopilot_wall(board[n])) continue;
            uint32_t step = 0;
            if (autopilot_step_cost(state, n, &step) != 0) return 1;
            const uint32_t reached = cost[u] + step;
            if (reached < cost[n]) {
                cost[n] = reached;
                // A neighbour of the start is tagged with its own direction; any other cell
                // inherits the first step of the cell it was reached from. So at a food cell,
                // firstStep is the first move of the cheapest path found to it.
                firstStep[n] = static_cast<uint8_t>(u == start ? k + 1 : firstStep[u]);
            }
        }
    }
    *direction = kNoDirection;
    return 0;
}
