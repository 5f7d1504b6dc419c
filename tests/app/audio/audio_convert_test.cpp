// Converting the game's guest sample buffers into float buffers, and taking
// the stream's next buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/audio/classic_audio_convert.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

// Header fields sit at fixed offsets from kHeader: channels at +0, sample bits at +2, the rate at
// +8, the two buffer addresses at +12 and +16, and kUpp at +20. Each buffer holds its frame count
// at +0, its flags at +4 and its samples from +16.
constexpr uint32_t kHeader = 0x10100000u;
constexpr uint32_t kBuffers[2] = {0x10100100u, 0x10100200u};
constexpr uint32_t kUpp = 0x10100400u;
// The rate is 16.16 fixed point: 0x56EE is 22,254 whole hertz and 0x8BA3 / 65,536 adds about
// 0.545, as RateIsTheFixedPointValueAsADouble checks.
constexpr uint32_t kRate = 0x56EE8BA3u;  // 22,254.545 Hz

// A header with both buffers, each holding `samples` (interleaved bytes).
class ConvertGround {
  public:
    ConvertGround(uint16_t channels, uint16_t bits, const std::vector<uint8_t>& samples) {
        memory.write16(kHeader, channels);
        memory.write16(kHeader + 2, bits);
        memory.write32(kHeader + 8, kRate);
        memory.write32(kHeader + 12, kBuffers[0]);
        memory.write32(kHeader + 16, kBuffers[1]);
        memory.write32(kHeader + 20, kUpp);
        // Frames are bytes over bytes per frame. Four stereo 16-bit bytes make 4 / (2 x 16 / 8) =
        // 1 frame, and three mono 8-bit bytes make 3. Any remainder is dropped by the integer
        // division.
        const auto frames = static_cast<uint32_t>(samples.size() / (channels * bits / 8));
        // Both buffers get the same frame count, the ready flag and the same samples, so either
        // index converts to the same copy unless a test overwrites one of them.
        for (uint32_t b = 0; b < 2; ++b) {
            memory.write32(kBuffers[b], frames);
            memory.write32(kBuffers[b] + 4, kBufferReady);
            memory.write_bytes(kBuffers[b] + 16, samples);
        }
    }

    // The stream as its start would have left it over this header.
    DoubleBufferStream stream() const {
        // Mirrors the header into the stream with buffer 0 selected, nothing handed out and no
        // failure, since the zero initialiser leaves every other field at zero.
        DoubleBufferStream s{};
        s.header = kHeader;
        s.upp = kUpp;
        s.active = 1;
        s.buffers[0] = kBuffers[0];
        s.buffers[1] = kBuffers[1];
        s.sampleRate = kRate;
        s.channels = static_cast<uint16_t>(memory.read16(kHeader));
        s.sampleSize = static_cast<uint16_t>(memory.read16(kHeader + 2));
        return s;
    }

    GuestMemoryFixture memory;
};

TEST(AudioConvertTest, SamplesBecomeFloatsPerChannel) {
    struct Case {
        const char* name;
        uint16_t channels;
        uint16_t bits;
        std::vector<uint8_t> bytes;
        std::vector<std::vector<float>> frames;  // [frame][channel]
    };
    // Eight-bit samples are unsigned around 128 and scale by 1/128: 0x00 gives -1, 0x80 gives 0,
    // 0xFF gives 127/128 = 0.9921875, and 0x40 and 0xC0 give -0.5 and 0.5. Sixteen-bit samples are
    // signed, high byte first, and scale by 1/32,768: 0x8000 gives -1, 0x7FFF gives 0.99996948,
    // 0xC000 gives -0.5 and 0x0001 gives 1/32,768.
    const Case cases[] = {
        {"mono 8-bit", 1, 8, {0x00, 0x80, 0xFF}, {{-1.0f}, {0.0f}, {0.9921875f}}},
        {"stereo 8-bit", 2, 8, {0x00, 0xFF, 0x40, 0xC0}, {{-1.0f, 0.9921875f}, {-0.5f, 0.5f}}},
        {"stereo 16-bit", 2, 16, {0x80, 0x00, 0x7F, 0xFF}, {{-1.0f, 0.99996948f}}},
        {"mono 16-bit", 1, 16, {0x00, 0x00, 0xC0, 0x00, 0x00, 0x01}, {{0.0f}, {-0.5f}, {1.0f / 32768}}},
    };
    for (const Case& c : cases) {
        ConvertGround ground(c.channels, c.bits, c.bytes);
        for (uint32_t index = 0; index < 2; ++index) {
            const auto buffer = classic_audio_copy_double_buffer(&ground.memory.state(), kHeader, index);
            ASSERT_NE(buffer, nullptr) << c.name << " buffer " << index;
            EXPECT_EQ(buffer->format().channels, c.channels) << c.name;
            ASSERT_EQ(buffer->frameLength(), c.frames.size()) << c.name;
            EXPECT_EQ(buffer->frameCapacity(), c.frames.size()) << c.name;
            for (uint32_t i = 0; i < c.frames.size(); ++i) {
                for (uint32_t ch = 0; ch < c.channels; ++ch)
                    EXPECT_FLOAT_EQ(buffer->sample(i, ch), c.frames[i][ch])
                        << c.name << " frame " << i << " channel " << ch;
            }
        }
    }
}

