// The synthetic game's files: its resource fork, its level files, its game
// folder and the data folder a previous run left, every file with its Finder
// information in an AppleDouble sidecar (the folders carry none, as archives
// unpacked from macOS often leave them); and the sample patterns.
#include "tests/kit/apple_double_writer.h"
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
        uint8_t* entry = bytes.data() + 8 + 8 * i;
        entry[1] = uint8_t(i);
        entry[2] = uint8_t(255 - i);   // red
        entry[4] = uint8_t(i * 3);     // green
        entry[6] = uint8_t(i ^ 0x5A);  // blue
    }
    return bytes;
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

void make_game_folder(const TempFolder& folder) {
    const auto sidecar = [&](const std::string& relative, const std::string& file_type,
                             const std::vector<uint8_t>& bytes) {
        write_with_sidecar(folder, relative, file_type, bytes);
    };
    folder.make_folder("Levels");
    folder.make_folder("Music");
    folder.make_folder("Music Plugs");
    for (const LevelFileSpec& file : kLevelFiles)
        sidecar(std::string("Levels/") + file.name, "MZlv", level_file(file.levels, file.fill));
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
    return fork.build().bytes;
}

}  // namespace synthetic_game
