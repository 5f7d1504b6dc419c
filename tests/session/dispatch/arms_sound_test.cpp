// Sound arms: the channel, the double-back descriptor and the playback made
// through the dispatcher, the quiet command with and without the host's stop
// hook, the restart of a running playback, the Gestalt 'snd ' answer, sound
// buffers and BitTst.
#include <gtest/gtest.h>

#include "session/dispatch/arms.h"
#include "session/dispatch/gates.h"
#include "tests/session/audio_test_support.h"
#include "tests/session/dispatch/arms_test_support.h"
#include "toolbox/sound/double_buffer_stream.h"
#include "toolbox/sound/routine_descriptor.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;
using session_test::FakeAudioHost;

// Fixed guest addresses in the scratch area, 0x100 apart. Each buffer needs 16 bytes of header
// plus kFrames sample bytes, which stays well inside its 0x100.
constexpr uint32_t kChannelVariable = kScratch + 0x1000;
constexpr uint32_t kHeader = kScratch + 0x1100;
constexpr uint32_t kBuffers[2] = {kScratch + 0x1200, kScratch + 0x1300};
constexpr uint32_t kCommand = kScratch + 0x1400;
// Written as each buffer's frame count and used as the number of 0x80 sample bytes written after
// the 16-byte buffer header.
constexpr uint32_t kFrames = 16;
// Stored as it stands in the header's word at offset 8.
constexpr uint32_t kRate = 0x56EE8BA3u;

class SoundTest : public ArmsTest {
  public:
    // The order is needed: the stages first, then the transition vector (code word, TOC word) at
    // kDoubleBackVectorA, then its routine descriptor, then the channel, and last the header,
    // which embeds upp_ and so cannot be written before the descriptor exists.
    void SetUp() override {
        ArmsTest::SetUp();
        all_stages();
        mem().write32(kDoubleBackVectorA, kDoubleBackCodeA);
        mem().write32(kDoubleBackVectorA + 4, kCallerToc);
        const Outcome upp = call(st::NewRoutineDescriptor, {{3, kDoubleBackVectorA}, {4, 0x3C0}, {5, 1}});
        ASSERT_EQ(upp.status, 0u);
        upp_ = g().r[3];
        ASSERT_NE(upp_, 0u);
        mem().write32(kChannelVariable, 0);
        // The channel variable is zeroed first, so the later read proves SndNewChannel stored the
        // channel there. It must equal the session's own record of the channel.
        ASSERT_EQ(call(st::SndNewChannel, {{3, kChannelVariable}, {4, 5}, {5, 0x80}, {6, 0}}).status, 0u);
        channel_ = mem().read32(kChannelVariable);
        ASSERT_EQ(channel_, session->soundChannel.channel);
        write_header();
    }

    // Header layout: 16-bit words 1, 8, 0, 0 at offsets 0 to 6, the rate at 8, the two buffer
    // addresses at 12 and 16, and the descriptor at 20. Both buffers are then marked kBufferReady.
    // RestartStopsHostOutputAndStartsAgain calls this again to refill them.
    void write_header() {
        mem().write16(kHeader, 1);
        mem().write16(kHeader + 2, 8);
        mem().write16(kHeader + 4, 0);
        mem().write16(kHeader + 6, 0);
        mem().write32(kHeader + 8, kRate);
        mem().write32(kHeader + 12, kBuffers[0]);
        mem().write32(kHeader + 16, kBuffers[1]);
        mem().write32(kHeader + 20, upp_);
        for (uint32_t b = 0; b < 2; ++b) write_buffer(b, kBufferReady);
    }
    // Frame count at offset 0, flags at offset 4, samples from offset 16.
    // FailedRestartLeavesTheStop passes flags 0 to make one buffer not ready.
    void write_buffer(uint32_t b, uint32_t flags) {
        mem().write32(kBuffers[b], kFrames);
        mem().write32(kBuffers[b] + 4, flags);
        for (uint32_t i = 0; i < kFrames; ++i) mem().write8(kBuffers[b] + 16 + i, 0x80);
    }

