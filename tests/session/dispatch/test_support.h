// Ground of the dispatcher tests: a session over a synthetic game fork with
// the start-up stage switched on, and a helper that stands the guest at a
// stub with chosen registers and dispatches the call.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "session/dispatch/dispatch.h"
#include "session/dispatch/stubs.h"
#include "session/exploration.h"
#include "tests/session/session_test_support.h"

namespace dispatch_test {

using session_test::hex;

// The caller's return address, with the low bits set that completion clears.
inline constexpr uint32_t kCallerLr = 0x10003459u;
inline constexpr uint32_t kResume = 0x10003458u;
inline constexpr uint32_t kStack = 0x1004E000u;      // r1: the boot stack
inline constexpr uint32_t kCallerToc = 0x1002A3A0u;  // r2
// Guest memory no zone uses: argument records of the tests go here.
inline constexpr uint32_t kScratch = 0x101C0000u;

struct Outcome {
    uint32_t status;
    uint32_t pc;
};

inline std::string route_text(DispatchRoute route) {
    return std::string(dispatch_route_name(route)) + " (kind " +
           std::to_string(static_cast<int>(route.kind)) + ", arm " + std::to_string(route.arm) + ")";
}

// A test name from a case's description: letters and digits kept, the rest '_'.
inline std::string case_name(const char* what, size_t index) {
    std::string name;
    for (const char* c = what; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name + "_" + std::to_string(index);
}

inline bool same_route(DispatchRoute a, DispatchRoute b) {
    return a.kind == b.kind && a.arm == b.arm;
}

inline DispatchRoute arm(uint32_t number) {
    return {DispatchRouteKind::kArm, number};
}
inline constexpr DispatchRoute kMenuBridge{DispatchRouteKind::kMenuBridge, 0};
inline constexpr DispatchRoute kResourceBridge{DispatchRouteKind::kResourceBridge, 0};
inline constexpr DispatchRoute kMemoryBridge{DispatchRouteKind::kMemoryBridge, 0};
inline constexpr DispatchRoute kRefused{DispatchRouteKind::kRefused, 0};

class DispatchTest : public ::testing::Test {
  public:
    void SetUp() override {
        session = ground.create(fork());
        ASSERT_NE(session, nullptr);
        exploration_configure_startup(session, ground.dataFolder.fd());
        g().r[1] = kStack;
        g().r[2] = kCallerToc;
    }

    // The game fork the session is made over; tests may give their own.
    virtual ResourceFork fork() { return session_test::game_fork(); }

    GuestState& g() { return ground.state(); }
    GuestMemoryFixture& mem() { return ground.memory; }

    // Sets the registers, stands at `stub` and dispatches.
    Outcome call(uint32_t stub, std::initializer_list<std::pair<int, uint32_t>> registers = {},
                 uint32_t lr = kCallerLr) {
        for (const auto& [n, value] : registers) g().r[n] = value;
        g().lr = lr;
        uint32_t pc = stub;
        const uint32_t status = exploration_dispatch(session, &g(), &pc);
        return {status, pc};
    }

    DispatchRoute route(uint32_t stub, std::initializer_list<std::pair<int, uint32_t>> registers = {},
                        uint32_t lr = kCallerLr) {
        for (const auto& [n, value] : registers) g().r[n] = value;
        g().lr = lr;
        return dispatch_select(session, &g(), stub);
    }

    // Makes a zone of the session over its guest range.
    void make_zone(ClassicHeap& zone, uint32_t base, uint32_t length) {
        ASSERT_EQ(classic_heap_init(&zone, &g(), base, length), 0);
    }
    void make_zone_b() { make_zone(session->zoneB, 0x10400000u, 0x800000u); }
    void make_zone_c() { make_zone(session->zoneC, 0x10080000u, 0x100000u); }

    // A new handle of `size` bytes in the zone (r3 is restored afterwards).
    uint32_t new_handle(ClassicHeap& zone, uint32_t size) {
        const uint32_t saved = g().r[3];
        EXPECT_EQ(classic_new_handle(&zone, &g(), size, 1), 0);
        const uint32_t handle = g().r[3];
        g().r[3] = saved;
        return handle;
    }
    uint32_t new_ptr(ClassicHeap& zone, uint32_t size) {
        const uint32_t saved = g().r[3];
        EXPECT_EQ(classic_new_ptr(&zone, &g(), size, 1), 0);
        const uint32_t pointer = g().r[3];
        g().r[3] = saved;
        return pointer;
    }

    // Writes a Pascal string into guest memory.
    void write_pascal(uint32_t address, const std::string& text) {
        mem().write8(address, static_cast<uint32_t>(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            mem().write8(address + 1 + static_cast<uint32_t>(i), uint8_t(text[i]));
    }

    session_test::SessionGround ground;
    Exploration* session = nullptr;
};

}  // namespace dispatch_test
