// Guest memory for tests: a zero-filled block with a GuestState over it, in
// the layout the host prepares (base 0x10000000, 16 MiB, current_vref -42),
// or smaller when a test wants the end of memory within cheap reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "guest/core/guest_state.h"

inline constexpr uint32_t kGuestBase = 0x10000000u;
inline constexpr uint32_t kGuestSize = 0x1000000u;

class GuestMemoryFixture {
  public:
    explicit GuestMemoryFixture(uint32_t base = kGuestBase, uint32_t size = kGuestSize);
    GuestMemoryFixture(const GuestMemoryFixture&) = delete;
    GuestMemoryFixture& operator=(const GuestMemoryFixture&) = delete;

    GuestState& state() { return state_; }
    const GuestState& state() const { return state_; }
    std::vector<uint8_t>& memory() { return memory_; }
    const std::vector<uint8_t>& memory() const { return memory_; }

    // Big-endian words, halfwords and bytes at guest addresses; the address
    // must lie inside guest memory (a test error otherwise).
    void write32(uint32_t address, uint32_t value);
    uint32_t read32(uint32_t address) const;
    void write16(uint32_t address, uint32_t value);
    uint32_t read16(uint32_t address) const;
    void write8(uint32_t address, uint32_t value);
    uint32_t read8(uint32_t address) const;
    // Copies bytes (e.g. a ProgramImage) to guest memory at `address`.
    void write_bytes(uint32_t address, const std::vector<uint8_t>& bytes);

  private:
    size_t offset(uint32_t address, uint32_t n) const;

    std::vector<uint8_t> memory_;
    GuestState state_{};
};
