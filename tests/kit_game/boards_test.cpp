// The kit's built-in boards against the kit's HD masks: every wall cell's
// mask reaches exactly the edges it shares with other wall cells, so the HD
// picture traces continuous walls; the game still takes every one of those
// codes for a wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/synthetic_game.h"

namespace {

namespace game = synthetic_game;

constexpr int kColumns = 20;
constexpr int kRows = 15;
constexpr size_t kMaskCells = kKitMaskSide * kKitMaskSide;

// Where a mask's wall would cross each edge of its cell: the pixel just off
// the middle of that edge (the band runs between pixels 13 and 14).
struct EdgeProbe {
    int dc;
    int dr;
    size_t x;
    size_t y;
};
constexpr EdgeProbe kEdges[] = {{0, -1, 13, 0}, {1, 0, 27, 13}, {0, 1, 13, 27}, {-1, 0, 0, 13}};

bool game_wall(uint8_t code) {
    return (code >= 1 && code <= 45) || (code >= 49 && code <= 75);
}

bool mask_reaches(const std::vector<uint8_t>& masks, uint8_t code, const EdgeProbe& edge) {
    return masks[(code - 1u) * kMaskCells + edge.y * kKitMaskSide + edge.x] != 0;
}

std::vector<std::vector<uint8_t>> builtin_boards() {
    std::vector<std::vector<uint8_t>> boards;
    for (uint32_t file = 0; file < game::kLevelFileCount; ++file) {
        const std::vector<uint8_t> bytes = game::builtin_level_file(file);
        for (uint32_t level = 0; level < game::kLevelFiles[file].levels; ++level) {
            const auto first = bytes.begin() + 48 + 300 * level;
            boards.emplace_back(first, first + 300);
        }
    }
    return boards;
}

TEST(KitBoards, EveryConnectionSetHasAWallCodeWhoseMaskReachesExactlyThoseEdges) {
    const std::vector<uint8_t> masks = kit_tile_masks();
    for (uint8_t links = 0; links < 16; ++links) {
        SCOPED_TRACE(static_cast<int>(links));
        const uint8_t code = kit_code_for_connections(links);
        ASSERT_TRUE(kit_is_wall_code(code)) << static_cast<int>(code);
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(mask_reaches(masks, code, kEdges[e]), (links >> e & 1) != 0) << "edge " << e;
    }
}

TEST(KitBoards, WallCellsJoinTheirWallNeighboursAndNothingElse) {
    const std::vector<uint8_t> masks = kit_tile_masks();
    const std::vector<std::vector<uint8_t>> boards = builtin_boards();
    ASSERT_EQ(boards.size(), game::kLevelTotal);
    for (size_t b = 0; b < boards.size(); ++b) {
        const std::vector<uint8_t>& board = boards[b];
        const auto wall_at = [&](int c, int r) {
            return c >= 0 && c < kColumns && r >= 0 && r < kRows &&
                   kit_is_wall_code(board[size_t(r * kColumns + c)]);
        };
        int walls = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const uint8_t code = board[size_t(r * kColumns + c)];
                if (!kit_is_wall_code(code)) {
                    EXPECT_FALSE(game_wall(code)) << "board " << b << " cell " << c << "," << r;
                    continue;
                }
                ++walls;
                EXPECT_TRUE(game_wall(code)) << "board " << b << " cell " << c << "," << r;
                for (const EdgeProbe& edge : kEdges)
                    EXPECT_EQ(mask_reaches(masks, code, edge), wall_at(c + edge.dc, r + edge.dr))
                        << "board " << b << " cell " << c << "," << r << " code " << int(code) << " towards "
                        << edge.dc << "," << edge.dr;
            }
        // The border alone has 66 wall cells; the inner walls and the pen add more.
        EXPECT_GT(walls, 90) << "board " << b;
    }
}

// The pen is a box whose right side is the border: its floor row is closed by
// walls all round, and its top and bottom walls meet the border in junctions.
TEST(KitBoards, TheGhostsPenIsAClosedBoxAgainstTheBorder) {
    const std::vector<uint8_t> masks = kit_tile_masks();
    for (const std::vector<uint8_t>& board : builtin_boards()) {
        const auto at = [&](int c, int r) { return board[size_t(r * kColumns + c)]; };
        for (int c = 14; c <= 18; ++c) {
            EXPECT_EQ(at(c, 7), 0) << c;
            EXPECT_TRUE(kit_is_wall_code(at(c, 6)) && kit_is_wall_code(at(c, 8))) << c;
        }
        EXPECT_TRUE(kit_is_wall_code(at(13, 7)));
        EXPECT_TRUE(kit_is_wall_code(at(19, 7)));
        EXPECT_EQ(at(19, 7), kit_code_for_connections(kKitNorth | kKitSouth));
        EXPECT_EQ(at(13, 7), kit_code_for_connections(kKitNorth | kKitSouth));
        for (const int row : {6, 8})
            EXPECT_TRUE(mask_reaches(masks, at(19, row), kEdges[3]))
                << "the pen's wall meets the border, row " << row;
    }
}

// The HD art draws 47 as a small ball and 46 as a large one, so the kit's
// boards hold 47 for every ordinary dot and 46 only for the four power items
// in the corners; the kit's HD masks and its own HD board keep the same roles.
TEST(KitBoards, OrdinaryDotsAre47AndTheFourCornerPowerItemsAre46) {
    const auto corners = {std::pair{1, 1}, {18, 1}, {1, 13}, {18, 13}};
    const std::vector<std::vector<uint8_t>> boards = builtin_boards();
    for (size_t b = 0; b < boards.size(); ++b) {
        const std::vector<uint8_t>& board = boards[b];
        for (const auto& [c, r] : corners)
            EXPECT_EQ(board[size_t(r * kColumns + c)], 46) << "board " << b << " corner " << c << "," << r;
        EXPECT_EQ(std::count(board.begin(), board.end(), 46), 4) << "board " << b;
        EXPECT_GT(std::count(board.begin(), board.end(), 47), 100) << "board " << b;
        const int food = static_cast<int>(std::count_if(board.begin(), board.end(), [](uint8_t code) {
            return (code >= 46 && code <= 48) || (code >= 76 && code <= 80);
        }));
        EXPECT_EQ(food, std::count(board.begin(), board.end(), 47) + 4 + 1) << "dots, power items, one fruit";
    }

    const auto hd = kit_maze_board();
    EXPECT_EQ(std::count(hd.begin(), hd.end(), 46), 4);
    EXPECT_GT(std::count(hd.begin(), hd.end(), 47), 100);
    const std::vector<uint8_t> masks = kit_tile_masks();
    const auto area = [&](uint8_t code) {
        const auto first = masks.begin() + std::ptrdiff_t((code - 1u) * kMaskCells);
        return std::count(first, first + std::ptrdiff_t(kMaskCells), 1);
    };
    EXPECT_GT(area(46), 2 * area(47)) << "the power item's mask is the larger ball";
}

}  // namespace
