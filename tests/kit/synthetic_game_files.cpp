// The synthetic game's files: its resource fork, its level files, its game
// folder and the data folder a previous run left, every file with its Finder
// information in an AppleDouble sidecar (the folders carry none, as archives
// unpacked from macOS often leave them); and the sample patterns.
#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "tests/kit/apple_double_writer.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/resource_fork_builder.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/synthetic_game_parts.h"

namespace synthetic_game {

namespace {

// A file with its Finder information in an AppleDouble sidecar beside it.
void write_with_sidecar(const TempFolder& folder, const std::string& relative, const std::string& file_type,
                        const std::vector<uint8_t>& bytes) {
    folder.write_file(relative, bytes);
    const size_t slash = relative.rfind('/');
    folder.write_file(relative.substr(0, slash + 1) + "._" + relative.substr(slash + 1),
                      AppleDoubleWriter().finder_info(finder_info_bytes(file_type, "XMaz")).build());
}

std::vector<uint8_t> colour_table() {
    std::vector<uint8_t> bytes(8 + 256 * 8, 0);
    bytes[6] = 0x00;  // ctSize 255
    bytes[7] = 0xFF;
    for (uint32_t i = 0; i < 256; ++i) {
        const Rgb c = palette_colour(i);
        uint8_t* entry = bytes.data() + 8 + 8 * i;
        entry[1] = uint8_t(i);
        entry[2] = c.red;
        entry[3] = c.red;
        entry[4] = c.green;
        entry[5] = c.green;
        entry[6] = c.blue;
        entry[7] = c.blue;
    }
    return bytes;
}

struct Box {
    int column;
    int row;
    int right;
    int bottom;
};

// Each level's inner walls; the border, the ghosts' pen and the open start
// area around (7, 8) are the same in every level.
const std::vector<Box> kLevelWalls[] = {
    {{2, 2, 3, 2},
     {5, 2, 7, 2},
     {11, 2, 13, 2},
     {16, 2, 17, 2},
     {2, 4, 3, 5},
     {10, 4, 11, 5},
     {16, 4, 17, 4},
     {2, 10, 3, 12},
     {11, 10, 13, 10},
     {15, 10, 17, 12},
     {5, 12, 9, 12},
     {11, 12, 12, 12}},
    {{3, 2, 8, 2},
     {11, 2, 16, 2},
     {2, 4, 2, 8},
     {4, 4, 8, 4},
     {10, 3, 10, 5},
     {12, 4, 17, 4},
     {2, 10, 4, 10},
     {11, 10, 16, 10},
     {3, 12, 8, 12},
     {11, 12, 11, 13},
     {13, 12, 17, 12}},
    {{2, 2, 2, 12},
     {17, 2, 17, 5},
     {4, 2, 15, 2},
     {4, 4, 8, 4},
     {10, 4, 15, 4},
     {11, 10, 17, 10},
     {4, 12, 15, 12}},
};

// Walls are laid as any wall code first; then each wall cell takes the code
// whose HD mask joins its wall neighbours, so the HD picture draws the
// walls as continuous lines (every wall code is a wall to the game).
std::vector<uint8_t> board_of(const std::vector<Box>& walls) {
    static_assert(kBoardColumns == kKitBoardColumns && kBoardRows == kKitBoardRows);
    constexpr uint8_t kWall = 1, kFruit = 76, kFloor = 0;
    std::vector<uint8_t> board(kBoardColumns * kBoardRows, kKitFoodCode);
    const auto at = [&](int column, int row) -> uint8_t& {
        return board[size_t(row * kBoardColumns + column)];
    };
    const auto fill = [&](const Box& b, uint8_t tile) {
        for (int r = b.row; r <= b.bottom; ++r)
            for (int c = b.column; c <= b.right; ++c) at(c, r) = tile;
    };
    fill({0, 0, kBoardColumns - 1, 0}, kWall);
    fill({0, kBoardRows - 1, kBoardColumns - 1, kBoardRows - 1}, kWall);
    fill({0, 0, 0, kBoardRows - 1}, kWall);
    fill({kBoardColumns - 1, 0, kBoardColumns - 1, kBoardRows - 1}, kWall);
    for (const Box& b : walls) fill(b, kWall);
    // The ghosts' pen, closed on the right by the border itself, so its walls
    // draw as one box against the border.
    fill({13, 6, 18, 8}, kWall);
    fill({14, 7, 18, 7}, kFloor);
    fill({kStartColumn - 2, kStartRow - 2, kStartColumn + 2, kStartRow + 2}, kKitFoodCode);
    for (const auto& [column, row] : {std::pair{1, 1}, {18, 1}, {1, 13}, {18, 13}})
        at(column, row) = kKitPowerCode;
    at(10, 3) = kFruit;
    kit_shape_walls(std::span<uint8_t, kKitBoardCells>(board.data(), board.size()));
    return board;
}

}  // namespace

std::vector<uint8_t> boot_pattern() {
    std::vector<uint8_t> p(kPatternLength);
    for (uint32_t i = 0; i < kPatternLength; ++i) p[i] = uint8_t(128 + (i % 16) - 8);
    return p;
}

std::vector<uint8_t> refill_pattern() {
    std::vector<uint8_t> p(kPatternLength);
    for (uint32_t i = 0; i < kPatternLength; ++i) p[i] = uint8_t(i * 7 + 1);
    return p;
}

std::vector<uint8_t> level_file(uint16_t levels, uint8_t fill) {
    std::vector<uint8_t> bytes(48 + 300u * levels, fill);
    for (size_t i = 0; i < 48; ++i) bytes[i] = 0;
    bytes[4] = uint8_t(levels >> 8);
    bytes[5] = uint8_t(levels);
    return bytes;
}

std::vector<uint8_t> builtin_level_file(uint32_t file) {
    const LevelFileSpec& spec = kLevelFiles[file];
    std::vector<uint8_t> bytes = level_file(spec.levels, 0);
    for (uint32_t level = 0; level < spec.levels; ++level) {
        const std::vector<uint8_t> board = board_of(kLevelWalls[(spec.firstDesign + level) % 3]);
        std::copy(board.begin(), board.end(), bytes.begin() + 48 + 300 * level);
    }
    return bytes;
}

Rgb palette_colour(uint32_t index) {
    // The named colours first, the dying player's greys at 32 to 47, a
    // colour ramp elsewhere and black last.
    static constexpr Rgb kNamed[] = {{255, 255, 255}, {230, 30, 30},   {250, 220, 40}, {40, 70, 210},
                                     {250, 130, 190}, {128, 128, 128}, {40, 200, 80},  {12, 12, 48},
                                     {250, 150, 30},  {40, 210, 230},  {64, 64, 64},   {200, 200, 200}};
    if (index < std::size(kNamed)) return kNamed[index];
    if (index == 255) return {0, 0, 0};
    if (index >= 32 && index < 48) {
        const auto grey = uint8_t(240 - 12 * (index - 32));
        return {grey, grey, grey};
    }
    return {uint8_t(index * 5), uint8_t(index * 3), uint8_t(255 - index)};
}

void make_game_folder(const TempFolder& folder) {
    const auto sidecar = [&](const std::string& relative, const std::string& file_type,
                             const std::vector<uint8_t>& bytes) {
        write_with_sidecar(folder, relative, file_type, bytes);
    };
    folder.make_folder("Levels");
    folder.make_folder("Music");
    folder.make_folder("Music Plugs");
    for (uint32_t i = 0; i < kLevelFileCount; ++i)
        sidecar(std::string("Levels/") + kLevelFiles[i].name, "MZlv", builtin_level_file(i));
    sidecar("Music/Song", "MODf", {4, 5, 6});
    sidecar("Music Plugs/MOD", "IMPL", {7, 8, 9});
}

void make_data_folder(const TempFolder& folder) {
    folder.make_folder("Levels");
    write_with_sidecar(folder, std::string("Levels/") + kUserLevelName, "MZlv",
                       level_file(kUserLevelLevels, kUserLevelFill));
}

std::vector<uint8_t> game_fork() {
    ResourceForkBuilder fork;
    fork.add(fork_type("clut"), 128, colour_table());
    fork.add(fork_type("MENU"), 3, menu_bytes(3, 0xFFFFFFFFu, "Levels", {}));
    for (uint32_t k = 0; k < kEffectCount; ++k) {
        const std::string name = "effect " + std::to_string(k);
        fork.add(fork_type("TEXT"), static_cast<int16_t>(128 + k),
                 std::vector<uint8_t>(name.begin(), name.end()));
    }
    return fork.build().bytes;
}

}  // namespace synthetic_game
