// The help check ("--verify-help"): opens the help pages from the title menu,
// pages forward through all fifteen with the help screen's Next button,
// checks that Next wraps from the last page to the first and Previous from
// the first to the last, returns to the title menu, and writes two captures
// and a compact report. Each step waits for the page its click leads to, up
// to the check's time limit.
#pragma once

#include <cstdint>

#include "verify/verify_host.h"

// One call of the check, from the end of a frame tick.
void verify_help(VerifyHost& host, uint64_t elapsedUS);
