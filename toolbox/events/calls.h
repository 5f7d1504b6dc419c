// The Event Manager and tick calls the game makes, answered from the window
// state: the event calls take the one record of the input mailbox or make a
// null record, and the tick calls read and advance the virtual tick count.
// Each reads its arguments from the register file and leaves its result in
// r3 where the call has one; the window bridge completes the import call.
//
// Status: 0 served, 1 guest memory fault, 2 outside what the game does.
// Every refusal leaves the window state as it was.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/windows/window_state.h"

// Return addresses that choose WaitNextEvent's rule: the game's loading and
// idle loop, and its main loop.
inline constexpr uint32_t kLoadingWaitReturn = 0x100010B4u;
inline constexpr uint32_t kMainLoopWaitReturn = 0x100033FCu;
// The loading loop's mask: every event but mouse-down, key-down and auto-key.
inline constexpr uint32_t kLoadingEventMask = 0xFFD5u;
inline constexpr uint32_t kLoadingMaxSleep = 60;
inline constexpr uint32_t kMaxDelayTicks = 3600;
inline constexpr uint32_t kDoubleClickTicks = 30;

// WaitNextEvent(mask r3, record r4, sleep r5, mouse region r6); r3 = 1 when
// a non-null record was delivered.
int classic_wait_next_event(ClassicWindowState* window, GuestState* state);

// EventAvail(mask r3, record r4): looks at the mailbox without taking.
int classic_event_avail(ClassicWindowState* window, GuestState* state);

// GetNextEvent(mask r3, record r4): takes a pending non-null record of the mask.
int classic_get_next_event(ClassicWindowState* window, GuestState* state);

// FlushEvents(mask r3, stop mask r4 = 0): drops a pending record of the mask.
int classic_flush_events(ClassicWindowState* window, GuestState* state);

// TickCount: r3 = ticks.
int classic_tick_count(ClassicWindowState* window, GuestState* state);

// Delay(ticks r3, &final r4): advances the virtual tick count only; nothing waits.
int classic_delay(ClassicWindowState* window, GuestState* state);

// GetDblTime: r3 = 30 ticks.
int classic_get_dbl_time(ClassicWindowState* window, GuestState* state);

// GetMouse(&point r3), while live input is on: v, then h, as s16.
int classic_get_mouse(ClassicWindowState* window, GuestState* state);
