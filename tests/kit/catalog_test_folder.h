// Helpers of the file-service tests: host files with their AppleDouble
// sidecars, a small guest memory, and Pascal strings in it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/kit/apple_double_writer.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/temp_folder.h"

inline constexpr uint32_t kSmallGuestSize = 0x10000u;
inline constexpr uint32_t kGuestEnd = kGuestBase + kSmallGuestSize;

// Writes a file (or makes a folder when `folder`) at `relative` with a sidecar
// beside it carrying Finder information of the given type and creator.
inline void add_with_sidecar(const TempFolder& dir, const std::string& relative,
                             const std::string& type = "TEXT", const std::string& creator = "XMaz",
                             bool folder = false, const std::vector<uint8_t>& bytes = {'x'},
                             uint16_t flags = 0) {
    if (folder) {
        dir.make_folder(relative);
    } else {
        dir.write_file(relative, bytes);
    }
    size_t slash = relative.rfind('/');
    std::string sidecar = slash == std::string::npos
                              ? "._" + relative
                              : relative.substr(0, slash + 1) + "._" + relative.substr(slash + 1);
    dir.write_file(sidecar,
                   AppleDoubleWriter().finder_info(finder_info_bytes(type, creator, flags, 0x33)).build());
}

inline void put_pascal(GuestMemoryFixture& guest, uint32_t address, const std::string& text) {
    guest.write8(address, static_cast<uint32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        guest.write8(address + 1 + static_cast<uint32_t>(i), uint8_t(text[i]));
}

inline std::string get_pascal(const GuestMemoryFixture& guest, uint32_t address) {
    std::string out;
    uint32_t length = guest.read8(address);
    for (uint32_t i = 0; i < length; ++i) out += static_cast<char>(guest.read8(address + 1 + i));
    return out;
}

inline std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        out += b;
    }
    return out;
}
