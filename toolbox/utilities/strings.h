// The Toolbox's small string utilities on guest memory: NumToString, the
// Pascal / C string conversions in place, and EqualString.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"

// NumToString: writes the decimal text of `value` as a Pascal string at
// `destination`. 1 when the length byte and text do not fit in guest memory.
int ppc_num_to_string(GuestState* state, int32_t value, uint32_t destination);

// c2pstr in place: the NUL-terminated text (at most 255 bytes) moves up by one
// and its length goes in front. 1, with nothing changed, for a string of 256
// or more bytes, one that reaches the end of guest memory, or an address
// outside it.
int ppc_c2pstr(GuestState* state, uint32_t address);

// p2cstr in place: the text moves down by one and a NUL follows it. 1 when the
// string does not lie in guest memory.
int ppc_p2cstr(GuestState* state, uint32_t address);

// EqualString(a, b, caseSens, diacSens): r3 = 1 for equal Pascal strings,
// else 0. Case folding covers 'A'..'Z' only; with either flag 0 any byte with
// the high bit set is refused (2), as are flags other than 0 and 1 and a
// length byte outside guest memory. A string that runs past the end of guest
// memory is a fault (1).
int ppc_equal_string(GuestState* state, uint32_t first, uint32_t second, uint32_t caseSens,
                     uint32_t diacSens);
