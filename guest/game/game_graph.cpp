#include "guest/game/game_graph.h"

#include "guest/core/program_slot.h"
#include "guest/game/address_map.h"

namespace {

// The one game program, owned here for the rest of the process.
ProgramSlot& game_slot() {
    static ProgramSlot slot{kGameLiveHooks};
    return slot;
}

}  // namespace

void mazzle_graph_install(std::unique_ptr<const GuestProgram> program) {
    game_slot().install(std::move(program));
}

const GuestProgram* mazzle_graph_program() {
    return game_slot().program();
}

int mazzle_graph_run(GuestState* state, RunControl* control) {
    return game_slot().run(state, control);
}
