/*
 * KitRunner runs the kit game on a guest memory fixture. The constructor builds the image and game
 * folder, boot runs both boot phases through the session, and tick advances virtual time and then
 * runs slices of guest code until one ends the tick. Queued classic event records go to the
 * session only while the guest sits at an event call. call_routine and redirect start a guest
 * routine whose return address is kHostCallInSentinel. The read methods read game variables from
 * the guest state, and the first failure is kept in failure_.
 */
#include "tests/kit/kit_runner.h"

#include "guest/game/address_map.h"
#include "guest/game/event_calls.h"
#include "guest/game/game_boot.h"
#include "guest/game/game_graph.h"
#include "guest/game/game_image.h"
#include "guest/game/live_play.h"
#include "session/dispatch/dispatch.h"
#include "session/input_mailbox.h"
#include "session/virtual_time.h"
#include "tests/kit/kit_boot_steps.h"

namespace synthetic_game {

namespace {

// Each tick advances the session's time by at most this many microseconds, while elapsedUS_ still
// counts the full amount.
constexpr uint32_t kLargestTimeStep = 100000;
constexpr uint32_t kEventAvail = game_stubs::EventAvail;

}  // namespace

// A null data folder makes the runner create and own one.
KitRunner::KitRunner(TempFolder* data)
    : memory_(kGuestBase, kGuestSize),
      ownData_(data == nullptr ? std::make_unique<TempFolder>() : nullptr),
      data_(data == nullptr ? ownData_.get() : data),
      image_(build()) {
    make_game_folder(gameFolder_);
}

KitRunner::~KitRunner() {
    exploration_destroy(session_, &state());
    mazzle_graph_install(nullptr);
}

// The steps run in this order: open the session, prepare, phase 1, the host's between-phase steps,
// then phase 2. After that, live input is enabled and runs stop at kLivePlayStop. Each failure
// returns a prefixed label, and no further steps run.
std::string KitRunner::boot() {
    GuestState& g = state();
    const std::string failed = kit_open_session(g, image_, gameFolder_.fd(), data_->fd(), &session_);
    if (!failed.empty()) return failed;

    game_boot_prepare(&g, &control_);
    const BootDispatcher dispatcher{&exploration_boot_service, session_};
    const GameBootOutcome phase1 = game_boot_phase1(&g, &control_, dispatcher);
    if (phase1.status != kBootPhaseDone)
        return std::string("phase 1: ") + game_boot_status_text(phase1.status);
    const std::string refused = kit_between_phases(session_, g, images_);
    if (!refused.empty()) return "between the phases: " + refused;
    const GameBootOutcome phase2 = game_boot_phase2(&g, &control_, dispatcher);
    if (phase2.status != kBootPhaseDone)
        return std::string("phase 2: ") + game_boot_status_text(phase2.status);
    exploration_set_live_input(session_);
    control_.stop = kLivePlayStop;
    return {};
}

// Only the first failure is kept; later ones are dropped.
void KitRunner::fail(const std::string& text) {
    if (failure_.empty()) failure_ = text;
}

void KitRunner::queue(const classic_event::Fields& fields) {
    queue_.push_back(fields);
}

void KitRunner::click(int16_t h, int16_t v) {
    classic_event::Fields f;
    f.what = classic_event::kMouseDown;
    f.whereH = h;
    f.whereV = v;
    queue(f);
}

void KitRunner::key(uint8_t character, uint8_t key_code) {
    classic_event::Fields f;
    f.what = classic_event::kKeyDown;
    f.message = classic_event::key_message(key_code, character);
    queue(f);
}

// A null event (what left at its default) with the button up, carrying only the pointer position.
void KitRunner::move_pointer(int16_t h, int16_t v) {
    classic_event::Fields f;
    f.whereH = h;
    f.whereV = v;
    f.modifiers = classic_event::kButtonUp;
    queue(f);
}

// The first eligible record goes into the mailbox: a null record only at
// WaitNextEvent, others when the call's mask has their bit.
bool KitRunner::hand_over_input() {
    const uint32_t pc = control_.pc;
    // The session already holding an event, or the pc not being at an event call, means nothing to
    // hand over, and that is not a failure.
    if (!game_is_event_call(pc) || exploration_event_pending(session_) != 0) return true;
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (!game_event_eligible(it->what, pc, state().r[3])) continue;
        uint8_t record[classic_event::kRecordLength];
        classic_event::pack(*it, record);
        if (exploration_queue_event(session_, record, sizeof record) != 0) {
            fail("input refused");
            return false;
        }
        // At EventAvail the record stays queued, since that call only looks at the event; the call
        // that takes it removes it.
        if (pc != kEventAvail) queue_.erase(it);
        break;
    }
    return true;
}

