// The game's three event calls and which queued input record each may take.
// The host's frame loop and the kit runner hand records over by these rules.
#pragma once

#include <cstdint>

#include "guest/game/address_map.h"
#include "guest/game/import_stubs.h"

// An import stub: the host services the call before the game runs on.
inline bool game_is_import_stub(uint32_t pc) {
    return pc >= kStubAreaStart && pc <= kStubLast;
}

// WaitNextEvent, EventAvail or GetNextEvent.
inline bool game_is_event_call(uint32_t pc) {
    return pc == game_stubs::WaitNextEvent || pc == game_stubs::EventAvail || pc == game_stubs::GetNextEvent;
}

// A null record (kind 0) only at the main loop's WaitNextEvent; any other
// kind when the call's event mask has its bit.
inline bool game_event_eligible(uint32_t kind, uint32_t pc, uint32_t mask) {
    return kind == 0 ? pc == game_stubs::WaitNextEvent : kind < 32 && ((mask >> kind) & 1u) != 0;
}
