// The input mailbox: the host hands the game one classic event record at a
// time (see session/input_event_record.h for its layout), and reads back how
// many records the game took. The mailbox and its counters live in the
// session's window state; the event services (WaitNextEvent, GetNextEvent,
// EventAvail, FlushEvents) take the record out again.
//
// Host order in live play: whenever the game stands at one of its event
// calls and nothing is pending, queue at most one record, then dispatch that
// event call, which delivers it. After a peek (EventAvail) the host cancels
// the record and keeps its own copy queued.
//
// Main thread only, between runs of the game.
#pragma once

#include <cstdint>

#include "session/exploration_record.h"

// Puts one record into the mailbox: 0, or 2 when the session or record is
// null, the length is not 16, the live stage is not on yet, a record is
// already waiting, or its kind is not null, mouse-down, key-down or
// auto-key. An accepted record moves the game's pointer to its `where`
// (null records too). A refused one changes nothing.
int exploration_queue_event(Exploration* session, const uint8_t* record, uint64_t length);

// Drops the waiting record. The stored bytes and the pointer position stay.
// A null session is ignored.
void exploration_cancel_queued_event(Exploration* session);

// Readers; each answers 0 for a null session.
uint32_t exploration_event_pending(const Exploration* session);
// Records handed to the game, null records included.
uint32_t exploration_events_delivered(const Exploration* session);
// Non-null records handed to the game.
uint32_t exploration_input_events_delivered(const Exploration* session);
// Arrow keys delivered: bit 0 left (0x1C), 1 right (0x1D), 2 up (0x1E), 3 down (0x1F).
uint32_t exploration_input_direction_mask(const Exploration* session);
// The game's tick count (60 a second).
uint32_t exploration_window_ticks(const Exploration* session);
