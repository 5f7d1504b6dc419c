// Reading a SndDoubleBufferHeader and its buffers into a summary.
#include <gtest/gtest.h>

#include <functional>

#include "tests/toolbox/sound/double_buffer_test_support.h"

namespace {

using namespace sound_test;

// write_header makes the stream stereo and 16-bit, while buffer 0 keeps its default kFrames ready
// frames. byteLength is frames times channels times bytes per sample: kFrames * 4 here, and 10
// frames give 40. samples points 16 bytes past the buffer's address, into the host view of guest
// memory.
TEST(DoubleBufferHeader, ReadsBothReadyBuffers) {
    StreamGuest guest;
    guest.write_header(2, 16, 0, kRate, kBuffer0, kBuffer1, guest.upp);
    guest.write_buffer(kBuffer1, 10, kBufferReady | kBufferLast);
    DoubleBufferSummary summary;
    ASSERT_EQ(0, classic_double_buffer_read(&guest.state(), kHeader, &summary));
    EXPECT_EQ(2u, summary.channels);
    EXPECT_EQ(16u, summary.sampleSize);
    EXPECT_EQ(kRate, summary.sampleRate);
    EXPECT_EQ(guest.upp, summary.doubleBack);
    const uint8_t* bytes = guest.state().bytes;
    const BufferEntry expected[2] = {
        {kBuffer0, kFrames, kBufferReady, kFrames * 4, bytes + (kBuffer0 + 16 - kGuestBase)},
        {kBuffer1, 10, kBufferReady | kBufferLast, 40, bytes + (kBuffer1 + 16 - kGuestBase)}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].address, summary.buffers[i].address);
        EXPECT_EQ(expected[i].frames, summary.buffers[i].frames);
        EXPECT_EQ(expected[i].flags, summary.buffers[i].flags);
        EXPECT_EQ(expected[i].byteLength, summary.buffers[i].byteLength);
        EXPECT_EQ(expected[i].samples, summary.buffers[i].samples);
    }
}

