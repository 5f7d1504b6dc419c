// Bounded big-endian access to guest memory. Every single guest value is read
// and written through these accessors: each returns 0 on success and 1 on a
// fault, and writes nothing (neither memory nor the out value) on a fault.
// Bulk copies use guest_range() and then a host pointer.
#pragma once

#include <cstdint>
#include <cstring>

#include "guest/core/big_endian.h"
#include "guest/core/guest_state.h"

namespace guest_memory_detail {

// True when n bytes at guest address a lie inside [base, base + size).
// Written so that no sum can wrap: a - base <= size - n. The interpreter
// core checks its accesses with this same function.
inline bool in_range(uint32_t base, uint32_t size, uint32_t a, uint32_t n) {
    return a >= base && size >= n && a - base <= size - n;
}

}  // namespace guest_memory_detail

inline int ppc_load8(const GuestState* s, uint32_t a, uint32_t* out) {
    if (a < s->base || a - s->base >= s->size) return 1;
    *out = s->bytes[a - s->base];
    return 0;
}

inline int ppc_load16_signed(const GuestState* s, uint32_t a, uint32_t* out) {
    if (!guest_memory_detail::in_range(s->base, s->size, a, 2) || (a & 1u) != 0) return 1;
    const uint8_t* p = s->bytes + (a - s->base);
    *out = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(read_be16(p))));
    return 0;
}

inline int ppc_load32(const GuestState* s, uint32_t a, uint32_t* out) {
    if (!guest_memory_detail::in_range(s->base, s->size, a, 4) || (a & 3u) != 0) return 1;
    *out = read_be32(s->bytes + (a - s->base));
    return 0;
}

inline int ppc_load32_unaligned(const GuestState* s, uint32_t a, uint32_t* out) {
    if (s == nullptr || s->bytes == nullptr || out == nullptr) return 1;
    if (!guest_memory_detail::in_range(s->base, s->size, a, 4)) return 1;
    *out = read_be32(s->bytes + (a - s->base));
    return 0;
}

inline int ppc_load64_bits(const GuestState* s, uint32_t a, uint64_t* out) {
    if (s == nullptr || s->bytes == nullptr || out == nullptr) return 1;
    if (!guest_memory_detail::in_range(s->base, s->size, a, 8)) return 1;
    const uint8_t* p = s->bytes + (a - s->base);
    *out = (uint64_t{read_be32(p)} << 32) | read_be32(p + 4);
    return 0;
}

inline int ppc_store8(GuestState* s, uint32_t a, uint32_t v) {
    if (a < s->base || a - s->base >= s->size) return 1;
    s->bytes[a - s->base] = static_cast<uint8_t>(v);
    return 0;
}

inline int ppc_store16(GuestState* s, uint32_t a, uint32_t v) {
    if (!guest_memory_detail::in_range(s->base, s->size, a, 2) || (a & 1u) != 0) return 1;
    write_be16(s->bytes + (a - s->base), v);
    return 0;
}

inline int ppc_store32(GuestState* s, uint32_t a, uint32_t v) {
    if (!guest_memory_detail::in_range(s->base, s->size, a, 4) || (a & 3u) != 0) return 1;
    write_be32(s->bytes + (a - s->base), v);
    return 0;
}

inline int ppc_store32_unaligned(GuestState* s, uint32_t a, uint32_t v) {
    if (s == nullptr || s->bytes == nullptr) return 1;
    if (!guest_memory_detail::in_range(s->base, s->size, a, 4)) return 1;
    write_be32(s->bytes + (a - s->base), v);
    return 0;
}

inline int ppc_store64_bits(GuestState* s, uint32_t a, uint64_t v) {
    if (s == nullptr || s->bytes == nullptr) return 1;
    if (!guest_memory_detail::in_range(s->base, s->size, a, 8)) return 1;
    uint8_t* p = s->bytes + (a - s->base);
    write_be32(p, static_cast<uint32_t>(v >> 32));
    write_be32(p + 4, static_cast<uint32_t>(v));
    return 0;
}

// Host pointer to `length` bytes of guest memory at `address`, or null when the
// range does not lie wholly inside guest memory (or the state has no memory).
// A zero length at any address inside memory, or at its end, is a valid range.
inline uint8_t* guest_range(const GuestState* s, uint32_t address, uint32_t length) {
    if (s == nullptr || s->bytes == nullptr) return nullptr;
    if (!guest_memory_detail::in_range(s->base, s->size, address, length)) return nullptr;
    return s->bytes + (address - s->base);
}