    // A second play() with the same channel and header counts as a restart. RestartRefusals shows
    // that another header, or audioRestartEnabled cleared, is refused instead.
    Outcome play() { return call(st::SndPlayDoubleBuffer, {{3, channel_}, {4, kHeader}}); }
    // The command word is stored before every call. The tests use 3 for quiet and 4 for flush, and
    // CommandChecks finds 0 and 5 refused.
    Outcome command(int16_t cmd) {
        mem().write16(kCommand, static_cast<uint16_t>(cmd));
        return call(st::SndDoImmediate, {{3, channel_}, {4, kCommand}});
    }
    // Hands the fake host's launch and stop to the session with host_ as context. launchCalls
    // reaching 2 after one restart shows connect itself launches once.
    void connect() {
        ASSERT_EQ(
            exploration_connect_audio(session, &g(), FakeAudioHost::launch, FakeAudioHost::stop, &host_), 0);
    }
    // A host whose stop takes its buffer back, as the real output does.
    void stop_clears_hand_out() {
        // Without this hook, the fake stop leaves handedOut at 1, which is the case
        // QuietKeepsTheStopWhenTheBufferStaysOut exercises.
        host_.during_stop = [this] {
            session->stream.handedOut = 0;
            session->stream.active = 0;
        };
    }
    // Takes one buffer from the stream as the output would. This leaves handedOut at 1, the state
    // in which a quiet command without a stop hook is refused.
    void hand_out_buffer() {
        BufferEntry entry{};
        ASSERT_EQ(classic_audio_stream_next(&session->stream, &g(), &entry), 0);
        ASSERT_EQ(session->stream.handedOut, 1u);
    }

    FakeAudioHost host_;
    uint32_t upp_ = 0;
    uint32_t channel_ = 0;
};

// The second call differs only in the channel (channel_ + 4). It must be refused with status 2 and
// leave the session, r3 and the TOC word as they were.
TEST_F(SoundTest, PlaybackStartsThroughTheDispatcher) {
    const Outcome out = play();
    expect_completed("SndPlayDoubleBuffer", out);
    EXPECT_EQ(g().r[3], 0u);
    EXPECT_EQ(session->streamBinding.active, 1u);
    EXPECT_EQ(session->stream.active, 1u);
    EXPECT_EQ(session->stream.header, kHeader);
    EXPECT_EQ(exploration_audio_launches(session), 1u);
    expect_unchanged("another channel",
                     call_after_snapshot(st::SndPlayDoubleBuffer, {{3, channel_ + 4}, {4, kHeader}}),
                     st::SndPlayDoubleBuffer, 2);
}

// Quiet with no host hook and no buffer out stops both the binding and the stream. Repeating it
// with nothing playing still completes, so quiet is not refused on an already stopped stream.
TEST_F(SoundTest, QuietWithoutHookStopsAnIdleStream) {
    ASSERT_EQ(play().status, 0u);
    expect_completed("quiet", command(3));
    EXPECT_EQ(g().r[3], 0u);
    EXPECT_EQ(session->streamBinding.active, 0u);
    EXPECT_EQ(session->stream.active, 0u);
    expect_completed("quiet with nothing playing", command(3));
}

// Same as the previous test but with a buffer handed out and no hook: the call is refused with 2
// and the binding stays active.
TEST_F(SoundTest, QuietWithABufferOutAndNoHookIsRefused) {
    ASSERT_EQ(play().status, 0u);
    hand_out_buffer();
    mem().write16(kCommand, 3);
    expect_unchanged("quiet, buffer with the host",
                     call_after_snapshot(st::SndDoImmediate, {{3, channel_}, {4, kCommand}}),
                     st::SndDoImmediate, 2);
    EXPECT_EQ(session->streamBinding.active, 1u);
}

// The order is needed: connect, then install the clearing stop, then hand out. The stop runs once,
// takes the buffer back, and then the binding can be cleared. audioStop stays set afterwards.
TEST_F(SoundTest, QuietWithTheHostHookTakesTheBufferBackFirst) {
    ASSERT_EQ(play().status, 0u);
    connect();
    stop_clears_hand_out();
    hand_out_buffer();
    expect_completed("quiet", command(3));
    EXPECT_EQ(host_.stopCalls, 1);
    EXPECT_EQ(session->streamBinding.active, 0u);
    EXPECT_EQ(session->audioStop, &FakeAudioHost::stop) << "host output stays connected for the next start";
}

