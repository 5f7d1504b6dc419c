// NewRoutineDescriptor for the double-back procedures, the descriptor table,
// pins, disposal and the bridge that completes the call itself.
#include "toolbox/sound/routine_descriptor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolbox/sound/sound_test_support.h"

namespace {

using namespace sound_test;

// Each test gets a fresh SoundGuest with its own zone C and an all-zero descriptor table, so entry
// indices start at 0.
class RoutineDescriptor : public ::testing::Test {
  protected:
    // Compares the whole table byte for byte with a zeroed copy, so it is true only when every
    // field of every entry is zero, not just the live flags.
    bool table_empty() const {
        RoutineDescriptorEntry zero[kRoutineDescriptorCount] = {};
        return std::memcmp(zero, table, sizeof table) == 0;
    }

    SoundGuest guest;
    RoutineDescriptorEntry table[kRoutineDescriptorCount] = {};
};

// A new descriptor must be a zone C pointer block at least 4096 bytes above the zone base and
// inside the zone. The first table entry records that address, the vector, the proc info, live 1
// and no pins, and resolving the address gives the vector back.
TEST_F(RoutineDescriptor, NewDescriptorIsAZoneCBlockThatResolvesToItsVector) {
    const uint32_t upp = guest.new_descriptor(table, kDoubleBackVectorA);
    ASSERT_NE(0u, upp);
    EXPECT_GE(upp, kZoneCBase + 4096);
    EXPECT_LT(upp, kZoneCBase + kZoneCLength);
    EXPECT_EQ(upp, table[0].upp);
    EXPECT_EQ(kDoubleBackVectorA, table[0].procedure);
    EXPECT_EQ(kDoubleBackProcInfo, table[0].procInfo);
    EXPECT_EQ(1u, table[0].live);
    EXPECT_EQ(0, table[0].useCount);
    uint32_t procedure = 0;
    EXPECT_EQ(0, classic_upp_resolve_audio(table, upp, &procedure));
    EXPECT_EQ(kDoubleBackVectorA, procedure);

    // The same vector again takes a fresh entry and block; vector B its own.
    const uint32_t again = guest.new_descriptor(table, kDoubleBackVectorA);
    // Entries fill in call order: the second call takes table[1] and the third takes table[2].
    // Descriptors are never shared, even for a vector already registered.
    const uint32_t other = guest.new_descriptor(table, kDoubleBackVectorB);
    EXPECT_NE(upp, again);
    EXPECT_EQ(again, table[1].upp);
    EXPECT_EQ(other, table[2].upp);
    EXPECT_EQ(0, classic_upp_resolve_audio(table, other, &procedure));
    EXPECT_EQ(kDoubleBackVectorB, procedure);
}

// Fills every table entry and then asks once more. The call succeeds with status 0 but answers nil
// in r3. The table stays byte-identical and no further zone block is allocated.
TEST_F(RoutineDescriptor, The33rdDescriptorIsNil) {
    for (uint32_t i = 0; i < kRoutineDescriptorCount; ++i)
        ASSERT_NE(0u, guest.new_descriptor(table, kDoubleBackVectorB)) << i;
    RoutineDescriptorEntry before[kRoutineDescriptorCount];
    std::memcpy(before, table, sizeof table);
    GuestState& s = guest.state();
    s.r[3] = kDoubleBackVectorA;
    s.r[4] = kDoubleBackProcInfo;
    s.r[5] = kInstructionSetPowerPC;
    // A full table is a successful call with a nil result, not a refusal with status 2.
    EXPECT_EQ(0, classic_upp_new_audio(table, guest.zoneC.get(), &s));
    EXPECT_EQ(0u, s.r[3]);
    EXPECT_EQ(0, std::memcmp(before, table, sizeof table));
    EXPECT_EQ(static_cast<int>(kRoutineDescriptorCount), guest.live_pointer_blocks());
}

// With a zone big enough for a single descriptor block, the second NewRoutineDescriptor also
// answers nil with status 0. Entry 1 stays unused, so nothing is recorded when allocation fails.
TEST(RoutineDescriptorZone, AFullZoneGivesANilDescriptorAndRecordsNothing) {
    SoundGuest small(4096 + 4);  // room for exactly one descriptor block
    ASSERT_EQ(0, small.zone_status);
    RoutineDescriptorEntry table[kRoutineDescriptorCount] = {};
    ASSERT_NE(0u, small.new_descriptor(table, kDoubleBackVectorA));
    GuestState& s = small.state();
    s.r[3] = kDoubleBackVectorA;
    s.r[4] = kDoubleBackProcInfo;
    s.r[5] = kInstructionSetPowerPC;
    EXPECT_EQ(0, classic_upp_new_audio(table, small.zoneC.get(), &s));
    EXPECT_EQ(0u, s.r[3]);
    EXPECT_EQ(1u, table[0].live);
    EXPECT_EQ(0u, table[1].live);
}

// Each refusal answers 2, leaves r3 holding the vector, and records no entry or block. The poked
// cases add 4 to one word of the vector that SoundGuest wrote, either the code address or the TOC.
// The vector's contents are therefore checked, not only its address.
TEST_F(RoutineDescriptor, RefusedArgumentsRecordNothing) {
    struct Case {
        const char* name;
        uint32_t vector;
        uint32_t procInfo;
        uint32_t isa;
        uint32_t poke_address;  // a vector word changed before the call (0: none)
        int status;
    };
    const Case cases[] = {
        {"timer vector", 0x1002AF40u, kDoubleBackProcInfo, kInstructionSetPowerPC, 0, 2},
        {"timer procInfo", kDoubleBackVectorA, 0xB802, kInstructionSetPowerPC, 0, 2},
        {"68k instruction set", kDoubleBackVectorA, kDoubleBackProcInfo, 0, 0, 2},
        {"changed code word", kDoubleBackVectorA, kDoubleBackProcInfo, kInstructionSetPowerPC,
         kDoubleBackVectorA, 2},
        {"changed TOC word", kDoubleBackVectorB, kDoubleBackProcInfo, kInstructionSetPowerPC,
         kDoubleBackVectorB + 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh guest per case, because the poke changes vector memory that later cases expect
        // intact.
        SoundGuest fresh;
        RoutineDescriptorEntry fresh_table[kRoutineDescriptorCount] = {};
        if (c.poke_address != 0)
            fresh.memory.write32(c.poke_address, fresh.memory.read32(c.poke_address) + 4);
        GuestState& s = fresh.state();
        s.r[3] = c.vector;
        s.r[4] = c.procInfo;
        s.r[5] = c.isa;
        EXPECT_EQ(c.status, classic_upp_new_audio(fresh_table, fresh.zoneC.get(), &s));
        EXPECT_EQ(c.vector, s.r[3]);
        EXPECT_EQ(0u, fresh_table[0].live);
        EXPECT_EQ(0, fresh.live_pointer_blocks());
    }
}

// Each pin adds one to useCount and answers the vector, and each unpin takes one away. Unpinning
// at zero is refused with 2, and the count stays at 0 rather than going negative.
TEST_F(RoutineDescriptor, PinsAndUnpinsCountUses) {
    const uint32_t upp = guest.new_descriptor(table, kDoubleBackVectorA);
    uint32_t procedure = 0;
    ASSERT_EQ(0, classic_upp_pin_audio(table, upp, &procedure));
    EXPECT_EQ(kDoubleBackVectorA, procedure);
    ASSERT_EQ(0, classic_upp_pin_audio(table, upp, &procedure));
    EXPECT_EQ(2, table[0].useCount);
    EXPECT_EQ(0, classic_upp_unpin_audio(table, upp));
    EXPECT_EQ(0, classic_upp_unpin_audio(table, upp));
    EXPECT_EQ(0, table[0].useCount);
    EXPECT_EQ(2, classic_upp_unpin_audio(table, upp));  // nothing left to unpin
    EXPECT_EQ(0, table[0].useCount);

    // Unknown descriptors, and 0, are never found.
    EXPECT_EQ(2, classic_upp_pin_audio(table, upp + 4, &procedure));
    EXPECT_EQ(2, classic_upp_pin_audio(table, 0, &procedure));
    EXPECT_EQ(2, classic_upp_unpin_audio(table, 0));
    EXPECT_EQ(2, classic_upp_resolve_audio(table, 0, &procedure));
}

// A count of -1 is refused, and so is INT32_MAX, which cannot be incremented without overflow. The
// count is left as it was in both cases. An entry whose proc info no longer matches the
// double-back value no longer resolves, so pinning it fails too.
TEST_F(RoutineDescriptor, PinRefusesACountThatCannotGrowOrADamagedEntry) {
    const uint32_t upp = guest.new_descriptor(table, kDoubleBackVectorA);
    uint32_t procedure = 0;
    for (const int32_t count : {-1, 0x7FFFFFFF}) {
        table[0].useCount = count;
        EXPECT_EQ(2, classic_upp_pin_audio(table, upp, &procedure)) << count;
        EXPECT_EQ(count, table[0].useCount);
    }
    table[0].useCount = 0;
    table[0].procInfo = 0xB802;  // an entry that is not a double-back descriptor never resolves
    EXPECT_EQ(2, classic_upp_pin_audio(table, upp, &procedure));
    EXPECT_EQ(0, table[0].useCount);
}

// Disposal is refused while useCount is 1 and the entry stays live. After the unpin it zeroes the
// whole entry and frees the zone block. A second disposal then finds nothing.
TEST_F(RoutineDescriptor, DisposalNeedsAnUnpinnedLiveEntry) {
    const uint32_t upp = guest.new_descriptor(table, kDoubleBackVectorA);
    uint32_t procedure = 0;
    ASSERT_EQ(0, classic_upp_pin_audio(table, upp, &procedure));
    EXPECT_EQ(2, classic_upp_dispose(table, guest.zoneC.get(), &guest.state(), upp));
    EXPECT_EQ(1u, table[0].live);
    ASSERT_EQ(0, classic_upp_unpin_audio(table, upp));
    EXPECT_EQ(0, classic_upp_dispose(table, guest.zoneC.get(), &guest.state(), upp));
    EXPECT_TRUE(table_empty());
    EXPECT_EQ(0, guest.live_pointer_blocks());
    EXPECT_EQ(2, classic_upp_dispose(table, guest.zoneC.get(), &guest.state(), upp));
    EXPECT_EQ(2, classic_upp_resolve_audio(table, upp, &procedure));
}

// Freeing the block directly first makes the zone refuse the descriptor's disposal. The entry is
// then left byte-identical, so the table changes only after the zone frees the block.
TEST_F(RoutineDescriptor, DisposalRefusedByTheZoneKeepsTheEntry) {
    const uint32_t upp = guest.new_descriptor(table, kDoubleBackVectorA);
    ASSERT_EQ(0, classic_dispose_ptr(guest.zoneC.get(), &guest.state(), upp));  // the block went elsewhere
    const RoutineDescriptorEntry before = table[0];
    EXPECT_EQ(2, classic_upp_dispose(table, guest.zoneC.get(), &guest.state(), upp));
    EXPECT_EQ(0, std::memcmp(&before, &table[0], sizeof before));
}

// At the NewRoutineDescriptor stub the bridge does the whole import call. It stores the game TOC
// at r1 + 20 and puts the new descriptor in r3. It returns through lr with the low two bits
// cleared (0x10003457 becomes 0x10003454).
TEST_F(RoutineDescriptor, BridgeCompletesTheCallItself) {
    GuestState& s = guest.state();
    s.r[3] = kDoubleBackVectorA;
    s.r[4] = kDoubleBackProcInfo;
    s.r[5] = kInstructionSetPowerPC;
    uint32_t pc = kNewRoutineDescriptorStub;
    ASSERT_EQ(0, classic_upp_bridge(table, guest.zoneC.get(), &s, &pc));
    EXPECT_EQ(kGameToc, guest.memory.read32(kCallerStack + 20));
    EXPECT_EQ(kReturnAddress & ~3u, pc) << hex(pc);
    EXPECT_EQ(table[0].upp, s.r[3]);
    EXPECT_NE(0u, s.r[3]);

    // The disposal branch, with the descriptor in r3.
    pc = kDisposeRoutineDescriptorStub;
    // r3 still holds the descriptor from the first bridge call, which is the argument the disposal
    // branch takes.
    ASSERT_EQ(0, classic_upp_bridge(table, guest.zoneC.get(), &s, &pc));
    EXPECT_EQ(kReturnAddress & ~3u, pc);
    EXPECT_TRUE(table_empty());
}

// Order of checks: an unknown stub is refused before anything is written. Storing the TOC comes
// next, and a stack pointer outside memory faults with 1. Argument checks come after the store, so
// a refused vector still leaves the TOC saved. Every refusal leaves pc and r3 unchanged.
TEST_F(RoutineDescriptor, BridgeRefusals) {
    struct Case {
        const char* name;
        uint32_t pc;
        uint32_t r1;
        uint32_t vector;
        int status;
        bool toc_stored;
    };
    const Case cases[] = {
        {"another stub", 0x100285E8u, kCallerStack, kDoubleBackVectorA, 2, false},
        {"TOC store faults", kNewRoutineDescriptorStub, 0x0FFFFF00u, kDoubleBackVectorA, 1, false},
        {"refused vector", kNewRoutineDescriptorStub, kCallerStack, 0x1002AF40u, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundGuest fresh;
        RoutineDescriptorEntry fresh_table[kRoutineDescriptorCount] = {};
        GuestState& s = fresh.state();
        s.r[1] = c.r1;
        s.r[3] = c.vector;
        s.r[4] = kDoubleBackProcInfo;
        s.r[5] = kInstructionSetPowerPC;
        uint32_t pc = c.pc;
        EXPECT_EQ(c.status, classic_upp_bridge(fresh_table, fresh.zoneC.get(), &s, &pc));
        EXPECT_EQ(c.pc, pc);
        EXPECT_EQ(c.vector, s.r[3]);
        EXPECT_EQ(0u, fresh_table[0].live);
        EXPECT_EQ(c.toc_stored ? kGameToc : 0u, fresh.memory.read32(kCallerStack + 20));
    }
    // A null table or a null pc is refused with 2.
    uint32_t pc = kNewRoutineDescriptorStub;
    EXPECT_EQ(2, classic_upp_bridge(nullptr, guest.zoneC.get(), &guest.state(), &pc));
    EXPECT_EQ(2, classic_upp_bridge(table, guest.zoneC.get(), &guest.state(), nullptr));
}

}  // namespace
