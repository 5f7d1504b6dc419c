// The plain input check ("--verify"): half a minute of scripted input through
// the application's event queue, then the verdict on the frame timer, the
// input, the sound and the picture, a capture and a report.
#pragma once

#include <QString>
#include <cstdint>

#include "verify/verify_host.h"

// One call of the check, from the end of a frame tick.
void verify_plain_input(VerifyHost& host, uint64_t elapsedUS);

// Pixels that differ in red, green or blue between two 640 x 480 RGBA
// frames, over rows 30..449 and columns 40..599 (the maze's area).
uint32_t verify_maze_pixels_changed(const uchar* before, const uchar* after);

// "[c0, c1, ..., c11]"
QString verify_effect_list(const VerifyCounters& counters);
