// The one-slot input mailbox and its readers.
#include "session/input_mailbox.h"

#include <cstring>

#include "guest/core/big_endian.h"
#include "session/input_event_record.h"

namespace {

constexpr uint16_t kAcceptedKinds[] = {classic_event::kNull, classic_event::kMouseDown,
                                       classic_event::kKeyDown, classic_event::kAutoKey};

// A linear search of the four accepted kinds; for example, a mouse-up record (what 2) matches none
// of them and is refused.
bool kind_accepted(uint16_t what) {
    for (uint16_t kind : kAcceptedKinds) {
        if (kind == what) return true;
    }
    return false;
}

}  // namespace

int exploration_queue_event(Exploration* session, const uint8_t* record, uint64_t length) {
    if (session == nullptr || record == nullptr || length != classic_event::kRecordLength) return 2;
    ClassicWindowState& window = session->windowState;
    // A second record is refused while one waits rather than overwriting it, so the mailbox never
    // holds more than one record.
    if (window.liveStage == 0 || window.eventPending != 0) return 2;
    // Each check comes before the first write, so a refused record leaves the mailbox, the pointer
    // and the pending flag exactly as they were.
    if (!kind_accepted(read_be16(record + classic_event::kWhatOffset))) return 2;

    // All 16 bytes are kept, the when field included, for the event services to hand on.
    std::memcpy(window.queuedEvent, record, classic_event::kRecordLength);
    // Every accepted record, a null one included, carries the pointer position.
    window.mouseH = static_cast<int16_t>(read_be16(record + classic_event::kWhereHOffset));
    window.mouseV = static_cast<int16_t>(read_be16(record + classic_event::kWhereVOffset));
    window.eventPending = 1;
    return 0;
}

// Clears only the pending flag; the next accepted record overwrites the stored bytes.
void exploration_cancel_queued_event(Exploration* session) {
    if (session != nullptr) session->windowState.eventPending = 0;
}

// Each reader answers 0 for a null session and otherwise returns the window state's counter or
// flag unchanged.
uint32_t exploration_event_pending(const Exploration* session) {
    return session != nullptr ? session->windowState.eventPending : 0;
}

uint32_t exploration_events_delivered(const Exploration* session) {
    return session != nullptr ? session->windowState.eventsDelivered : 0;
}

uint32_t exploration_input_events_delivered(const Exploration* session) {
    return session != nullptr ? session->windowState.inputEventsDelivered : 0;
}

uint32_t exploration_input_direction_mask(const Exploration* session) {
    return session != nullptr ? session->windowState.directionMask : 0;
}

uint32_t exploration_window_ticks(const Exploration* session) {
    return session != nullptr ? session->windowState.ticks : 0;
}
