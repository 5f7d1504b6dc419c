// The guest memory block: zero everywhere, taken from the allocator without
// a pass that writes its pages (the process's resident size does not grow by
// the block).
#include "guest/core/guest_memory_block.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr size_t kGuestBytes = 16u << 20;

// Resident bytes of this process, from /proc/self/statm.
size_t resident_bytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

TEST(GuestMemoryBlockTest, ComesZeroedWithoutTouchingItsPages) {
    const size_t before = resident_bytes();
    ASSERT_GT(before, 0u);
    GuestMemoryBlock block = guest_memory_allocate(kGuestBytes);
    ASSERT_NE(block, nullptr);
    const size_t after = resident_bytes();
    EXPECT_LT(after, before + kGuestBytes / 4)
        << "the allocation wrote its pages: " << (after - before) << " bytes";
    const uint8_t* bytes = block.get();
    for (size_t at = 0; at < kGuestBytes; at += 4093) ASSERT_EQ(bytes[at], 0) << "at " << at;
    EXPECT_EQ(bytes[kGuestBytes - 1], 0);
}

}  // namespace
