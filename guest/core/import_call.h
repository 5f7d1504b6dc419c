// The two steps with which a service completes an import call. Services make
// the TOC store at different points (most before their work, some after), so
// the steps are separate.
#pragma once

#include <cstdint>

#include "guest/core/guest_memory.h"

// Stores the caller's TOC (r2) at guest r1 + 20, where the caller's code
// reloads it after the call. Returns 0, or 1 when the store is refused.
inline int ppc_store_caller_toc(GuestState* s) {
    return ppc_store32(s, s->r[1] + 20u, s->r[2]);
}

// Resumes the caller: the program counter becomes lr with the low bits cleared.
inline void ppc_return_to_caller(const GuestState* s, uint32_t* pc) {
    *pc = s->lr & 0xFFFFFFFCu;
}