// A host stop that leaves the buffer out: the stop has happened, the
// binding stays and the call is refused.
TEST_F(SoundTest, QuietKeepsTheStopWhenTheBufferStaysOut) {
    // No stop_clears_hand_out here, so handedOut is still 1 after the host's stop. The status is
    // 2, yet stopCalls is 1, because the stop is not undone.
    ASSERT_EQ(play().status, 0u);
    connect();
    hand_out_buffer();
    const Outcome out = command(3);
    EXPECT_EQ(out.status, 2u);
    EXPECT_EQ(out.pc, st::SndDoImmediate);
    EXPECT_EQ(host_.stopCalls, 1);
    EXPECT_EQ(session->streamBinding.active, 1u);
}

// Every case is refused with status 2, including the command address past guest memory and the odd
// address. Other arms answer 1 for a bad address.
TEST_F(SoundTest, CommandChecks) {
    ASSERT_EQ(play().status, 0u);
    expect_completed("flush", command(4));
    EXPECT_EQ(session->streamBinding.active, 1u) << "flush stops nothing";
    struct Case {
        const char* what;
        uint32_t channel;
        uint32_t commandAddress;
        int16_t cmd;
    };
    const Case cases[] = {
        {"command 5", channel_, kCommand, 5},
        {"command 0", channel_, kCommand, 0},
        {"another channel", channel_ + 8, kCommand, 3},
        {"a command outside guest memory", channel_, kGuestBase + kGuestSize, 3},
        {"an odd command address", channel_, kCommand + 1, 3},
    };
    for (const Case& c : cases) {
        mem().write16(kCommand, static_cast<uint16_t>(c.cmd));
        expect_unchanged(c.what,
                         call_after_snapshot(st::SndDoImmediate, {{3, c.channel}, {4, c.commandAddress}}),
                         st::SndDoImmediate, 2);
    }
}

// After the buffer is handed out, a play with the same header stops the host once (which returns
// the buffer), launches again and leaves handedOut at 0.
TEST_F(SoundTest, RestartStopsHostOutputAndStartsAgain) {
    ASSERT_EQ(play().status, 0u);
    connect();
    stop_clears_hand_out();
    hand_out_buffer();
    write_header();  // the music player fills both buffers again
    expect_completed("restart", play());
    EXPECT_EQ(host_.stopCalls, 1);
    EXPECT_EQ(host_.launchCalls, 2) << "connect, then the restart";
    EXPECT_EQ(session->streamBinding.active, 1u);
    EXPECT_EQ(session->stream.handedOut, 0u);
    EXPECT_EQ(exploration_audio_launches(session), 2u);
}

// The first refusal uses kHeader + 0x40, an address play() never wrote a header to. The second
// keeps the original header but turns restart off.
TEST_F(SoundTest, RestartRefusals) {
    ASSERT_EQ(play().status, 0u);
    const uint32_t otherHeader = kHeader + 0x40;
    expect_unchanged("another header",
                     call_after_snapshot(st::SndPlayDoubleBuffer, {{3, channel_}, {4, otherHeader}}),
                     st::SndPlayDoubleBuffer, 2);
    session->audioRestartEnabled = 0;
    expect_unchanged("restart not enabled",
                     call_after_snapshot(st::SndPlayDoubleBuffer, {{3, channel_}, {4, kHeader}}),
                     st::SndPlayDoubleBuffer, 2);
}

// A restart whose new start fails leaves the old playback stopped.
TEST_F(SoundTest, FailedRestartLeavesTheStop) {
    // Buffer 1 is marked not ready, so the restart's stop happens (stopCalls 1) but the new start
    // fails. The call answers non-zero at the stub, and the binding is left inactive, not
    // restored.
    ASSERT_EQ(play().status, 0u);
    connect();
    write_buffer(1, 0);  // not ready: the new start is refused
    const Outcome out = play();
    EXPECT_NE(out.status, 0u);
    EXPECT_EQ(out.pc, st::SndPlayDoubleBuffer);
    EXPECT_EQ(host_.stopCalls, 1);
    EXPECT_EQ(session->streamBinding.active, 0u);
}

// Eight bytes of 0xFF, with the answer address 2 bytes into the first word, so a 4-byte zero store
// straddles both words: big-endian, the first word becomes 0xFFFF0000 and the second 0x0000FFFF.
// The second call points at the last 2 bytes of guest memory, where 4 bytes do not fit, so it
// answers 1.
TEST_F(SoundTest, GestaltSoundStoresNoAttributes) {
    mem().write32(kScratch + 0x1500, 0xFFFFFFFFu);
    mem().write32(kScratch + 0x1504, 0xFFFFFFFFu);
    expect_completed("Gestalt 'snd '",
                     call(st::Gestalt, {{3, resource_type("snd ")}, {4, kScratch + 0x1502}}));
    EXPECT_EQ(g().r[3], 0u);
    EXPECT_EQ(mem().read32(kScratch + 0x1500), 0xFFFF0000u) << "unaligned store of 0";
    EXPECT_EQ(mem().read32(kScratch + 0x1504), 0x0000FFFFu);
    const Outcome out = call(st::Gestalt, {{3, resource_type("snd ")}, {4, kGuestBase + kGuestSize - 2}});
    EXPECT_EQ(out.status, 1u);
}

