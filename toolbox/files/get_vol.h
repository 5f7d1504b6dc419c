// GetVol: the current volume reference the file services keep in the
// register file.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// GetVol(volName, &vRefNum) with volName in r3 and the result address in r4.
// Only a nil name is supported (else 2), and a current volume must be set
// (else 2). Writes `current_vref` as an s16 at r4 (even and in guest memory,
// else 1) and sets r3 = 0.
int ppc_getvol(GuestState* state);
