// Plays the kit game without Qt the way the host's frame loop does: each
// tick advances the session's virtual time, hands at most one queued input
// record to each event call the game makes, services its import calls and
// runs it in slices of 50,000 steps until it waits in WaitNextEvent again or
// the tick's slices are used up. The wall-clock deadline of the host becomes
// a fixed number of slices, so a run is the same on every machine.
//
// The preferences and level-editor commands are stepped over (the host
// would open its panels there); the end of the main loop with gameRunning 0
// is the game's quit. Host call-ins (addPointsRoutine, gameSaveRoutine) run
// on their own stack as the host's glue runs them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "guest/core/guest_state.h"
#include "guest/game/game_globals.h"
#include "guest/game/game_records.h"
#include "session/exploration.h"
#include "session/input_event_record.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/kit_boot_steps.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/temp_folder.h"

namespace synthetic_game {

inline constexpr uint32_t kTickMicroseconds = 8333;  // the host's 1/120 s timer
inline constexpr uint32_t kSlicesPerTick = 64;

class KitRunner {
  public:
    // A runner over a new game folder; the data folder is `data` when given
    // (a second start on what a first one left), else a new one of its own.
    explicit KitRunner(TempFolder* data = nullptr);
    ~KitRunner();
    KitRunner(const KitRunner&) = delete;
    KitRunner& operator=(const KitRunner&) = delete;

    // Both boot phases with the host's steps between them, then live input.
    // Empty on success, else what failed.
    std::string boot();

    // One frame-loop tick; nothing once the game failed or quit.
    void tick(uint32_t microseconds = kTickMicroseconds);
    void run_for(uint64_t microseconds);
    // Ticks until `done` holds (checked after each tick) or the time passes;
    // true when it held.
    template <class Done>
    bool run_until(Done done, uint64_t limit_us) {
        for (uint64_t spent = 0; spent < limit_us && ok(); spent += kTickMicroseconds) {
            tick();
            if (done()) return true;
        }
        return false;
    }

    // The view's input queue, oldest first.
    void click(int16_t h, int16_t v);
    void key(uint8_t character, uint8_t key_code = 0);
    void move_pointer(int16_t h, int16_t v);  // a null record with the pointer there
    size_t queued() const { return queue_.size(); }

    // The keyboard check's mode: runs stop at keyboardCheckPoint, where the
    // key the play loop took is decoded.
    void set_keyboard_check(bool on) { keyboardCheck_ = on; }
    int32_t decoded_key() const { return decodedKey_; }
    uint32_t checkpoint_stops() const { return checkpointStops_; }

    // A host call-in: the routine runs to its return on the call-in stack,
    // its import calls serviced; the live registers and run control are kept.
    // Empty on success.
    std::string call_routine(uint32_t entry, uint32_t r3, uint32_t r4 = 0);
    // Points the live game at a routine, as the storage check does: from the
    // next tick the frame loop runs it, and a stop at its return ends it.
    void redirect(uint32_t entry, uint32_t r3);
    bool redirect_returned() const { return redirectReturned_; }

    int16_t read(GameS16 variable) const;
    uint32_t read(GameU32 variable) const;
    uint8_t read(GameU8 variable) const;
    std::string read_text(GameBytes buffer) const;
    GuestActor player() const;
    // The player's sprite code at its frame index (-1 when unreadable).
    int16_t player_picture() const;
    // The window's picture, 640 x 480 RGBA.
    std::vector<uint8_t> frame();

    bool ok() const { return failure_.empty() && !quit_; }
    const std::string& failure() const { return failure_; }
    bool quit() const { return quit_; }
    uint32_t panel_requests() const { return panelRequests_; }
    uint64_t elapsed_us() const { return elapsedUS_; }

    GuestState& state() { return memory_.state(); }
    const GuestState& state() const { return memory_.state(); }
    RunControl& control() { return control_; }
    const RunControl& control() const { return control_; }
    Exploration* session() { return session_; }
    TempFolder& data_folder() { return *data_; }

  private:
    void queue(const classic_event::Fields& fields);
    bool hand_over_input();
    bool slice();
    void fail(const std::string& text);

    GuestMemoryFixture memory_;
    TempFolder gameFolder_;
    std::unique_ptr<TempFolder> ownData_;
    TempFolder* data_;
    Image image_;
    Exploration* session_ = nullptr;
    RunControl control_{};
    std::deque<classic_event::Fields> queue_;
    std::string failure_;
    bool quit_ = false;
    bool keyboardCheck_ = false;
    bool redirectReturned_ = false;
    int32_t decodedKey_ = 0;
    uint32_t checkpointStops_ = 0;
    uint32_t panelRequests_ = 0;
    uint64_t elapsedUS_ = 0;
    // Synthetic stand-ins for the host's images; only their lengths matter.
    KitBootImages images_;
};

}  // namespace synthetic_game
