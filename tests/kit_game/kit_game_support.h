// Shared ground of the kit game tests: a booted runner, picture probes and
// the few scripted steps most tests begin with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/kit/kit_runner.h"

namespace kit_game_test {

namespace game = synthetic_game;
namespace gg = game_globals;

inline constexpr uint8_t kReturn = 13;
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kLeft = 28;
inline constexpr uint8_t kRight = 29;
inline constexpr uint8_t kUp = 30;
inline constexpr uint8_t kDown = 31;

struct Rect {
    int left;
    int top;
    int right;  // exclusive
    int bottom;
};

// Pixels of `rect` that the native-panels check counts as red.
inline uint32_t red_pixels(const std::vector<uint8_t>& rgba, Rect rect) {
    uint32_t count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const uint8_t* p = rgba.data() + (size_t(y) * 640 + size_t(x)) * 4;
            if (p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2]) ++count;
        }
    }
    return count;
}

// Pixels that differ between two frames inside `rect` (alpha ignored).
inline uint32_t changed_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Rect rect) {
    uint32_t count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const size_t at = (size_t(y) * 640 + size_t(x)) * 4;
            if (a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2]) ++count;
        }
    }
    return count;
}

class KitGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string booted = runner.boot();
        ASSERT_EQ(booted, "");
        // The first pass of the main loop draws the title menu.
        runner.run_for(50000);
        ASSERT_TRUE(runner.ok()) << runner.failure();
    }

    // A click on "Start Game", then the get-ready phase ended with Return.
    void start_game(bool end_ready = true) {
        runner.click(320, 215);
        ASSERT_TRUE(runner.run_until([&] { return runner.read(gg::screen) == 2; }, 500000))
            << runner.failure();
        if (!end_ready) return;
        runner.key(kReturn, 36);
        ASSERT_TRUE(runner.run_until([&] { return runner.read(gg::playEnded) != 0; }, 500000))
            << runner.failure();
    }

    std::string state_text() const {
        const GuestActor p = runner.player();
        char text[200];
        std::snprintf(text, sizeof text,
                      "screen %d lives %d food %d score %u player %d,%d dir %d dead %d pc 0x%08X",
                      runner.read(gg::screen), runner.read(gg::lives), runner.read(gg::food),
                      runner.read(gg::score), p.x, p.y, p.direction, p.dead, runner.control().pc);
        return text + (runner.failure().empty() ? std::string() : " failure: " + runner.failure());
    }

    game::KitRunner runner;
};

}  // namespace kit_game_test
