// SndNewChannel, the channel's disposal and the two volume queries.
#include "toolbox/sound/channel.h"

#include <gtest/gtest.h>

#include "tests/toolbox/sound/sound_test_support.h"

namespace {

using namespace sound_test;

constexpr uint32_t kChannelVariable = 0x10002001u;  // odd: the variable needs no alignment

class SoundChannel : public ::testing::Test {
  protected:
    // Loads the create call's four arguments into guest registers r3 to r6 in the order variable,
    // synthesizer, init options, user routine. classic_sound_channel_create reads them from the
    // guest state, not from C parameters.
    void call(uint32_t variable, uint32_t synth, uint32_t init, uint32_t user_routine) {
        GuestState& s = guest.state();
        s.r[3] = variable;
        s.r[4] = synth;
        s.r[5] = init;
        s.r[6] = user_routine;
    }
    // Reads the variable most significant byte first. For example, bytes 0x10, 0x10, 0x40, 0x00
    // give 0x10104000. This is the same order the refusal cases use when they write the variable.
    uint32_t variable_value() const {
        uint32_t value = 0;
        for (uint32_t i = 0; i < 4; ++i) value = value << 8 | guest.memory.read8(kChannelVariable + i);
        return value;
    }

    SoundGuest guest;
    // A zero-initialised record means no channel exists yet. Create checks this record to refuse a
    // second channel.
    SoundChannelRecord record{};
};

// A successful create clears r3 to 0, stores the new block's address both in the variable and in
// record.channel, and keeps the init options. The block lies inside zone C at or above kZoneCBase
// + 4096, which is the same offset the 0xEE garbage was written to, and exactly one pointer block
// is then live.
TEST_F(SoundChannel, NewChannelStoresAFreshClearedZoneCBlockInTheVariable) {
    // Garbage where the block will go shows that the block is cleared.
    for (uint32_t i = 0; i < 64; ++i) guest.memory.write8(kZoneCBase + 4096 + i, 0xEE);
    call(kChannelVariable, kSampledSynth, kInitMono, 0);
    ASSERT_EQ(0, classic_sound_channel_create(&record, guest.zoneC.get(), &guest.state()));
    const uint32_t block = variable_value();
    EXPECT_EQ(0u, guest.state().r[3]);
    EXPECT_EQ(block, record.channel) << hex(block);
    EXPECT_EQ(kInitMono, record.initOptions);
    EXPECT_GE(block, kZoneCBase + 4096);
    EXPECT_LT(block, kZoneCBase + kZoneCLength);
    for (uint32_t i = 0; i < kSoundChannelBlockSize; ++i) EXPECT_EQ(0u, guest.memory.read8(block + i)) << i;
    EXPECT_EQ(1, guest.live_pointer_blocks());
}

// Each case builds a fresh SoundGuest, so the live block count starts at 0. Every refusal here
// answers 2 and leaves the record, r3, the variable and the zone exactly as they were.
TEST_F(SoundChannel, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        bool existing_channel;
        uint32_t variable_content;
        uint32_t synth;
        uint32_t init;
        uint32_t user_routine;
        int status;
    };
    const Case cases[] = {
        {"second channel", true, 0, kSampledSynth, kInitMono, 0, 2},
        {"synthesizer 1", false, 0, 1, kInitMono, 0, 2},
        {"init 0x40", false, 0, kSampledSynth, 0x40, 0, 2},
        {"user routine", false, 0, kSampledSynth, kInitStereo, 0x1001B620u, 2},
        {"non-nil variable", false, 0x10123456u, kSampledSynth, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundGuest fresh;
        // Only the "second channel" case starts with a record that already holds a channel address
        // and kInitMono, and that is the cause of its refusal. Every other case starts with an
        // empty record, so its refusal comes from its arguments alone.
        SoundChannelRecord before{c.existing_channel ? 0x10104000u : 0u, c.existing_channel ? kInitMono : 0u};
        SoundChannelRecord rec = before;
        // Writes the variable most significant byte first. In the "non-nil variable" case it holds
        // 0x10123456, which shows that create requires the variable to read 0 on entry.
        fresh.memory.write8(kChannelVariable, c.variable_content >> 24);
        fresh.memory.write8(kChannelVariable + 1, c.variable_content >> 16);
        fresh.memory.write8(kChannelVariable + 2, c.variable_content >> 8);
        fresh.memory.write8(kChannelVariable + 3, c.variable_content);
        GuestState& s = fresh.state();
        s.r[3] = kChannelVariable;
        s.r[4] = c.synth;
        s.r[5] = c.init;
        s.r[6] = c.user_routine;
        EXPECT_EQ(c.status, classic_sound_channel_create(&rec, fresh.zoneC.get(), &s));
        EXPECT_EQ(before.channel, rec.channel);
        EXPECT_EQ(before.initOptions, rec.initOptions);
        EXPECT_EQ(kChannelVariable, s.r[3]);
        EXPECT_EQ(0, fresh.live_pointer_blocks());
        // Only the top byte is compared. It is 0x10 for the non-nil case and 0 for all the others.
        EXPECT_EQ(c.variable_content >> 24, fresh.memory.read8(kChannelVariable));
    }
}

// Once a channel exists, a second create into a different, zeroed variable is refused with 2. The
// record keeps the first channel, the new variable stays 0, and no second block is allocated.
TEST_F(SoundChannel, ASecondCallAfterASuccessfulOneIsRefused) {
    call(kChannelVariable, kSampledSynth, 0, 0);
    ASSERT_EQ(0, classic_sound_channel_create(&record, guest.zoneC.get(), &guest.state()));
    const SoundChannelRecord first = record;
    guest.memory.write32(0x10002010u, 0);
    call(0x10002010u, kSampledSynth, 0, 0);
    EXPECT_EQ(2, classic_sound_channel_create(&record, guest.zoneC.get(), &guest.state()));
    EXPECT_EQ(first.channel, record.channel);
    EXPECT_EQ(0u, guest.memory.read32(0x10002010u));
    EXPECT_EQ(1, guest.live_pointer_blocks());
}

// An unreadable variable address is answered with 1 rather than the refusal status 2, and nothing
// is allocated.
TEST_F(SoundChannel, AnUnreadableVariableIsAFault) {
    call(0x0FFFFFFEu, kSampledSynth, 0, 0);
    EXPECT_EQ(1, classic_sound_channel_create(&record, guest.zoneC.get(), &guest.state()));
    EXPECT_EQ(0u, record.channel);
    EXPECT_EQ(0, guest.live_pointer_blocks());
}

TEST(SoundChannelZone, AFullZoneIsRefusedWithTheVariableRestoredInR3) {
    // The SoundGuest constructor argument sets the zone length. The first 4096 bytes hold no
    // blocks, so 4096 + 16 leaves only 16 bytes to allocate from.
    SoundGuest small(4096 + 16);  // 16 bytes of block space: no room for 32
    ASSERT_EQ(0, small.zone_status);
    SoundChannelRecord record{};
    GuestState& s = small.state();
    s.r[3] = kChannelVariable;
    s.r[4] = kSampledSynth;
    s.r[5] = kInitStereo;
    s.r[6] = 0;
    // A failed allocation is answered with 2. r3 is put back to the variable's address, and both
    // the variable and the record stay 0.
    EXPECT_EQ(2, classic_sound_channel_create(&record, small.zoneC.get(), &s));
    EXPECT_EQ(kChannelVariable, s.r[3]);
    EXPECT_EQ(0u, record.channel);
    EXPECT_EQ(0u, small.memory.read8(kChannelVariable));
}

// Dispose accepts only the exact address held in record.channel. channel + 4 and 0 are both
// refused with 2 and the record is left alone. A successful dispose clears both record fields and
// frees the block, so disposing the same address again is refused.
TEST_F(SoundChannel, DisposalTakesOnlyTheSessionsChannel) {
    call(kChannelVariable, kSampledSynth, kInitStereo, 0);
    ASSERT_EQ(0, classic_sound_channel_create(&record, guest.zoneC.get(), &guest.state()));
    const uint32_t channel = record.channel;
    EXPECT_EQ(2, classic_sound_channel_dispose(&record, guest.zoneC.get(), &guest.state(), channel + 4));
    EXPECT_EQ(2, classic_sound_channel_dispose(&record, guest.zoneC.get(), &guest.state(), 0));
    EXPECT_EQ(channel, record.channel);
    EXPECT_EQ(0, classic_sound_channel_dispose(&record, guest.zoneC.get(), &guest.state(), channel));
    EXPECT_EQ(0u, record.channel);
    EXPECT_EQ(0u, record.initOptions);
    EXPECT_EQ(0, guest.live_pointer_blocks());
    EXPECT_EQ(2, classic_sound_channel_dispose(&record, guest.zoneC.get(), &guest.state(), channel));
}

// Both output volume words start at kFullStereoVolume. classic_sound_get_volume stores the word
// chosen by its index at the address in r3. It sets r3 to 0 only on success and leaves r3
// unchanged otherwise.
TEST(SoundVolume, QueriesAnswerTheirOwnWord) {
    SoundGuest guest;
    OutputVolumes volumes = classic_sound_output_volumes();
    EXPECT_EQ(kFullStereoVolume, volumes.firstVolume);
    EXPECT_EQ(kFullStereoVolume, volumes.secondVolume);
    // Changing the first word lets the two queries be told apart. Word 0 now yields 0x00800080,
    // while word 1 still yields the full stereo value, 0x01000100.
    volumes.firstVolume = 0x00800080u;  // what the volume-setting call stores

    struct Case {
        uint32_t word;
        uint32_t destination;
        int status;
        uint32_t stored;  // expected word at the destination (0: untouched)
    };
    const Case cases[] = {
        {0, 0x10002100u, 0, 0x00800080u}, {1, 0x10002104u, 0, 0x01000100u},
        {0, 0x10002202u, 1, 0},  // not 4-aligned
        {1, 0x0FFFFFFCu, 1, 0},  // below guest memory
        {2, 0x10002108u, 2, 0},  // no third word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.destination));
        GuestState& s = guest.state();
        s.r[3] = c.destination;
        EXPECT_EQ(c.status, classic_sound_get_volume(&s, &volumes, c.word));
        EXPECT_EQ(c.status == 0 ? 0u : c.destination, s.r[3]);
        // For an aligned destination inside memory, the stored word is compared, and a refused
        // call expects 0 there. For the misaligned destination, both aligned words it straddles
        // must still be 0, which shows that no partial write happened. Destinations below memory
        // cannot be read, so they are not checked.
        if (c.destination >= kGuestBase && (c.destination & 3u) == 0) {
            EXPECT_EQ(c.stored, guest.memory.read32(c.destination))
                << hex(guest.memory.read32(c.destination));
        } else if (c.destination >= kGuestBase) {
            EXPECT_EQ(0u, guest.memory.read32(c.destination & ~3u));
            EXPECT_EQ(0u, guest.memory.read32((c.destination & ~3u) + 4));
        }
    }
}

}  // namespace
