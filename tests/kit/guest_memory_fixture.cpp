/*
 * Owns a zero-filled vector and a GuestState whose bytes point into it, so the vector must keep
 * its size for as long as state_ is used. Every access goes through offset, and multi-byte values
 * are stored big-endian.
 */
#include "tests/kit/guest_memory_fixture.h"

#include <stdexcept>

GuestMemoryFixture::GuestMemoryFixture(uint32_t base, uint32_t size) : memory_(size, 0) {
    state_.base = base;
    state_.size = size;
    state_.bytes = memory_.data();
    state_.current_vref = -42;
}

size_t GuestMemoryFixture::offset(uint32_t address, uint32_t n) const {
    // The tests run in this order so that no subtraction wraps, and an address at the very end
    // passes when n is 0. With base 0x10000000 and size 0x10000, address 0x1000FFFE leaves 2
    // bytes, so a 4-byte access throws.
    if (address < state_.base || address - state_.base > state_.size ||
        state_.size - (address - state_.base) < n)
        throw std::out_of_range("GuestMemoryFixture: address outside guest memory");
    return address - state_.base;
}

void GuestMemoryFixture::write32(uint32_t address, uint32_t value) {
    const size_t o = offset(address, 4);
    for (int i = 0; i < 4; ++i) memory_[o + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t GuestMemoryFixture::read32(uint32_t address) const {
    const size_t o = offset(address, 4);
    return (uint32_t{memory_[o]} << 24) | (uint32_t{memory_[o + 1]} << 16) | (uint32_t{memory_[o + 2]} << 8) |
           uint32_t{memory_[o + 3]};
}

void GuestMemoryFixture::write16(uint32_t address, uint32_t value) {
    const size_t o = offset(address, 2);
    // Only the low 16 bits of value are stored.
    memory_[o] = static_cast<uint8_t>(value >> 8);
    memory_[o + 1] = static_cast<uint8_t>(value);
}

uint32_t GuestMemoryFixture::read16(uint32_t address) const {
    const size_t o = offset(address, 2);
    return (uint32_t{memory_[o]} << 8) | uint32_t{memory_[o + 1]};
}

void GuestMemoryFixture::write8(uint32_t address, uint32_t value) {
    memory_[offset(address, 1)] = static_cast<uint8_t>(value);
}

uint32_t GuestMemoryFixture::read8(uint32_t address) const {
    return memory_[offset(address, 1)];
}

void GuestMemoryFixture::write_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    // An empty vector passes at any address up to the end and writes nothing.
    const size_t o = offset(address, static_cast<uint32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) memory_[o + i] = bytes[i];
}
