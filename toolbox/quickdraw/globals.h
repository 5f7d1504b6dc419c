// QuickDraw start-up: InitGraf's globals block and the 1-bit screen bitmap it
// clears, and Random, which steps the globals' seed.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// The 1-bit screen bitmap InitGraf describes in screenBits, and whether the
// globals were seeded. One per session.
struct ScreenRecord {
    uint32_t baseAddr;        // guest address of the bitmap
    uint32_t capacity;        // bytes reserved for it
    uint16_t width;           // pixels
    uint16_t height;          // pixels
    uint8_t arrowCursor[68];  // copied into the globals' arrow field; all zero
    uint8_t seeded;           // 1 once InitGraf has succeeded
};

// The session's screen: 640 x 480 at 0x10040000, 80 row bytes x 480 rows.
inline constexpr uint32_t kScreenBitmapAddress = 0x10040000u;
inline constexpr uint32_t kScreenBitmapCapacity = 38400u;
inline constexpr uint16_t kScreenWidth = 640;
inline constexpr uint16_t kScreenHeight = 480;

// The globals block is 130 bytes ending with thePort; the game passes the
// address of thePort, so the block starts 126 bytes below it.
inline constexpr uint32_t kQdGlobalsSize = 130u;
inline constexpr uint32_t kQdThePortOffset = 126u;

// A ScreenRecord as the session creates it.
ScreenRecord classic_qd_session_screen();

// InitGraf: refuses (1) a missing argument, a second call, an odd thePort or
// one below 126, an unusable screen size, and a globals block or bitmap that
// lies outside guest memory or overlaps the other. Otherwise writes the
// globals (randSeed 1, screenBits, arrow, the five patterns, thePort 0),
// zeroes the bitmap and sets `seeded`.
int classic_qd_seed_globals(GuestState* state, ScreenRecord* screen, uint32_t thePort);

// Random: seed = seed x 16807 mod 0x7FFFFFFF at thePort - 126; r3 = the low
// 16 bits as a signed value, with 0x8000 answered as 0. 1 on a fault.
int classic_qd_random(GuestState* state, uint32_t thePort);
