// InitGraf's globals block and screen bitmap, and the Random sequence.
#include "toolbox/quickdraw/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"

namespace {

// thePort points 126 bytes into the 130-byte globals block, so the block starts at 0x10001000 and
// its last four bytes, offsets 126..129, are the slot that thePort itself addresses.
constexpr uint32_t kThePort = 0x10001000u + 126u;  // globals block at 0x10001000
constexpr uint32_t kGlobals = kThePort - 126u;

// The 130 bytes InitGraf must leave for the session's screen record.
std::vector<uint8_t> expected_globals() {
    // Offsets are big-endian fields of the block: 0..3 randSeed, 4..7 baseAddr, 8..9 rowBytes,
    // 10..17 the bounds as top, left, bottom, right. Any byte not set here must be zero, including
    // the slot at 126..129. rowBytes 80 is 640 pixels at one bit each, so the bitmap is 80 x 480 =
    // 38400 bytes.
    std::vector<uint8_t> bytes(130, 0);
    bytes[3] = 0x01;                     // randSeed 1
    bytes[4] = 0x10, bytes[5] = 0x04;    // baseAddr 0x10040000
    bytes[9] = 80;                       // rowBytes
    bytes[14] = 0x01, bytes[15] = 0xE0;  // bottom 480
    bytes[16] = 0x02, bytes[17] = 0x80;  // right 640
    const uint8_t patterns[40] = {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x88, 0x22,
                                  0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0xAA, 0x55, 0xAA, 0x55,
                                  0xAA, 0x55, 0xAA, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0};
    // The 40 bytes fill offsets 86..125 and end just before the thePort slot.
    for (int i = 0; i < 40; ++i) bytes[86 + i] = patterns[i];
    return bytes;
}

class QuickDrawGlobals : public ::testing::Test {
  protected:
    void SetUp() override {
        // Paint everything around so stray writes show.
        std::fill(guest.at(kGlobals - 16), guest.at(kGlobals + 130 + 16), 0xCC);
        // The bitmap gets the same 16-byte guard on each side, so the tests can check the byte
        // just before and just after each region.
        std::fill(guest.at(kScreenBitmapAddress - 16), guest.at(kScreenBitmapAddress + 38400 + 16), 0xCC);
    }
    TestGuest guest;
    ScreenRecord screen = classic_qd_session_screen();
};

TEST_F(QuickDrawGlobals, InitGrafWritesTheGlobalsByteForByte) {
    // Status 0 is a completed seed; every refusal below returns 1.
    ASSERT_EQ(classic_qd_seed_globals(&guest.state, &screen, kThePort), 0);
    EXPECT_EQ(guest.get_bytes(kGlobals, 130), expected_globals()) << guest.dump(kGlobals, 130);
    // The guard bytes on either side must still hold the 0xCC paint, so nothing was written
    // outside the 130 bytes.
    EXPECT_EQ(guest.get8(kGlobals - 1), 0xCCu);
    EXPECT_EQ(guest.get8(kGlobals + 130), 0xCCu);
    // The record's seeded flag is what makes a second InitGraf refuse.
    EXPECT_EQ(screen.seeded, 1);
}

TEST_F(QuickDrawGlobals, InitGrafClearsExactlyTheBitmap) {
    ASSERT_EQ(classic_qd_seed_globals(&guest.state, &screen, kThePort), 0);
    const std::vector<uint8_t> zeros(38400, 0);
    EXPECT_EQ(guest.get_bytes(kScreenBitmapAddress, 38400), zeros);
    // Only the 38400 bitmap bytes are zeroed; the painted neighbours on both sides survive.
    EXPECT_EQ(guest.get8(kScreenBitmapAddress - 1), 0xCCu);
    EXPECT_EQ(guest.get8(kScreenBitmapAddress + 38400), 0xCCu);
}

struct SeedRefusal {
    const char* name;
    uint32_t thePort;
    void (*adjust)(ScreenRecord&);
    // With the default base, memory runs from 0x10000000 up to 0x11000000.
    uint32_t memoryBase = 0x10000000u;  // 16 MiB of guest memory from here
};

// Guest memory that ends at 2^32, with the bitmap as its last bytes.
constexpr uint32_t kTopMemory = 0xFF000000u;
// Subtracting 38400 from zero wraps in uint32_t to 2^32 - 38400, so the bitmap's last byte is
// 0xFFFFFFFF.
constexpr uint32_t kTopBitmap = 0u - 38400u;

// Each row breaks one rule. For example, "globals past the end of memory" puts the block at
// 0x11000000 - 128, so its 130 bytes reach 2 bytes past the end. "globals below memory" puts it 26
// bytes under the base. "bitmap past memory" leaves only 4096 bytes for the 38400-byte bitmap.
const SeedRefusal kSeedRefusals[] = {
    {"odd thePort", kThePort + 1, [](ScreenRecord&) {}},
    {"thePort below 126", 124, [](ScreenRecord&) {}},
    {"already seeded", kThePort, [](ScreenRecord& s) { s.seeded = 1; }},
    {"globals overlap the bitmap", kScreenBitmapAddress + 38400 - 4 + 126, [](ScreenRecord&) {}},
    {"globals past the end of memory", 0x11000000u - 2u, [](ScreenRecord&) {}},
    {"globals below memory", 0x10000000u + 100u, [](ScreenRecord&) {}},
    {"bitmap past memory", kThePort, [](ScreenRecord& s) { s.baseAddr = 0x10FFF000u; }},
    {"width 0", kThePort, [](ScreenRecord& s) { s.width = 0; }},
    {"height 0x8000", kThePort, [](ScreenRecord& s) { s.height = 0x8000; }},
    {"bitmap over capacity", kThePort, [](ScreenRecord& s) { s.capacity = 38399; }},
    {"globals inside a bitmap ending at 2^32", kTopBitmap + 1000 + 126,
     [](ScreenRecord& s) { s.baseAddr = kTopBitmap; }, kTopMemory},
};

TEST_F(QuickDrawGlobals, RefusedInitGrafChangesNothing) {
    for (const SeedRefusal& row : kSeedRefusals) {
        SCOPED_TRACE(row.name);
        TestGuest memory(row.memoryBase);
        // The whole guest memory is painted, so any write by a refused call shows up in the all_of
        // check.
        std::fill(memory.at(row.memoryBase), memory.at(row.memoryBase) + memory.state.size, 0xCC);
        ScreenRecord record = classic_qd_session_screen();
        row.adjust(record);
        const ScreenRecord before = record;
        EXPECT_EQ(classic_qd_seed_globals(&memory.state, &record, row.thePort), 1);
        EXPECT_EQ(record.seeded, before.seeded);
        const uint8_t* bytes = memory.at(row.memoryBase);
        EXPECT_TRUE(std::all_of(bytes, bytes + memory.state.size, [](uint8_t b) { return b == 0xCC; }))
            << "guest memory changed";
    }
    // A null guest state or a null screen record is refused with the same status.
    EXPECT_EQ(classic_qd_seed_globals(nullptr, &screen, kThePort), 1);
    EXPECT_EQ(classic_qd_seed_globals(&guest.state, nullptr, kThePort), 1);
}

TEST_F(QuickDrawGlobals, SecondInitGrafIsRefused) {
    ASSERT_EQ(classic_qd_seed_globals(&guest.state, &screen, kThePort), 0);
    // The marker 77 in randSeed shows whether the second call rewrites the block.
    guest.put32(kGlobals, 77);
    EXPECT_EQ(classic_qd_seed_globals(&guest.state, &screen, kThePort), 1);
    EXPECT_EQ(guest.get32(kGlobals), 77u);
}

TEST_F(QuickDrawGlobals, RandomFollowsTheMinimalStandardSequence) {
    ASSERT_EQ(classic_qd_seed_globals(&guest.state, &screen, kThePort), 0);
    // The seed advances as seed * 16807 mod (2^31 - 1), and r3 receives the new seed's low 16 bits
    // sign-extended. Trace from seed 1: 16807 gives r3 16807. Then 282475249 = 0x10D63AF1 gives
    // 0x3AF1 = 15089. Then 1622650073 = 0x60B7ACD9 has a negative low half, giving 0xFFFFACD9.
    const uint32_t expected[] = {16807u, 15089u, 0xFFFFACD9u, 3114u};
    for (uint32_t want : expected) {
        ASSERT_EQ(classic_qd_random(&guest.state, kThePort), 0);
        EXPECT_EQ(guest.state.r[3], want) << hex32(guest.state.r[3]);
    }
    // The fourth seed is 984943658, whose low half 3114 was the fourth r3.
    EXPECT_EQ(guest.get32(kGlobals), 984943658u);
}

struct RandomCase {
    const char* name;
    uint32_t seed;
    uint32_t nextSeed;
    uint32_t r3;
};

// The seed is taken unsigned, so 0xFFFFFFFF = 2 * 0x7FFFFFFF + 1 reduces to 1 and yields 16807.
// 0x7FFFFFFF reduces to 0, and zero stays zero. A new seed whose low half is 0x8000 gives r3 0
// rather than a sign-extended value.
const RandomCase kRandomCases[] = {
    {"zero stays zero", 0, 0, 0},
    {"low half 0x8000 answers 0", 0x2B6CFBB6u, 0x00018000u, 0},
    {"seed above the modulus taken unsigned", 0xFFFFFFFFu, 16807u, 16807u},
    {"modulus itself gives 0", 0x7FFFFFFFu, 0, 0},
    {"negative low half", 16807u, 282475249u, 15089u},
};

TEST_F(QuickDrawGlobals, RandomSpecialCases) {
    for (const RandomCase& row : kRandomCases) {
        SCOPED_TRACE(row.name);
        guest.put32(kGlobals, row.seed);
        // r3 is poisoned first, so a call that left r3 untouched would fail the check.
        guest.state.r[3] = 0xDEADBEEFu;
        ASSERT_EQ(classic_qd_random(&guest.state, kThePort), 0);
        EXPECT_EQ(guest.get32(kGlobals), row.nextSeed) << hex32(guest.get32(kGlobals));
        EXPECT_EQ(guest.state.r[3], row.r3) << hex32(guest.state.r[3]);
    }
}

TEST_F(QuickDrawGlobals, RandomFaultsLeaveTheSeedAndR3) {
    guest.state.r[3] = 0x1234u;
    // Port 125 minus 126 underflows, and the second address puts the 4-byte seed exactly at the
    // end of memory; both fault without touching r3.
    EXPECT_EQ(classic_qd_random(&guest.state, 125), 1);
    EXPECT_EQ(classic_qd_random(&guest.state, 0x11000000u + 126u), 1);  // seed outside memory
    EXPECT_EQ(guest.state.r[3], 0x1234u);
    // An odd globals address is fine: the seed is read without alignment.
    guest.put32(0x10002001u, 1);
    ASSERT_EQ(classic_qd_random(&guest.state, 0x10002001u + 126u), 0);
    EXPECT_EQ(guest.get32(0x10002001u), 16807u);
}

}  // namespace
