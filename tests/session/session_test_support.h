// Shared ground of the session tests: guest memory, a game folder and a data
// folder on the host, a synthetic game fork holding 'clut' 128, and a session
// made over them that is destroyed with its guest memory at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "session/exploration.h"
#include "tests/kit/apple_double_writer.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/resource_fork_builder.h"
#include "tests/kit/temp_folder.h"

namespace session_test {

inline std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// A 'clut' of 256 entries, values 0..255, with colours recognisable per index.
inline std::vector<uint8_t> clut_bytes() {
    std::vector<uint8_t> bytes(8 + 256 * 8, 0);
    bytes[3] = 0x2A;  // ctSeed
    bytes[6] = 0x00;  // ctSize 255
    bytes[7] = 0xFF;
    for (uint32_t i = 0; i < 256; ++i) {
        uint8_t* entry = bytes.data() + 8 + 8 * i;
        entry[1] = static_cast<uint8_t>(i);          // value
        entry[2] = static_cast<uint8_t>(i);          // red
        entry[4] = static_cast<uint8_t>(255 - i);    // green
        entry[6] = static_cast<uint8_t>(i * 7 + 3);  // blue
    }
    return bytes;
}

// The game's fork as the tests stand it in: 'clut' 128, the level menu
// ('MENU' 3) and a string list.
inline ResourceFork game_fork(bool with_clut = true) {
    ResourceForkBuilder builder;
    if (with_clut) builder.add(fork_type("clut"), 128, clut_bytes());
    builder.add(fork_type("MENU"), 3, menu_bytes(3, 0xFFFFFFFFu, "Levels", {{"Level 1"}, {"Zub Gardens"}}));
    builder.add(fork_type("STR#"), 200, string_list_bytes({"Mazzle"}));
    return builder.build();
}

// Synthetic stand-ins for the host's images, only their lengths matter here.
inline std::vector<uint8_t> image_of(uint64_t length, uint8_t fill = 0x5A) {
    return std::vector<uint8_t>(static_cast<size_t>(length), fill);
}

// Guest memory, the game folder (with Levels, Music and Music Plugs) and the
// data folder; the session is made by the test.
class SessionGround {
  public:
    explicit SessionGround(uint32_t guest_size = kGuestSize) : memory(kGuestBase, guest_size) {
        gameFolder.make_folder("Levels");
        gameFolder.make_folder("Music");
        gameFolder.make_folder("Music Plugs");
        // Files with their Finder information beside them, as the folder snapshots want.
        gameFolder.write_file("Levels/Level 1", {1, 2, 3});
        gameFolder.write_file("Levels/._Level 1", sidecar("MZlv"));
        gameFolder.write_file("Music/Song", {4, 5, 6});
        gameFolder.write_file("Music/._Song", sidecar("MODf"));
        GuestState& s = state();
        for (uint32_t i = 0; i < 32; ++i) s.r[i] = 0xA0000000u + i;
        s.r[1] = 0x1004E000u;  // a boot-stack address: TOC stores land in guest memory
        s.r[2] = 0x1002A3A0u;
        s.lr = 0x10003458u;
    }
    ~SessionGround() { destroy(); }

    GuestState& state() { return memory.state(); }

    static std::vector<uint8_t> sidecar(const std::string& type) {
        return AppleDoubleWriter().finder_info(finder_info_bytes(type, "XMaz")).build();
    }

    Exploration* create(const ResourceFork& fork) {
        forkBytes = fork.bytes;
        session = exploration_create(&state(), gameFolder.fd(), forkBytes.data(), forkBytes.size());
        return session;
    }
    Exploration* create() { return create(game_fork()); }

    void destroy() {
        exploration_destroy(session, &state());
        session = nullptr;
    }

    GuestMemoryFixture memory;
    TempFolder gameFolder;
    TempFolder dataFolder;
    std::vector<uint8_t> forkBytes;  // borrowed by the session; lives as long as it
    Exploration* session = nullptr;
};

}  // namespace session_test
