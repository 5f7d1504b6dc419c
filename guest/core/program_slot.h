// Where a run function keeps its program: the game's and the music plug-in's
// run functions each own one slot, filled once when their code block is
// loaded. With the slot empty no address has code: a run makes the head's
// tests (with the hooks the program will have) and stops with 2 after one
// counted step, exactly as at an address without code.
#pragma once

#include <memory>
#include <span>

#include "guest/core/guest_program.h"

class ProgramSlot {
  public:
    explicit ProgramSlot(std::span<const uint32_t> live_hooks) : live_hooks_(live_hooks) {}

    // Replacing the program is done only between runs, on the main thread.
    void install(std::unique_ptr<const GuestProgram> program) { program_ = std::move(program); }
    const GuestProgram* program() const { return program_.get(); }

    // A null state or control answers 2 and touches nothing.
    int run(GuestState* state, RunControl* control) const;

  private:
    std::span<const uint32_t> live_hooks_;
    std::unique_ptr<const GuestProgram> program_;
};
