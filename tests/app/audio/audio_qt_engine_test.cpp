// The Qt engine's pieces: the device format and the conversion to it, the
// feed that converts scheduled buffers a piece at a time, the byte queue the
// sink pulls from, and a smoke test on a real output device.
#include "app/audio/audio_qt_engine.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/audio/audio_engine_choice.h"
#include "app/audio/audio_null_engine.h"
#include "app/audio/audio_output_conversion.h"
#include "app/audio/audio_output_feed.h"
#include "app/audio/audio_queue_device.h"
#include "app/audio/classic_audio_convert.h"

namespace {

// Wraps interleaved samples in a buffer of samples.size() / channels frames, all marked valid.
std::shared_ptr<AudioPcmBuffer> buffer_of(const AudioFormat& format, const std::vector<float>& samples) {
    auto b = AudioPcmBuffer::make(format, static_cast<uint32_t>(samples.size() / format.channels));
    b->setFrameLength(b->frameCapacity());
    std::memcpy(b->samples(), samples.data(), samples.size() * sizeof(float));
    return b;
}

template <typename T>
std::vector<T> values_of(const QByteArray& bytes) {
    std::vector<T> v(static_cast<size_t>(bytes.size()) / sizeof(T));
    std::memcpy(v.data(), bytes.constData(), v.size() * sizeof(T));
    return v;
}

TEST(AudioQtEngineTest, SinkFormatIsFloatAtTheRateRoundedToWholeHertz) {
    const QAudioFormat f = audio_sink_format({2, classic_audio_rate(0x56EE8BA3u)});
    // 22,254.545 Hz rounds to 22,255.
    EXPECT_EQ(f.sampleRate(), 22255);
    EXPECT_EQ(f.channelCount(), 2);
    EXPECT_EQ(f.sampleFormat(), QAudioFormat::Float);
    EXPECT_EQ(audio_sink_format({1, 22050.0}).sampleRate(), 22050);
}

TEST(AudioQtEngineTest, TheSinkFormatPassesSamplesUnchanged) {
    const AudioFormat source{2, 22050.0};
    AudioOutputConverter converter(source, audio_sink_format(source));
    EXPECT_TRUE(converter.passesThrough());
    QByteArray out;
    converter.convert(*buffer_of(source, {-1.0f, 0.5f, 0.25f, 0.99996948f}), &out);
    // The values are compared exactly, so any rescaling on the way would show.
    EXPECT_EQ(values_of<float>(out), (std::vector<float>{-1.0f, 0.5f, 0.25f, 0.99996948f}));
}

TEST(AudioQtEngineTest, APreferredFormatGetsChannelsAndSampleFormatConverted) {
    struct Case {
        const char* name;
        uint32_t fromChannels;
        std::vector<float> in;
        int toChannels;
        QAudioFormat::SampleFormat format;
        std::vector<int> expected;
    };
    // The expected values follow from the inputs. In 16-bit, -1.0 gives -32767 and 0.5 gives 16384
    // (16,383.5 rounded). Two channels mix to their mean, so (1 + 0) / 2 and (-0.5 - 0.5) / 2 give
    // ±16384. Unsigned 8-bit puts 0 at 128, so 127/128 reaches 255 and 2.0 is clipped to 255.
    const Case cases[] = {
        {"mono to stereo 16-bit", 1, {-1.0f, 0.5f}, 2, QAudioFormat::Int16, {-32767, -32767, 16384, 16384}},
        {"stereo to mono 16-bit", 2, {1.0f, 0.0f, -0.5f, -0.5f}, 1, QAudioFormat::Int16, {16384, -16384}},
        {"mono to unsigned 8-bit",
         1,
         {-1.0f, 0.0f, 0.9921875f, 2.0f},
         1,
         QAudioFormat::UInt8,
         {0, 128, 255, 255}},
    };
    for (const Case& c : cases) {
        const AudioFormat source{c.fromChannels, 22050.0};
        QAudioFormat target;
        target.setSampleRate(22050);
        target.setChannelCount(c.toChannels);
        target.setSampleFormat(c.format);
        AudioOutputConverter converter(source, target);
        EXPECT_FALSE(converter.passesThrough()) << c.name;
        // The source's last frame waits for the next buffer, so convert twice.
        QByteArray out;
        converter.convert(*buffer_of(source, c.in), &out);
        // One silent frame pushes out the held frame. Its own output may add bytes, which the
        // resize below cuts off.
        converter.convert(*buffer_of(source, std::vector<float>(c.fromChannels, 0.0f)), &out);
        std::vector<int> got;
        if (c.format == QAudioFormat::Int16) {
            for (int16_t v : values_of<int16_t>(out)) got.push_back(v);
        } else {
            for (uint8_t v : values_of<uint8_t>(out)) got.push_back(v);
        }
        ASSERT_GE(got.size(), c.expected.size()) << c.name;
        // Only the prefix that comes from the first buffer is compared.
        got.resize(c.expected.size());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(AudioQtEngineTest, ResamplingIsContinuousAcrossBuffers) {
    // A ramp of 0.01 per source frame, in buffers of 10 frames, resampled
    // from 22,050 Hz to 44,100 Hz: every output step is 0.005, joins included.
    const AudioFormat source{1, 22050.0};
    QAudioFormat target;
    target.setSampleRate(44100);
    target.setChannelCount(1);
    target.setSampleFormat(QAudioFormat::Float);
    AudioOutputConverter converter(source, target);
    QByteArray out;
    // The four buffers continue one ramp: buffer b holds 0.1·b through 0.1·b + 0.09.
    for (int b = 0; b < 4; ++b) {
        std::vector<float> ramp(10);
        for (int i = 0; i < 10; ++i) ramp[i] = (b * 10 + i) * 0.01f;
        converter.convert(*buffer_of(source, ramp), &out);
    }
    const std::vector<float> v = values_of<float>(out);
    ASSERT_EQ(v.size(), 78u) << "two output frames per source frame, less the last one awaiting the next";
    // Output frame i must sit at i × 0.005, so a step lost or repeated at any of the three joins
    // shifts every later value.
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], i * 0.005f, 1e-5) << i;
}

TEST(AudioQtEngineTest, OneBufferYieldsAtMost192TargetFramesPerSourceFrame) {
    QAudioFormat target;
    target.setSampleRate(48000);
    target.setChannelCount(1);
    target.setSampleFormat(QAudioFormat::Float);
    // Rates the stream reader refuses, were one to get this far: unbounded,
    // 1 Hz makes 48,000 frames of each source frame and 1/65,536 Hz billions.
    for (const uint32_t fixed : {0x00010000u, 0x00000001u}) {
        SCOPED_TRACE(fixed);
        const AudioFormat source{1, classic_audio_rate(fixed)};
        AudioOutputConverter converter(source, target);
        QByteArray out;
        converter.convert(*buffer_of(source, {0.25f, 0.5f}), &out);
        const std::vector<float> v = values_of<float>(out);
        // Two source frames at 192 target frames each, plus one, gives 385 values at most.
        // Unbounded, 1 Hz alone would give 48,000 per source frame.
        ASSERT_LE(v.size(), 2u * 192 + 1);
        ASSERT_FALSE(v.empty());
        // Whatever the limit, the first output frame is the first input sample.
        EXPECT_FLOAT_EQ(v.front(), 0.25f);
    }
}

// A buffer of `frames` frames holding a sawtooth of the game's 8-bit steps.
std::shared_ptr<AudioPcmBuffer> sawtooth_of(const AudioFormat& format, uint32_t frames) {
    auto b = AudioPcmBuffer::make(format, frames);
    b->setFrameLength(frames);
    // Sample k steps by 37 modulo 256 and is then recentred and scaled into [-1, 127/128] in steps
    // of 1/128.
    for (uint32_t k = 0; k < frames * format.channels; ++k)
        b->samples()[k] = (static_cast<int>((k * 37) & 0xFF) - 128) / 128.0f;
    return b;
}

// A device format picked by the test, unlike audio_sink_format, which follows the source.
QAudioFormat device_format(int rate, int channels, QAudioFormat::SampleFormat format) {
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(format);
    return f;
}

TEST(AudioQtEngineTest, AScheduledBufferReachesTheQueueInBoundedPieces) {
    // A fraction of a second on the largest device format, whatever the
    // header says; one whole converted buffer may run to gigabytes.
    constexpr qint64 kMostQueuedBytes = 2 << 20;
    struct Case {
        const char* name;
        AudioFormat source;
        uint32_t frames;
        QAudioFormat target;
    };
    const Case cases[] = {
        {"mono 1 kHz, 28,656 frames, on a 192 kHz 8-channel float device",
         {1, 1000.0},
         28656,
         device_format(192000, 8, QAudioFormat::Float)},
        {"stereo 22,254.545 Hz on a 48 kHz 16-bit device",
         {2, classic_audio_rate(0x56EE8BA3u)},
         400000,
         device_format(48000, 2, QAudioFormat::Int16)},
        {"stereo passed unchanged", {2, 22050.0}, 300000, audio_sink_format({2, 22050.0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto big = sawtooth_of(c.source, c.frames);
        const auto small = sawtooth_of(c.source, 5);
        // What one whole conversion of each buffer gives.
        AudioOutputConverter whole(c.source, c.target);
        QByteArray expected;
        whole.convert(*big, &expected);
        // The big buffer's last frame is held back until the small buffer arrives, so bigEnd is
        // where the big buffer's own bytes stop and where its completion is due.
        const qsizetype bigEnd = expected.size();
        // The small buffer continues the same converter, so `expected` holds the join exactly as a
        // continuous conversion makes it.
        whole.convert(*small, &expected);

        AudioQueueDevice device;
        ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        device.setPlaying(true);
        AudioOutputFeed feed(c.source, c.target, &device);
        std::vector<int> done;
        // The consumed completion fires when its bytes are taken. The played-back one waits for
        // the device's report, which here is noteIdle.
        feed.schedule(big, AudioCompletionType::DataConsumed, [&done]() { done.push_back(0); });
        feed.schedule(small, AudioCompletionType::DataPlayedBack, [&done]() { done.push_back(1); });
        qint64 mostQueued = device.queuedBytes();
        // Read as the sink does, the feed topped up between reads as the
        // player's timer does; every read must match the whole conversion.
        qsizetype got = 0;
        qsizetype firstMismatch = -1;
        qsizetype wrongCompletion = -1;
        // Stops early once the queue has grown past the cap, since byte-for-byte checks on an
        // overgrown queue would prove nothing.
        while (got < expected.size() && mostQueued <= kMostQueuedBytes) {
            // Reads never cross bigEnd, so the completion check sees the exact moment the big
            // buffer's last byte is taken.
            const qsizetype end = got < bigEnd ? bigEnd : expected.size();
            // At most 64 KiB per read, and never past the current target.
            const QByteArray piece = device.read(std::min<qsizetype>(65536, end - got));
            ASSERT_FALSE(piece.isEmpty());
            if (firstMismatch < 0 &&
                std::memcmp(piece.constData(), expected.constData() + got, piece.size()) != 0)
                firstMismatch = got;
            got += piece.size();
            // The first buffer completes once its last byte is taken.
            if (wrongCompletion < 0 && done != (got < bigEnd ? std::vector<int>{} : std::vector<int>{0}))
                wrongCompletion = got;
            feed.topUp();
            mostQueued = std::max(mostQueued, device.queuedBytes());
        }
        EXPECT_LE(mostQueued, kMostQueuedBytes);
        // Past the cap, the checks below would not mean anything, so this case ends here.
        if (mostQueued > kMostQueuedBytes) continue;
        EXPECT_EQ(firstMismatch, -1) << "differs from the whole conversion";
        EXPECT_EQ(wrongCompletion, -1) << "completions out of step with the bytes taken";
        EXPECT_EQ(device.queuedBytes(), 0);
        EXPECT_EQ(done, (std::vector<int>{0})) << "the last buffer waits to be played back";
        // Going idle releases the small buffer's DataPlayedBack completion.
        device.noteIdle();
        EXPECT_EQ(done, (std::vector<int>{0, 1}));
    }
}

TEST(AudioQtEngineTest, AClearPartWayThroughABufferLeavesTheNextOneWhole) {
    const AudioFormat source{1, 1000.0};
    const QAudioFormat target = device_format(192000, 8, QAudioFormat::Float);
    // 1,000 frames at 1 kHz on a 192 kHz 8-channel float device make 6,144,000 bytes, far more
    // than the 4,096 read below takes.
    const auto dropped = sawtooth_of(source, 1000);
    auto next = AudioPcmBuffer::make(source, 3);
    next->setFrameLength(3);
    std::fill_n(next->samples(), 3, 0.5f);
    // What `next` converts to with no history behind it. After the clear, the feed's output must
    // match it.
    AudioOutputConverter fresh(source, target);
    QByteArray expected;
    fresh.convert(*next, &expected);

    AudioQueueDevice device;
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    device.setPlaying(true);
    AudioOutputFeed feed(source, target, &device);
    std::vector<int> done;
    feed.schedule(dropped, AudioCompletionType::DataConsumed, [&done]() { done.push_back(0); });
    // Takes part of the dropped buffer, and topUp queues more of it, so the clear lands mid-buffer
    // with bytes still queued.
    device.read(4096);
    feed.topUp();
    feed.clear();
    feed.schedule(next, AudioCompletionType::DataConsumed, [&done]() { done.push_back(1); });
    // Only `next` is queued: no byte of the dropped buffer remains, and none of its held frame is
    // mixed into the next one.
    EXPECT_EQ(device.queuedBytes(), expected.size());
    EXPECT_TRUE(device.read(expected.size()) == expected) << "the next buffer starts where a fresh one would";
    feed.topUp();
    EXPECT_EQ(device.queuedBytes(), 0);
    // The dropped buffer never completes.
    EXPECT_EQ(done, (std::vector<int>{1}));
}

class QueueDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered)); }
    QByteArray read(qint64 n) { return device.read(n); }
    AudioCompletion mark(int id) {
        return [this, id]() { done.push_back(id); };
    }
    // 0x80 is the byte read out whenever nothing is queued or the device is not playing.
    AudioQueueDevice device{char(0x80)};
    std::vector<int> done;
};

