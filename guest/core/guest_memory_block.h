// The host block that holds guest memory. It comes zero-filled from the
// allocator (calloc): a block this large is a fresh mapping whose pages the
// kernel zeroes when they are first touched, so no pass writes 16 MiB of
// zeros before the game starts and pages the game never uses cost nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct GuestMemoryFree {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using GuestMemoryBlock = std::unique_ptr<uint8_t, GuestMemoryFree>;

// `size` zero bytes, or null when they cannot be had.
inline GuestMemoryBlock guest_memory_allocate(size_t size) {
    return GuestMemoryBlock(static_cast<uint8_t*>(std::calloc(size, 1)));
}