// Each case damages a header whose buffers are both ready and says what the
// reader that needs both answers.
TEST(DoubleBufferHeader, DamagedHeadersAndBuffers) {
    // The damage lambdas show the header layout: channels at +0 and sample size at +2 (16 bits
    // each), compression at +4, rate at +8, the two buffer pointers at +12 and +16, and the
    // descriptor at +20.
    struct Case {
        const char* name;
        std::function<void(StreamGuest&)> damage;
        uint32_t header;
        int status;
    };
    // end is the first address past guest memory. A header at end - 22 leaves 22 bytes, fewer than
    // the 24 the fields up to +20 need, so the read faults. Formats the reader declines answer 2,
    // while unreadable, misaligned or inconsistent data answers 1.
    const uint32_t end = kGuestBase + kGuestSize;
    const Case cases[] = {
        {"three channels", [](StreamGuest& g) { g.memory.write16(kHeader, 3); }, kHeader, 2},
        {"no channels", [](StreamGuest& g) { g.memory.write16(kHeader, 0); }, kHeader, 2},
        {"12-bit samples", [](StreamGuest& g) { g.memory.write16(kHeader + 2, 12); }, kHeader, 2},
        {"compressed", [](StreamGuest& g) { g.memory.write16(kHeader + 4, 0xFFFE); }, kHeader, 2},
        {"rate 0", [](StreamGuest& g) { g.memory.write32(kHeader + 8, 0); }, kHeader, 1},
        // No device plays these; resampled, each frame would become thousands.
        {"rate 1/65,536 Hz", [](StreamGuest& g) { g.memory.write32(kHeader + 8, 1); }, kHeader, 2},
        {"rate 1 Hz", [](StreamGuest& g) { g.memory.write32(kHeader + 8, 0x00010000u); }, kHeader, 2},
        {"rate just below 1 kHz", [](StreamGuest& g) { g.memory.write32(kHeader + 8, 0x03E7FFFFu); }, kHeader,
         2},
        {"no descriptor", [](StreamGuest& g) { g.memory.write32(kHeader + 20, 0); }, kHeader, 1},
        {"odd header", [](StreamGuest&) {}, kHeader + 1, 1},
        {"header past the end", [](StreamGuest&) {}, end - 22, 1},
        {"header below memory", [](StreamGuest&) {}, kGuestBase - 24, 1},
        {"odd buffer", [](StreamGuest& g) { g.memory.write32(kHeader + 16, kBuffer1 + 1); }, kHeader, 1},
        {"buffer head past the end", [](StreamGuest& g) { g.memory.write32(kHeader + 12, end - 8); }, kHeader,
         1},
        {"buffer below memory", [](StreamGuest& g) { g.memory.write32(kHeader + 12, 0x00001000u); }, kHeader,
         1},
        {"unknown flag bit", [](StreamGuest& g) { g.write_buffer(kBuffer1, kFrames, 0x3); }, kHeader, 1},
        {"flags 0x2", [](StreamGuest& g) { g.write_buffer(kBuffer0, kFrames, 0x2); }, kHeader, 1},
        {"ready without frames", [](StreamGuest& g) { g.write_buffer(kBuffer0, 0, kBufferReady); }, kHeader,
         1},
        {"buffer not ready", [](StreamGuest& g) { g.write_buffer(kBuffer1, kFrames, 0); }, kHeader, 1},
        {"samples past the end",
         [&](StreamGuest& g) {
             // Moving buffer 1 to end - 32 leaves 16 bytes of samples after its 16-byte head. The
             // default stream is mono and 8-bit, so 17 frames need 17 bytes, and the last one
             // falls past the end.
             g.memory.write32(kHeader + 16, end - 32);
             g.write_buffer(end - 32, 17, kBufferReady);
         },
         kHeader, 1},
        {"length beyond 32 bits",
         [](StreamGuest& g) {
             g.memory.write16(kHeader, 2);
             g.memory.write16(kHeader + 2, 16);
             // 0x40000000 frames times 2 channels times 2 bytes is 2^32 bytes, one more than a
             // 32-bit length can hold.
             g.write_buffer(kBuffer0, 0x40000000u, kBufferReady);
         },
         kHeader, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamGuest guest;
        c.damage(guest);
        DoubleBufferSummary summary;
        // The 0xAB fill makes any write visible. Reading channels back as 0xABAB shows that the
        // field is 16 bits wide.
        std::memset(&summary, 0xAB, sizeof summary);
        EXPECT_EQ(c.status, classic_double_buffer_read(&guest.state(), c.header, &summary));
        EXPECT_EQ(0xABABu, summary.channels) << "the out record is written only on success";
    }
    StreamGuest guest;
    // A null summary pointer is answered with 1, even though the header is intact.
    EXPECT_EQ(1, classic_double_buffer_read(&guest.state(), kHeader, nullptr));
}

// In 16.16 form, 0x03E80000 is exactly 1000 Hz, the lowest accepted rate, and 0xFFFFFFFF is the
// largest representable value. The reader copies the raw rate word unchanged.
TEST(DoubleBufferHeader, RatesFromOneKilohertzToTheHighest16Dot16AreRead) {
    for (const uint32_t rate : {0x03E80000u, 0xAC440000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rate);
        StreamGuest guest;
        guest.memory.write32(kHeader + 8, rate);
        DoubleBufferSummary summary;
        ASSERT_EQ(0, classic_double_buffer_read(&guest.state(), kHeader, &summary));
        EXPECT_EQ(rate, summary.sampleRate);
    }
}

// read_selected validates only the selected buffer. The other buffer may be waiting for its
// refill, but it still must not be flagged last, and a selection above 1 is refused. Buffer 1 gets
// kFrames + 1 frames so that the two entries can be told apart.
TEST(DoubleBufferHeader, SelectedReaderNeedsOnlyTheSelectedBuffer) {
    struct Case {
        const char* name;
        uint32_t flags0;
        uint32_t flags1;
        uint32_t selected;
        int status;
    };
    const Case cases[] = {
        {"other waiting for its refill", kBufferReady, 0, 0, 0},
        {"selected 1, buffer 0 waiting", 0, kBufferReady, 1, 0},
        {"selected not ready", 0, kBufferReady, 0, 1},
        {"waiting buffer flagged last", kBufferReady, kBufferLast, 0, 1},
        {"selection 2", kBufferReady, kBufferReady, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamGuest guest;
        guest.write_buffer(kBuffer0, kFrames, c.flags0);
        guest.write_buffer(kBuffer1, kFrames + 1, c.flags1);
        DoubleBufferSummary summary;
        EXPECT_EQ(c.status,
                  classic_double_buffer_read_selected(&guest.state(), kHeader, c.selected, &summary));
        if (c.status != 0) continue;
        // selected ^ 1 picks the other buffer. Its entry keeps the address and frame count, but
        // its flags, length and sample pointer are zeroed.
        const BufferEntry& waiting = summary.buffers[c.selected ^ 1u];
        EXPECT_EQ(c.selected == 0 ? kBuffer1 : kBuffer0, waiting.address);
        EXPECT_EQ(c.selected == 0 ? kFrames + 1 : kFrames, waiting.frames);
        EXPECT_EQ(0u, waiting.flags);
        EXPECT_EQ(0u, waiting.byteLength);
        EXPECT_EQ(nullptr, waiting.samples);
        EXPECT_EQ(kFrames + c.selected, summary.buffers[c.selected].frames);
    }
}

}  // namespace