TEST_F(QueueDeviceTest, ConsumedChunksCompleteWhenTheirLastByteIsTaken) {
    device.enqueue(QByteArray(4, 'a'), AudioCompletionType::DataConsumed, mark(0));
    device.enqueue(QByteArray(4, 'b'), AudioCompletionType::DataConsumed, mark(1));
    // Before setPlaying the queue is left alone, which is why the next read still starts with 'a'.
    EXPECT_EQ(read(3), QByteArray(3, char(0x80))) << "silence until play";
    EXPECT_TRUE(done.empty());
    device.setPlaying(true);
    EXPECT_EQ(read(3), QByteArray("aaa"));
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(read(3), QByteArray("abb"));
    EXPECT_EQ(done, (std::vector<int>{0}));
    EXPECT_EQ(read(4), QByteArray("bb") + QByteArray(2, char(0x80))) << "an underrun is filled with silence";
    EXPECT_EQ(done, (std::vector<int>{0, 1}));
    // 13 = 3 silent bytes before play + 3 + 3 + 4, so bytes of silence are counted too.
    EXPECT_EQ(device.bytesOut(), 13u);
}

TEST_F(QueueDeviceTest, PlayedBackChunksCompleteOnceTheSinkPlayedPastThem) {
    device.setPlaying(true);
    device.enqueue(QByteArray(4, 'a'), AudioCompletionType::DataPlayedBack, mark(0));
    device.enqueue(QByteArray(4, 'b'), AudioCompletionType::DataPlayedBack, mark(1));
    read(6);
    // Chunk 0 ends at byte 4, so a count of 3 played bytes is short of it.
    device.notePlayed(3);
    EXPECT_TRUE(done.empty()) << "taken but not yet played";
    device.notePlayed(4);
    EXPECT_EQ(done, (std::vector<int>{0}));
    device.notePlayed(8);
    EXPECT_EQ(done, (std::vector<int>{0})) << "the second chunk's last bytes are not taken yet";
    read(2);
    // 7 still falls short of chunk 1's end at byte 8.
    device.notePlayed(7);
    EXPECT_EQ(done, (std::vector<int>{0}));
    // Going idle completes the chunk that was taken in full but not yet reported played.
    device.noteIdle();
    EXPECT_EQ(done, (std::vector<int>{0, 1}));
}

