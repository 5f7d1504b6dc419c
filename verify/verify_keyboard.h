// The keyboard check ("--verify-keyboard"): starts a game and drives the
// player with arrow keys through the window, with repeats, a burst of 100
// repeats and a release, requiring after each step that the game's own play
// loop took the expected arrow and that the player moved down and back up.
// A stage waits for what it requires, up to a limit, since a loaded machine
// runs the game's frames late.
// Every 100 ms it keeps a sample of the player, written with the report and,
// on a failure, by the failure report.
#pragma once

#include <cstdint>

#include "verify/verify_host.h"

// One call of the check, from the end of a frame tick.
void verify_keyboard(VerifyHost& host, uint64_t elapsedUS);