// One slice; false when the tick ends.
bool KitRunner::slice() {
    GuestState& g = state();
    if (!hand_over_input()) return false;
    if (game_is_import_stub(control_.pc)) {
        const uint32_t stub = control_.pc;
        const uint32_t served = exploration_dispatch(session_, &g, &control_.pc);
        if (served != 0) {
            fail("service refused at stub " + std::to_string(stub) + ": " + std::to_string(served));
            return false;
        }
        // The event shown to EventAvail is withdrawn from the mailbox, so the next event call gets
        // it from queue_ again.
        if (stub == kEventAvail) exploration_cancel_queued_event(session_);
    }
    control_.steps = 0;
    control_.budget = kLiveSliceBudget;
    // During a redirect, stop stays at the sentinel. Otherwise, with the keyboard check on, stop
    // is cleared while already at the checkpoint so the run can leave it, and set to the
    // checkpoint otherwise.
    const bool redirected = control_.stop == kHostCallInSentinel;
    if (keyboardCheck_ && !redirected)
        control_.stop = control_.pc == kKeyboardCheckPoint ? 0 : kKeyboardCheckPoint;
    const int result = mazzle_graph_run(&g, &control_);
    // Result 0 means the run stopped at control_.stop.
    if (result == 0) {
        if (redirected && control_.pc == kHostCallInSentinel) {
            redirectReturned_ = true;
            return false;
        }
        if (keyboardCheck_ && control_.pc == kKeyboardCheckPoint) {
            ++checkpointStops_;
            uint8_t available = 0;
            int16_t character = 0;
            if (game_read(&g, game_globals::keyAvailable, &available) != 0 ||
                game_read(&g, game_globals::lastKeyChar, &character) != 0) {
                fail("key state unreadable");
                return false;
            }
            if (available != 0) decodedKey_ = character;
            return true;
        }
        switch (game_live_hook_at(control_.pc)) {
            case LiveHook::kQuit:
                if (game_check_quit_hook(&g) != kHookAccepted) {
                    fail("the main loop returned while gameRunning is set");
                } else {
                    quit_ = true;
                }
                return false;
            case LiveHook::kPreferences:
            case LiveHook::kEditor:
                // The host would open its panel here; the kit steps over the command.
                ++panelRequests_;
                game_return_from_routine(&g, &control_);
                return false;
            case LiveHook::kNone:
                break;
        }
        fail("unexpected stop at " + std::to_string(control_.pc));
        return false;
    }
    if (result != 3 && result != 4) {
        fail("run stopped with " + std::to_string(result) + " at " + std::to_string(control_.pc));
        return false;
    }
    // Results 3 and 4 let the tick continue, except result 4 at WaitNextEvent, which ends it.
    return !(result == 4 && control_.pc == kWaitNextEvent);
}

void KitRunner::tick(uint32_t microseconds) {
    // Once a failure is kept or a redirected routine has returned, ticks do nothing.
    if (!ok() || redirectReturned_) return;
    elapsedUS_ += microseconds;
    if (exploration_advance_time(session_, &state(), std::min(microseconds, kLargestTimeStep)) != 0) {
        fail("time refused");
        return;
    }
    for (uint32_t i = 0; i < kSlicesPerTick; ++i) {
        if (!slice()) return;
    }
}