TEST_F(QueueDeviceTest, ClearDropsEverythingWithoutCompleting) {
    device.setPlaying(true);
    device.enqueue(QByteArray(4, 'a'), AudioCompletionType::DataPlayedBack, mark(0));
    device.enqueue(QByteArray(4, 'b'), AudioCompletionType::DataConsumed, mark(1));
    // Five bytes take all of chunk 0 and one byte of chunk 1, so without the clear both would be
    // on their way to completing.
    read(5);
    device.clear();
    device.noteIdle();
    EXPECT_EQ(read(4), QByteArray(4, char(0x80)));
    EXPECT_TRUE(done.empty());
}

// On a machine with a sound device: 0.2 s of silence through the Qt engine,
// every buffer's completion seen.
TEST(AudioQtEngineSmokeTest, PlaysSilenceAndCompletesEveryBuffer) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // Machines without an output device skip this test rather than fail it.
    if (device.isNull()) GTEST_SKIP() << "no audio output device";
    QtAudioEngine engine(device);
    const AudioFormat format{1, classic_audio_rate(0x56EE8BA3u)};
    auto player = engine.makePlayer(format);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(engine.start()) << "the device refused to start";
    // Volume 0 keeps the test silent, while the completions still follow the device.
    engine.setOutputVolume(0.0f);
    constexpr int kBuffers = 4;
    // 22,254.545 × 0.05 truncates to 1,112 frames, so four buffers hold about 0.2 s.
    const auto frames = static_cast<uint32_t>(format.sampleRate * 0.05);
    int completed = 0;
    for (int i = 0; i < kBuffers; ++i) {
        auto b = AudioPcmBuffer::make(format, frames);
        b->setFrameLength(frames);
        player->schedule(
            b, i + 1 == kBuffers ? AudioCompletionType::DataPlayedBack : AudioCompletionType::DataConsumed,
            [&completed]() { ++completed; });
    }
    player->play();
    QElapsedTimer timer;
    timer.start();
    // Runs the event loop in 10 ms slices until every completion is seen or 5 s pass.
    while (completed < kBuffers && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(completed, kBuffers);
    // 150 ms leaves 50 ms of slack under the 0.2 s the buffers hold.
    EXPECT_GE(timer.elapsed(), 150) << "0.2 s of audio completed too early";
    // The player is released before the engine stops.
    player.reset();
    engine.stop();
}

TEST(AudioQtEngineSmokeTest, TheApplicationFallsBackToTheSilentEngineWithoutADevice) {
    // Standard error is captured so the fallback's message can be found and counted.
    testing::internal::CaptureStderr();
    const std::shared_ptr<AudioEngine> engine = make_audio_engine();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(engine, nullptr);
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        EXPECT_NE(dynamic_cast<NullAudioEngine*>(engine.get()), nullptr);
        // Qt may say why it found no device first; ours is one line of its own.
        const std::string line = "No audio output device: the game's sound is timed but not heard\n";
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said;
        // Searching again past the first hit shows the line is printed only once.
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
    } else {
        EXPECT_NE(dynamic_cast<QtAudioEngine*>(engine.get()), nullptr);
        EXPECT_TRUE(said.empty()) << said;
    }
}

}  // namespace
