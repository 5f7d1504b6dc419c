// A small guest machine for the QuickDraw, pixel, region, timer and utility
// tests: zero-filled guest memory at the game's addresses, big-endian pokes
// and peeks, and a hex dump for failure messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "guest/core/guest_state.h"

class TestGuest {
  public:
    explicit TestGuest(uint32_t base = 0x10000000u, uint32_t size = 0x1000000u) : memory_(size, 0) {
        state.base = base;
        state.size = size;
        state.bytes = memory_.data();
    }

    TestGuest(const TestGuest&) = delete;
    TestGuest& operator=(const TestGuest&) = delete;

    uint8_t* at(uint32_t address) { return memory_.data() + (address - state.base); }

    void put8(uint32_t a, uint32_t v) { *at(a) = static_cast<uint8_t>(v); }
    void put16(uint32_t a, uint32_t v) {
        put8(a, v >> 8);
        put8(a + 1, v);
    }
    void put32(uint32_t a, uint32_t v) {
        put16(a, v >> 16);
        put16(a + 2, v);
    }
    void put_bytes(uint32_t a, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) put8(a + static_cast<uint32_t>(i), bytes[i]);
    }
    // A Pascal string: length byte, then the text.
    void put_pstring(uint32_t a, const std::string& text) {
        put8(a, static_cast<uint32_t>(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            put8(a + 1 + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
    }

    uint32_t get8(uint32_t a) { return *at(a); }
    uint32_t get16(uint32_t a) { return (get8(a) << 8) | get8(a + 1); }
    int32_t gets16(uint32_t a) { return static_cast<int16_t>(get16(a)); }
    uint32_t get32(uint32_t a) { return (get16(a) << 16) | get16(a + 2); }
    std::vector<uint8_t> get_bytes(uint32_t a, uint32_t n) { return std::vector<uint8_t>(at(a), at(a) + n); }
    std::string get_pstring(uint32_t a) {
        const uint32_t n = get8(a);
        return std::string(reinterpret_cast<const char*>(at(a + 1)), n);
    }

    // "addr: xx xx ..." lines, 16 bytes each, for failure messages.
    std::string dump(uint32_t a, uint32_t n) {
        std::string out;
        char text[16];
        for (uint32_t i = 0; i < n; ++i) {
            if (i % 16 == 0) {
                std::snprintf(text, sizeof text, "\n%08x:", a + i);
                out += text;
            }
            std::snprintf(text, sizeof text, " %02x", get8(a + i));
            out += text;
        }
        return out;
    }

    GuestState state{};

  private:
    std::vector<uint8_t> memory_;
};

inline std::string hex32(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}
