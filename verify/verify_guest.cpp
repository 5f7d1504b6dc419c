/*
 * Reads the game's preferences handle, then the master pointer it holds, giving the record address
 * the checks use.
 */
#include "verify/verify_guest.h"

#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"

bool verify_preferences_record(const GuestState& guest, uint32_t* record) {
    uint32_t handle = 0;
    return ppc_load32(&guest, game_globals::preferencesHandle.address, &handle) == 0 &&
           ppc_load32(&guest, handle, record) == 0;
}