TEST(AudioConvertTest, RateIsTheFixedPointValueAsADouble) {
    ConvertGround ground(1, 8, {0x80, 0x80});
    const auto buffer = classic_audio_copy_double_buffer(&ground.memory.state(), kHeader, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_DOUBLE_EQ(buffer->format().sampleRate, 22254.0 + 0x8BA3 / 65536.0);
    EXPECT_NEAR(buffer->format().sampleRate, 22254.545, 0.001);
    // Duration is frames over rate, so the two one-byte mono frames last 2 / 22,254.545 seconds.
    EXPECT_NEAR(buffer->seconds(), 2 / 22254.545, 1e-9);
}

TEST(AudioConvertTest, BuffersThatDoNotReadGiveNone) {
    struct Case {
        const char* name;
        uint32_t index;
        uint32_t address;  // a word written before converting
        uint32_t value;
    };
    // Each case starts from a valid four-frame mono 8-bit ground and breaks one thing with a
    // single word. The header cases write one 32-bit word over both 16-bit fields, with channels
    // in its high half and bits in its low half. A rate word of 1 is 1/65,536 Hz in 16.16. A frame
    // count of 0x01000000 makes the samples run past guest memory.
    const Case cases[] = {
        {"index 2", 2, kBuffers[0] + 4, kBufferReady},
        {"buffer not ready", 0, kBuffers[0] + 4, 0},
        {"unknown flag bit", 1, kBuffers[1] + 4, kBufferReady | 2},
        {"no frames", 0, kBuffers[0], 0},
        {"three channels", 0, kHeader, 0x00030008u},
        {"twelve-bit samples", 0, kHeader, 0x0001000Cu},
        {"rate 0", 0, kHeader + 8, 0},
        {"rate 1/65,536 Hz", 0, kHeader + 8, 1},
        {"samples past guest memory", 0, kBuffers[0], 0x01000000u},
    };
    for (const Case& c : cases) {
        ConvertGround ground(1, 8, {0x80, 0x80, 0x80, 0x80});
        ground.memory.write32(c.address, c.value);
        EXPECT_EQ(classic_audio_copy_double_buffer(&ground.memory.state(), kHeader, c.index), nullptr)
            << c.name;
    }
    ConvertGround ground(1, 8, {0x80});
    EXPECT_EQ(classic_audio_copy_double_buffer(nullptr, kHeader, 0), nullptr) << "no guest state";
    // Only the selected buffer must be ready.
    ground.memory.write32(kBuffers[1] + 4, 0);
    EXPECT_NE(classic_audio_copy_double_buffer(&ground.memory.state(), kHeader, 0), nullptr);
}

TEST(AudioConvertTest, NextPcmHandsOutTheSelectedBuffer) {
    ConvertGround ground(1, 8, {0x00, 0x80, 0xFF});
    // Buffer 0 starts with 0x00 (-1.0) and buffer 1's first byte becomes 0xC0 (0.5), so the first
    // sample tells which buffer was copied.
    ground.memory.write8(kBuffers[1] + 16, 0xC0);
    DoubleBufferStream stream = ground.stream();
    stream.selected = 1;
    const auto buffer = classic_audio_stream_next_pcm(&stream, &ground.memory.state());
    ASSERT_NE(buffer, nullptr);
    EXPECT_FLOAT_EQ(buffer->sample(0, 0), 0.5f) << "not the selected buffer";
    // A hand-out records the taken buffer in the stream: handedOut is set, and pendingFrames and
    // pendingFlags keep the count and flags read from it, here 3 frames and ready.
    EXPECT_EQ(stream.handedOut, 1u);
    EXPECT_EQ(stream.pendingFrames, 3u);
    EXPECT_EQ(stream.pendingFlags, kBufferReady);
    EXPECT_EQ(stream.failed, 0u);
}

TEST(AudioConvertTest, NextPcmRefusals) {
    struct Case {
        const char* name;
        void (*prepare)(DoubleBufferStream&, GuestMemoryFixture&);
        uint32_t failedAfter;
    };
    // failedAfter tells which refusals mark the stream failed. An inactive stream, a buffer
    // already out and an out-of-range selection leave failed at 0. A failed stream stays at 1. A
    // selected buffer that will not convert, or no longer matches the stream, sets it to 1. No
    // refusal changes handedOut.
    const Case cases[] = {
        {"stream not active", [](DoubleBufferStream& s, GuestMemoryFixture&) { s.active = 0; }, 0},
        {"stream failed", [](DoubleBufferStream& s, GuestMemoryFixture&) { s.failed = 1; }, 1},
        {"a buffer already out", [](DoubleBufferStream& s, GuestMemoryFixture&) { s.handedOut = 1; }, 0},
        {"selected 2", [](DoubleBufferStream& s, GuestMemoryFixture&) { s.selected = 2; }, 0},
        {"selected buffer not ready",
         [](DoubleBufferStream&, GuestMemoryFixture& m) { m.write32(kBuffers[0] + 4, 0); }, 1},
        // Converts (the header reads) but no longer matches the stream: the
        // hand-out refuses and marks the stream failed.
        {"header changed to stereo",
         [](DoubleBufferStream&, GuestMemoryFixture& m) { m.write16(kHeader, 2); }, 1},
    };
    for (const Case& c : cases) {
        ConvertGround ground(1, 8, {0x80, 0x80, 0x80, 0x80});
        DoubleBufferStream stream = ground.stream();
        c.prepare(stream, ground.memory);
        const uint32_t handedOut = stream.handedOut;
        EXPECT_EQ(classic_audio_stream_next_pcm(&stream, &ground.memory.state()), nullptr) << c.name;
        EXPECT_EQ(stream.failed, c.failedAfter) << c.name;
        EXPECT_EQ(stream.handedOut, handedOut) << c.name;
    }
    ConvertGround ground(1, 8, {0x80});
    DoubleBufferStream stream = ground.stream();
    EXPECT_EQ(classic_audio_stream_next_pcm(nullptr, &ground.memory.state()), nullptr);
    EXPECT_EQ(classic_audio_stream_next_pcm(&stream, nullptr), nullptr);
    EXPECT_EQ(stream.handedOut, 0u);
}

TEST(AudioConvertTest, AFrameCountMismatchFailsTheStream) {
    ConvertGround ground(1, 8, {0x80, 0x80, 0x80, 0x80});
    DoubleBufferStream stream = ground.stream();
    // This buffer is made apart from the stream, with room for eight frames at 22,050 Hz. Cut to
    // three frames, its count differs from the stream's four.
    auto other = AudioPcmBuffer::make({1, 22050.0}, 8);
    ASSERT_NE(other, nullptr);
    other->setFrameLength(3);
    EXPECT_EQ(classic_audio_stream_hand_out(&stream, &ground.memory.state(), other), nullptr);
    EXPECT_EQ(stream.failed, 1u);
    // The same copy with the right count is taken.
    ConvertGround fresh(1, 8, {0x80, 0x80, 0x80});
    DoubleBufferStream good = fresh.stream();
    // The rate differing from the stream's does not stop this hand-out; the same buffer object
    // comes back once the frame count matches.
    EXPECT_EQ(classic_audio_stream_hand_out(&good, &fresh.memory.state(), other), other);
    EXPECT_EQ(good.failed, 0u);
    EXPECT_EQ(good.handedOut, 1u);
}

TEST(AudioConvertTest, PcmBufferRefusesWhatNoEngineCanPlay) {
    const double nan = std::nan("");
    // Channel counts 0 and 9, a zero, negative or NaN rate, and a capacity of 0 frames are each
    // refused by make.
    const AudioFormat bad[] = {{0, 22050.0}, {9, 22050.0}, {1, 0.0}, {1, -1.0}, {2, nan}};
    for (const AudioFormat& f : bad)
        EXPECT_EQ(AudioPcmBuffer::make(f, 16), nullptr) << f.channels << " " << f.sampleRate;
    EXPECT_EQ(AudioPcmBuffer::make({2, 22050.0}, 0), nullptr);
    auto buffer = AudioPcmBuffer::make({2, 22050.0}, 16);
    ASSERT_NE(buffer, nullptr);
    // A length past the capacity of 16 is refused and leaves the length at 0; exactly the capacity
    // is accepted.
    EXPECT_FALSE(buffer->setFrameLength(17));
    EXPECT_EQ(buffer->frameLength(), 0u);
    EXPECT_TRUE(buffer->setFrameLength(16));
}

}  // namespace
