// Big-endian reads and writes on host byte buffers: resource forks, records
// copied out of guest memory, files the system writes. The caller has checked
// the bounds; these only place the bytes. Guest memory itself is reached
// through the bounded accessors of guest_memory.h, which use these.
#pragma once

#include <cstdint>

inline uint16_t read_be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline int16_t read_be16_signed(const uint8_t* p) {
    return static_cast<int16_t>(read_be16(p));
}

inline uint32_t read_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void write_be16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline void write_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
