// The polling stop of the frame loop. A game that waits for a key outside
// its main loop may spin on EventAvail or GetNextEvent: the call answers "no
// event" and the game asks again at once. Within one tick virtual time
// stands still and no record is queued, so once a pass comes back to the
// same call with every register as the pass before, each further pass of
// the tick would be that same empty poll, and the tick may end there: the
// game can see no difference but how many empty passes it made.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "guest/core/guest_state.h"
#include "guest/game/import_stubs.h"

class ProbeEmptyPoll {
  public:
    // At the start of every slice, after the input step, with the game at
    // `pc`. A poll is a call to EventAvail or GetNextEvent with no record in
    // the mailbox.
    void arrive(uint32_t pc, const GuestState& state, bool recordWaiting) {
        const bool poll = (pc == game_stubs::EventAvail || pc == game_stubs::GetNextEvent) && !recordWaiting;
        previous_ = last_;
        last_.reset();
        if (poll) last_ = Arrival{pc, state};
    }
    // After the service, with the call's answer in r3: a poll that found a
    // record ends the run of empty polls.
    void answered(const GuestState& state) {
        if (last_ && state.r[3] != 0) last_.reset();
    }
    // True when the game stands at the empty poll it made in the slice
    // before, with the same registers: the tick may end here, the call unserviced.
    bool repeated() const {
        return last_ && previous_ && last_->pc == previous_->pc &&
               same_registers(last_->state, previous_->state);
    }
    // A new tick: virtual time moved, so a pass may see something new.
    void reset() {
        last_.reset();
        previous_.reset();
    }

  private:
    struct Arrival {
        uint32_t pc;
        GuestState state;
    };
    static bool same_registers(const GuestState& a, const GuestState& b) {
        return std::equal(std::begin(a.r), std::end(a.r), std::begin(b.r)) && a.lr == b.lr &&
               a.ctr == b.ctr && a.cr == b.cr && a.xer == b.xer &&
               std::equal(std::begin(a.fpr), std::end(a.fpr), std::begin(b.fpr));
    }
    std::optional<Arrival> last_;
    std::optional<Arrival> previous_;
};