// NewPtrClear is called with lr 0x1001C8F8, and the new pointer must be a live block of zone C,
// counted by live_pointer_blocks. DisposePtr returns the count to its starting value.
TEST_F(SoundTest, SoundBuffersComeFromZoneC) {
    const uint32_t before = live_pointer_blocks(session->zoneC);
    expect_completed("NewPtrClear 8192", call(st::NewPtrClear, {{3, 8192}}, 0x1001C8F8u));
    EXPECT_EQ(live_pointer_blocks(session->zoneC), before + 1);
    EXPECT_TRUE(dispatch_choose::live_pointer(session->zoneC, g().r[3])) << hex(g().r[3]);
    expect_completed("DisposePtr", call(st::DisposePtr, {{3, g().r[3]}}));
    EXPECT_EQ(live_pointer_blocks(session->zoneC), before);
}

// BitTst in the Toolbox's bit order.
TEST(BitTst, TableOfBitNumbers) {
    // Bit n is read from the byte at address + n / 8 with mask 0x80 >> (n % 8). For bit 9 that is
    // byte 1, mask 0x40, which matches the 0x40 written, so r3 becomes 1. For bit 23 it is byte 2,
    // mask 0x01. Bit numbers with the top bit set count as negative.
    GuestMemoryFixture memory;
    GuestState& g = memory.state();
    constexpr uint32_t kBytes = 0x10001000u;
    memory.write8(kBytes, 0x80);
    memory.write8(kBytes + 1, 0x40);
    memory.write8(kBytes + 2, 0x01);
    const struct {
        uint32_t address;
        uint32_t bit;
        uint32_t status;
        uint32_t r3;
    } cases[] = {
        {kBytes, 0, 0, 1},  // the most significant bit of the first byte
        {kBytes, 1, 0, 0},
        {kBytes, 9, 0, 1},  // bit 6 (0x40) of the second byte
        {kBytes, 8, 0, 0},
        {kBytes, 23, 0, 1},  // the least significant bit of the third byte
        {kBytes + 2, 7, 0, 1},
        {kBytes, 0x80000000u, 1, 0xAAAAAAAAu},  // negative bit numbers
        {kBytes, 0xFFFFFFFFu, 1, 0xAAAAAAAAu},
        {0xFFFFFFF0u, 0x7FFFFFFFu, 1, 0xAAAAAAAAu},    // the byte address would wrap
        {kGuestBase + kGuestSize, 0, 1, 0xAAAAAAAAu},  // past guest memory
        {kGuestBase - 1, 0, 1, 0xAAAAAAAAu},           // below guest memory
    };
    for (const auto& c : cases) {
        // r3 is reset to the sentinel before each case, so a failing case (status 1) is seen to
        // leave r3 untouched.
        g.r[3] = 0xAAAAAAAAu;
        const uint32_t status = ppc_bit_tst(&g, c.address, c.bit);
        EXPECT_EQ(status, c.status) << hex(c.address) << " bit " << hex(c.bit);
        EXPECT_EQ(g.r[3], c.r3) << hex(c.address) << " bit " << hex(c.bit);
    }
    // A null register state is refused with 1.
    EXPECT_EQ(ppc_bit_tst(nullptr, kBytes, 0), 1u);
}

// The byte is 0x20 and bit 2 gives mask 0x80 >> 2 = 0x20, so r3 is 1. Bit number 0x80000000 is
// negative and answers 1.
TEST_F(SoundTest, BitTstArmCompletesTheCall) {
    mem().write8(kScratch + 0x1600, 0x20);
    expect_completed("BitTst", call(st::BitTst, {{3, kScratch + 0x1600}, {4, 2}}));
    EXPECT_EQ(g().r[3], 1u);
    const Outcome out = call(st::BitTst, {{3, kScratch}, {4, 0x80000000u}});
    EXPECT_EQ(out.status, 1u);
}

}  // namespace
