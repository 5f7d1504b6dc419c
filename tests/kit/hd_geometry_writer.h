// Synthetic HD geometry assets of our own: 80 wall masks drawn from a small
// table of connections (straights, corners, junctions, crosses, the four wall
// stubs, item dots), help pages and titles, and the JSON text that carries
// them. Plain C++, so the kit bundle writer and the Qt tests share one source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr size_t kKitMaskSide = 28;
inline constexpr size_t kKitMaskCount = 80;
inline constexpr size_t kKitMaskBytes = kKitMaskSide * kKitMaskSide * kKitMaskCount;  // 62,720
inline constexpr int kKitBoardColumns = 20;
inline constexpr int kKitBoardRows = 15;
inline constexpr size_t kKitBoardCells = 300;

// The item codes the kit's boards use, as the HD art draws them: an ordinary
// dot is the small golden ball, a power item the large one.
inline constexpr uint8_t kKitFoodCode = 47;
inline constexpr uint8_t kKitPowerCode = 46;

// Wall connections of a tile: which cell edges its wall runs to.
enum KitConnection : uint8_t { kKitNorth = 1, kKitEast = 2, kKitSouth = 4, kKitWest = 8 };

// The connections of tile code 1 to 80 (0 for floor, items and code 45).
uint8_t kit_tile_connections(uint8_t code);
// A wall code of the kit's masks: traced as wall, neither floor nor item.
bool kit_is_wall_code(uint8_t code);
// The wall code whose mask reaches exactly these edges (every combination
// has one), found by reading the masks.
uint8_t kit_code_for_connections(uint8_t connections);
// Gives every wall cell of a 20 x 15 board the code that joins it to its wall
// neighbours above, below, left and right, so the traced walls run on
// through the cells as straights, corners, junctions, crosses and stubs.
void kit_shape_walls(std::span<uint8_t, kKitBoardCells> board);

// The 80 masks, 784 bytes each, mask of code t at (t - 1) * 784.
std::vector<uint8_t> kit_tile_masks();
// A full 20 x 15 board: a bordered maze of walls, food, power items and floor,
// using straights, corners, junctions, crosses and the four stub codes.
std::array<uint8_t, kKitBoardCells> kit_maze_board();

std::vector<std::string> kit_help_pages();   // one page long enough to need fitting
std::vector<std::string> kit_help_titles();  // fewer titles than pages

// Standard base64 with padding and no line breaks.
std::string kit_base64(const uint8_t* bytes, size_t length);
// A JSON string literal (quotes included) for UTF-8 text.
std::string kit_json_string(const std::string& text);

// The asset's JSON text from its parts.
std::string kit_geometry_json(const std::vector<uint8_t>& masks, const std::vector<std::string>& pages,
                              const std::vector<std::string>& titles);
// The kit game's whole asset: kit_tile_masks(), kit_help_pages(), kit_help_titles().
std::string kit_geometry_json();
