/*
 * Keeps guest code as big-endian words in a byte buffer that starts at a fixed guest address and
 * grows as words are placed. Reads outside the buffer give 0. A cursor writes each word at its pc
 * through the image and then steps 4 bytes on.
 */
#include "tests/kit/ppc_encoder.h"

#include <stdexcept>

namespace ppc_asm {

void ProgramImage::put(uint32_t address, uint32_t word) {
    // Throws invalid_argument for an address below the base or one not on a 4-byte boundary.
    if (address < base_ || (address & 3u) != 0) throw std::invalid_argument("ProgramImage: bad word address");
    const size_t offset = address - base_;
    // Growing zero-fills any gap: with base 0x1000, a first put at 0x1010 makes 20 bytes, and
    // 0x1000 to 0x100F stay 0.
    if (bytes_.size() < offset + 4) bytes_.resize(offset + 4, 0);
    // Most significant byte first, so 0x38600001 is stored as 38 60 00 01.
    bytes_[offset] = static_cast<uint8_t>(word >> 24);
    bytes_[offset + 1] = static_cast<uint8_t>(word >> 16);
    bytes_[offset + 2] = static_cast<uint8_t>(word >> 8);
    bytes_[offset + 3] = static_cast<uint8_t>(word);
}

uint32_t ProgramImage::put(uint32_t address, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
        put(address, w);
        address += 4;
    }
    return address;
}

void ProgramImage::put(uint32_t address, const std::vector<uint32_t>& words) {
    for (uint32_t w : words) {
        put(address, w);
        address += 4;
    }
}

uint32_t ProgramImage::word(uint32_t address) const {
    if (address < base_) return 0;
    const size_t offset = address - base_;
    // A word that runs past the end also reads as 0.
    if (offset + 4 > bytes_.size()) return 0;
    return (uint32_t{bytes_[offset]} << 24) | (uint32_t{bytes_[offset + 1]} << 16) |
           (uint32_t{bytes_[offset + 2]} << 8) | uint32_t{bytes_[offset + 3]};
}

uint32_t CodeCursor::emit(uint32_t word) {
    image_->put(pc_, word);
    pc_ += 4;
    // Returns the address the word was just written to.
    return pc_ - 4;
}

}  // namespace ppc_asm
