/*
 * Frees slots in the session's table of locked zone B handles: one slot for a handle just disposed
 * of, or every slot whose handle no longer resolves.
 */
#include "session/handle_locks.h"

#include "toolbox/memory/heap.h"

void session_forget_locked_handle(Exploration& session, uint32_t handle) {
    if (handle == 0) return;
    for (uint32_t& slot : session.lockedHandles)
        if (slot == handle) slot = 0;
}

void session_forget_released_locks(Exploration& session, const GuestState& state) {
    for (uint32_t& slot : session.lockedHandles) {
        uint32_t address = 0;
        uint32_t size = 0;
        // Any nonzero resolve status counts as released; the resolved address and size are not
        // used.
        if (slot != 0 && classic_heap_resolve(&session.zoneB, &state, slot, &address, &size) != 0) slot = 0;
    }
}
