// WaitNextEvent, EventAvail, GetNextEvent and FlushEvents over the one-slot
// input mailbox. There is no queue: the host decides what waits in the
// mailbox and when.
#include "toolbox/events/calls.h"

#include <cstring>

#include "guest/core/guest_memory.h"

namespace {

uint32_t queued_kind(const ClassicWindowState& window) {
    if (window.eventPending == 0) return kNullEvent;
    return (uint32_t{window.queuedEvent[0]} << 8) | window.queuedEvent[1];
}

bool kind_in_mask(uint32_t kind, uint32_t mask) {
    return kind < 32 && ((mask >> kind) & 1u) != 0;
}

// The 16 bytes of a guest event record, or null when they leave guest memory.
uint8_t* record_bytes(const GuestState* state, uint32_t address) {
    return guest_range(state, address, kEventRecordSize);
}

// `when` cannot fault once the record's range was accepted.
void write_when(GuestState* state, uint32_t record, uint32_t ticks) {
    ppc_store32_unaligned(state, record + kEventWhenOffset, ticks);
}

// Counts a record handed to the game and notes the arrow keys delivered.
void count_delivery(ClassicWindowState* window, uint32_t kind) {
    window->eventPending = 0;
    window->eventsDelivered += 1;
    if (kind == kNullEvent) return;
    window->inputEventsDelivered += 1;
    const uint32_t character = window->queuedEvent[kEventCharOffset];
    if ((kind == kKeyDown || kind == kAutoKey) && character >= 28 && character <= 31) {
        window->directionMask |= 1u << (character - 28);
    }
}

// The game's loading and idle loop only sleeps; the mailbox is not looked at.
int wait_while_loading(ClassicWindowState* window, GuestState* state) {
    const uint32_t sleep = state->r[5];
    if (state->r[3] != kLoadingEventMask || state->r[6] != 0 || sleep == 0 || sleep > kLoadingMaxSleep ||
        window->ticks > 0xFFFFFFFFu - sleep) {
        return 2;
    }
    const uint32_t record = state->r[4];
    uint8_t* bytes = record_bytes(state, record);
    if (bytes == nullptr) return 1;
    std::memset(bytes, 0, kEventRecordSize);
    window->ticks += sleep;
    write_when(state, record, window->ticks);
    state->r[3] = 0;
    return 0;
}

int wait_for_mailbox(ClassicWindowState* window, GuestState* state) {
    const bool at_main_loop = state->lr == kMainLoopWaitReturn || window->liveInput != 0;
    if (!at_main_loop || (window->eventPending == 0 && window->liveInput == 0)) return 2;
    const uint32_t kind = queued_kind(*window);
    if ((kind != kNullEvent && !kind_in_mask(kind, state->r[3])) || state->r[6] != 0) return 2;
    const uint32_t record = state->r[4];
    uint8_t* bytes = record_bytes(state, record);
    if (bytes == nullptr) return 1;

    if (window->eventPending != 0) {
        std::memcpy(bytes, window->queuedEvent, kEventRecordSize);
    } else {
        // The null record carries the pointer position with the button up,
        // written as aligned halfwords like the Toolbox's own record.
        std::memset(bytes, 0, kEventRecordSize);
        if (ppc_store16(state, record + kEventWhereVOffset, static_cast<uint16_t>(window->mouseV)) != 0 ||
            ppc_store16(state, record + kEventWhereHOffset, static_cast<uint16_t>(window->mouseH)) != 0 ||
            ppc_store16(state, record + kEventModifiersOffset, kButtonUpModifier) != 0) {
            return 1;
        }
    }
    write_when(state, record, window->ticks);
    count_delivery(window, kind);
    state->r[3] = kind != kNullEvent ? 1 : 0;
    return 0;
}

}  // namespace

int classic_wait_next_event(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr) return 2;
    if (state->lr == kLoadingWaitReturn) return wait_while_loading(window, state);
    return wait_for_mailbox(window, state);
}

int classic_event_avail(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr) return 2;
    if (window->eventPending == 0 && window->liveInput == 0) return 2;
    const uint32_t kind = queued_kind(*window);
    const uint32_t record = state->r[4];
    uint8_t* bytes = record_bytes(state, record);
    if (bytes == nullptr) return 1;
    const bool available = kind != kNullEvent && kind_in_mask(kind, state->r[3]);
    if (available) {
        std::memcpy(bytes, window->queuedEvent, kEventRecordSize);
    } else {
        std::memset(bytes, 0, kEventRecordSize);
    }
    write_when(state, record, window->ticks);
    state->r[3] = available ? 1 : 0;
    return 0;
}

int classic_get_next_event(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr) return 2;
    const uint32_t record = state->r[4];
    uint8_t* bytes = record_bytes(state, record);
    if (bytes == nullptr) return 1;
    const uint32_t kind = queued_kind(*window);
    const bool taken = kind != kNullEvent && kind_in_mask(kind, state->r[3]);
    std::memset(bytes, 0, kEventRecordSize);
    state->r[3] = 0;
    if (taken) {
        std::memcpy(bytes, window->queuedEvent, kEventRecordSize);
        count_delivery(window, kind);
        state->r[3] = 1;
    }
    write_when(state, record, window->ticks);
    return 0;
}

int classic_flush_events(ClassicWindowState* window, GuestState* state) {
    if (window == nullptr || state == nullptr || state->r[4] != 0) return 2;
    if (window->eventPending != 0 && kind_in_mask(queued_kind(*window), state->r[3]))
        window->eventPending = 0;
    return 0;
}
