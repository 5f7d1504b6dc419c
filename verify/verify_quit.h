// The quit check ("--verify-quit", "--verify-quit-after-play"): plants a
// Hall Of Fame entry "QUITTEST" with 23,456 points in guest memory and quits
// through the title menu's own Quit item, after a short game in the second
// mode. The shutdown writes the report once the game's save ran.
#pragma once

#include <cstdint>

#include "verify/verify_host.h"

void verify_quit(VerifyHost& host, uint64_t elapsedUS);
