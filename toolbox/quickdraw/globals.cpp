// InitGraf and Random over the guest's QuickDraw globals block.
#include "toolbox/quickdraw/globals.h"

#include <cstring>

#include "guest/core/big_endian.h"
#include "guest/core/guest_memory.h"

namespace {

// Globals block offsets, from the block start (thePort - 126).
constexpr uint32_t kRandSeed = 0;
constexpr uint32_t kScreenBitsBase = 4;
constexpr uint32_t kScreenBitsRowBytes = 8;
constexpr uint32_t kScreenBitsBounds = 10;
constexpr uint32_t kArrow = 18;
constexpr uint32_t kPatterns = 86;

// dkGray, ltGray, gray, black, white: the classic 8x8 patterns in the order
// the globals hold them.
constexpr uint8_t kPatternBytes[40] = {
    0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD,  // dkGray
    0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22,  // ltGray
    0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55,  // gray
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // black
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // white
};

constexpr uint32_t kRandomModulus = 0x7FFFFFFFu;
constexpr uint32_t kRandomMultiplier = 16807u;

bool overlaps(uint32_t a, uint32_t a_length, uint32_t b, uint32_t b_length) {
    // In 64 bits: guest memory may end at 2^32, where a range's end does not fit 32.
    return uint64_t{a} < uint64_t{b} + b_length && uint64_t{b} < uint64_t{a} + a_length;
}

}  // namespace

ScreenRecord classic_qd_session_screen() {
    ScreenRecord screen{};
    screen.baseAddr = kScreenBitmapAddress;
    screen.capacity = kScreenBitmapCapacity;
    screen.width = kScreenWidth;
    screen.height = kScreenHeight;
    return screen;
}

int classic_qd_seed_globals(GuestState* state, ScreenRecord* screen, uint32_t thePort) {
    if (state == nullptr || screen == nullptr || screen->seeded == 1) return 1;
    if (thePort < kQdThePortOffset || (thePort & 1u) != 0) return 1;
    if (screen->width == 0 || screen->height == 0 || screen->width >= 0x8000 || screen->height >= 0x8000)
        return 1;

    // 1-bit pixels packed into 16-bit words.
    const uint32_t rowBytes = ((uint32_t{screen->width} + 15u) / 16u) * 2u;
    if (rowBytes >= 0x4000u) return 1;
    const uint32_t bitmapLength = rowBytes * screen->height;
    if (bitmapLength > screen->capacity) return 1;

    const uint32_t globals = thePort - kQdThePortOffset;
    uint8_t* block = guest_range(state, globals, kQdGlobalsSize);
    uint8_t* bitmap = guest_range(state, screen->baseAddr, bitmapLength);
    if (block == nullptr || bitmap == nullptr) return 1;
    if (overlaps(globals, kQdGlobalsSize, screen->baseAddr, bitmapLength)) return 1;

    std::memset(block, 0, kQdGlobalsSize);
    write_be32(block + kRandSeed, 1);
    write_be32(block + kScreenBitsBase, screen->baseAddr);
    write_be16(block + kScreenBitsRowBytes, rowBytes);
    write_be16(block + kScreenBitsBounds + 4, screen->height);  // top and left stay 0
    write_be16(block + kScreenBitsBounds + 6, screen->width);
    std::memcpy(block + kArrow, screen->arrowCursor, sizeof screen->arrowCursor);
    std::memcpy(block + kPatterns, kPatternBytes, sizeof kPatternBytes);
    // thePort (the last 4 bytes) stays 0: no port is open yet.

    std::memset(bitmap, 0, bitmapLength);
    screen->seeded = 1;
    return 0;
}

int classic_qd_random(GuestState* state, uint32_t thePort) {
    if (state == nullptr || thePort < kQdThePortOffset) return 1;
    const uint32_t seedAddress = thePort - kQdThePortOffset;
    uint32_t seed = 0;
    if (ppc_load32_unaligned(state, seedAddress, &seed) != 0) return 1;

    // Park and Miller's minimal standard generator, as the Toolbox steps it.
    const uint32_t next = static_cast<uint32_t>((uint64_t{seed} * kRandomMultiplier) % kRandomModulus);
    if (ppc_store32_unaligned(state, seedAddress, next) != 0) return 1;

    // The low half as a signed 16-bit value; -32768 is not a Random result.
    const uint32_t low = next & 0xFFFFu;
    const int32_t value = low == 0x8000u ? 0 : static_cast<int16_t>(low);
    state->r[3] = static_cast<uint32_t>(value);
    return 0;
}
