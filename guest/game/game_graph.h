// The game's run function. The game's program is built once, from block 0 as
// it is loaded, and kept here; mazzle_graph_run runs it. Until a program is
// installed no address has code, so every run stops with 2 after the head's
// tests, exactly as at an address without code.
#pragma once

#include <memory>

#include "guest/core/guest_program.h"
#include "guest/core/guest_state.h"

// Makes `program` the game's program (null removes it). Replacing the program
// is only done between runs, on the main thread.
void mazzle_graph_install(std::unique_ptr<const GuestProgram> program);

// The installed program, or null.
const GuestProgram* mazzle_graph_program();

// Runs the game's code from control->pc until one of the run results
// (GuestRunResult). A null state or control answers 2 and touches nothing.
int mazzle_graph_run(GuestState* state, RunControl* control);
