// The HD variant of long play (MAZZLE_VERIFY_HD "1"): once the renderer
// draws the maze and enough has been eaten and scored (or at 50 s), it ends
// the run by checking the HD picture: drawing must leave guest memory
// untouched, both pictures are captured at 960 x 720, and two probes on a
// private copy of memory must keep the frame supported for another level
// and for a transition.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "verify/verify_host.h"

inline constexpr uint64_t kHDVariantLimitUS = 50000000;

// The long-play HD end: true when it has ended the run.
bool verify_hd_end(VerifyHost& host, uint64_t elapsedUS);

// SHA-256 of all guest memory.
QByteArray guest_memory_digest(const GuestState& state);
