// The synthetic game booted on a real session, as the host does it: the
// blocks placed, the session made over the game and data folders, both boot
// phases with the host's steps between them, then live play at the main
// loop's wait. Shared by every test that needs the kit game running (the
// session's end-to-end tests, the host's audio output).
//
// Header only: the kit library itself knows nothing of the session, so only
// executables that link the session include this.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "guest/game/game_boot.h"
#include "guest/game/game_graph.h"
#include "guest/game/game_image.h"
#include "session/dispatch/dispatch.h"
#include "session/exploration.h"
#include "session/level_catalog.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/kit_boot_steps.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/temp_folder.h"

namespace synthetic_game {

class KitSession {
  public:
    KitSession() = default;
    KitSession(const KitSession&) = delete;
    KitSession& operator=(const KitSession&) = delete;
    ~KitSession() { close(); }

    // Builds the game and its folders, places its blocks and makes the session.
    ::testing::AssertionResult open() {
        image = build();
        make_game_folder(gameFolder);
        make_data_folder(dataFolder);
        const std::string failed = kit_open_session(g(), image, gameFolder.fd(), dataFolder.fd(), &session);
        if (!failed.empty()) return ::testing::AssertionFailure() << failed;
        return ::testing::AssertionSuccess();
    }

    // Destroys the session (which calls a connected audio stop hook) and
    // removes the game's program. Safe to call twice.
    void close() {
        if (session != nullptr) exploration_destroy(session, &g());
        session = nullptr;
        mazzle_graph_install(nullptr);
    }

    GuestState& g() { return memory.state(); }

    static std::string hex(uint64_t value) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
        return text;
    }

    std::string outcome_text(const GameBootOutcome& outcome) {
        const DispatchRoute route = dispatch_select(session, &memory.state(), outcome.pc);
        return std::string(game_boot_status_text(outcome.status)) + ": run " +
               std::to_string(outcome.run_result) + ", service " + std::to_string(outcome.service_status) +
               " at pc " + hex(outcome.pc) + " lr " + hex(outcome.lr) + " (" + dispatch_route_name(route) +
               "), after " + std::to_string(outcome.calls) + " calls / " + std::to_string(outcome.passes) +
               " passes";
    }

    ::testing::AssertionResult between_phases() {
        const std::string refused = kit_between_phases(session, g(), images);
        if (!refused.empty()) return ::testing::AssertionFailure() << refused;
        return ::testing::AssertionSuccess();
    }

    bool at_main_loop_wait() const {
        return control.pc == kWaitNextEvent && memory.state().lr == kMainLoopWaitReturn;
    }

    // Both boot phases with the host's steps between them; the outcomes
    // stay for the checks.
    ::testing::AssertionResult boot() {
        game_boot_prepare(&g(), &control);
        const BootDispatcher dispatcher{&exploration_boot_service, session};
        phase1 = game_boot_phase1(&g(), &control, dispatcher);
        if (phase1.status != kBootPhaseDone) return ::testing::AssertionFailure() << outcome_text(phase1);
        if (control.pc != kNewGWorld)
            return ::testing::AssertionFailure() << "phase 1 ended at " << hex(control.pc);
        const ::testing::AssertionResult between = between_phases();
        if (!between) return between;
        phase2 = game_boot_phase2(&g(), &control, dispatcher);
        if (phase2.status != kBootPhaseDone) return ::testing::AssertionFailure() << outcome_text(phase2);
        if (!at_main_loop_wait())
            return ::testing::AssertionFailure() << "pc " << hex(control.pc) << " lr " << hex(g().lr);
        return ::testing::AssertionSuccess();
    }

    // What the host does once the boot stands at the main loop's wait,
    // before it connects audio: live input, the live stop value, the user's
    // level copy published.
    ::testing::AssertionResult go_live() {
        exploration_set_live_input(session);
        control.stop = kLivePlayStop;
        const std::string name = kUserLevelName;
        std::vector<uint8_t> pascal(1, static_cast<uint8_t>(name.size()));
        pascal.insert(pascal.end(), name.begin(), name.end());
        const std::vector<uint8_t> copy = dataFolder.read_file("Levels/" + name);
        if (exploration_session_publish_level(session, &g(), pascal.data(), copy.data(), copy.size(),
                                              &publishedIndex) != 0)
            return ::testing::AssertionFailure() << "publishing " << name;
        return ::testing::AssertionSuccess();
    }

    // open, boot and go_live in one.
    ::testing::AssertionResult start_live() {
        ::testing::AssertionResult step = open();
        if (step) step = boot();
        if (step) step = go_live();
        return step;
    }

    std::vector<uint8_t> guest_bytes(uint32_t address, uint32_t length) const {
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(memory.read8(address + i));
        return bytes;
    }

    GuestMemoryFixture memory{kGuestBase, kGuestSize};
    TempFolder gameFolder;
    TempFolder dataFolder;
    Image image;
    Exploration* session = nullptr;
    RunControl control{};
    GameBootOutcome phase1;
    GameBootOutcome phase2;
    uint32_t publishedIndex = 0xFFFFFFFFu;
    KitBootImages images;
};

}  // namespace synthetic_game
