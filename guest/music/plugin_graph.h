// The music plug-in's run function. Its program is built from a private
// copy of the plug-in's code block when the host copies the block into guest
// memory, so a later guest store into the block never changes what runs. The
// plug-in has its own code set: 22 routines, 16 import stubs, no pointer-call
// glue, the one extra kind lhzx, no floating-point carriers and no live-play
// hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "guest/core/guest_program.h"
#include "guest/core/guest_state.h"

// The plug-in's code set over a block placed at kPluginCodeAddress.
CodeSetLayout mod_plugin_code_set();

// Copies the code block into guest memory at kPluginCodeAddress and builds
// the plug-in's program from the same bytes. 0 on success; 1 when the block
// does not fit guest memory or the program cannot be built (then nothing is
// copied and *error says why).
int mod_plugin_load_code(GuestState* state, const uint8_t* block, size_t size, std::string* error);

// The installed program, or null before mod_plugin_load_code.
const GuestProgram* mod_relocated_graph_program();

// Runs the plug-in from control->pc until one of the run results.
int mod_relocated_graph_run(GuestState* state, RunControl* control);