void KitRunner::run_for(uint64_t microseconds) {
    // A partial last tick is run in full, so the time spent can exceed microseconds by up to one
    // tick.
    for (uint64_t spent = 0; spent < microseconds && ok(); spent += kTickMicroseconds) tick();
}

// Saves the registers and control, sets the stack, TOC and arguments, and points the return
// address at the sentinel. It then runs up to kHostCallInRounds rounds, serving imports on result
// 4. The result is empty when the routine returned, or else what stopped it.
std::string KitRunner::call_routine(uint32_t entry, uint32_t r3, uint32_t r4) {
    GuestState& g = state();
    const GuestState saved = g;
    const RunControl savedControl = control_;
    g.r[1] = kCallInStackTop;
    g.r[2] = kGameToc;
    g.r[3] = r3;
    g.r[4] = r4;
    g.lr = kHostCallInSentinel;
    RunControl run{entry, kHostCallInSentinel, kHostCallInBudget, 0};
    std::string error = "the routine did not return";
    for (uint32_t round = 0; round < kHostCallInRounds; ++round) {
        run.steps = 0;
        const int result = mazzle_graph_run(&g, &run);
        if (result == 0) {
            error.clear();
            break;
        }
        if (result == 4) {
            const uint32_t served = exploration_dispatch(session_, &g, &run.pc);
            if (served != 0) {
                error = "call-in service refused at " + std::to_string(run.pc);
                break;
            }
        } else if (result != 3) {
            error = "call-in stopped with " + std::to_string(result) + " at " + std::to_string(run.pc);
            break;
        }
    }
    // Guest memory keeps what the routine did; the whole live state comes
    // back, as the host restores it.
    g = saved;
    control_ = savedControl;
    return error;
}

// Replaces the live control without saving it. Later slices run the routine until it reaches the
// sentinel, and then ticks stop.
void KitRunner::redirect(uint32_t entry, uint32_t r3) {
    GuestState& g = state();
    g.r[1] = kBootStackTop;
    g.r[2] = kGameToc;
    g.r[3] = r3;
    g.lr = kHostCallInSentinel;
    control_ = RunControl{entry, kHostCallInSentinel, kLiveSliceBudget, 0};
}

int16_t KitRunner::read(GameS16 variable) const {
    int16_t value = 0;
    game_read(&state(), variable, &value);
    return value;
}

uint32_t KitRunner::read(GameU32 variable) const {
    uint32_t value = 0;
    game_read(&state(), variable, &value);
    return value;
}

uint8_t KitRunner::read(GameU8 variable) const {
    uint8_t value = 0;
    game_read(&state(), variable, &value);
    return value;
}

std::string KitRunner::read_text(GameBytes buffer) const {
    std::string text;
    game_read_c_string(&state(), buffer, &text);
    return text;
}

GuestActor KitRunner::player() const {
    GuestActor actor;
    game_read_actor(&state(), 0, &actor);
    return actor;
}

// Returns the frame code that the player's frame index selects in its sprite set; the eye code is
// discarded.
int16_t KitRunner::player_picture() const {
    const GuestActor actor = player();
    int16_t frame = -1, eye = -1;
    game_sprite_frame(&state(), actor.spriteSet, actor.frameIndex, &frame, &eye);
    return frame;
}

std::vector<uint8_t> KitRunner::frame() {
    // The buffer is kFrameRgbaStride * 480 bytes; it is emptied when the session cannot produce a
    // frame.
    std::vector<uint8_t> rgba(kFrameRgbaStride * 480, 0);
    if (exploration_frame_rgba(session_, &state(), rgba.data(), rgba.size()) != 0) rgba.clear();
    return rgba;
}

}  // namespace synthetic_game
