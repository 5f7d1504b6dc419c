// Speed of the audio output's main-thread work: converting one guest buffer
// into floats, one step of the driver (a completion acted on: the next
// buffer converted, given back with the kit game's refill run, scheduled),
// and one long buffer fed to a device that takes another format.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <vector>

#include "app/audio/audio_output_feed.h"
#include "app/audio/classic_audio_convert.h"
#include "bench/bench_main.h"
#include "tests/app/audio/audio_kit_ground.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

constexpr uint32_t kHeader = 0x10100000u;
constexpr uint32_t kBuffer = 0x10101000u;
constexpr uint32_t kFrames = 4096;

void BM_ConvertStereo16Bit4096Frames(benchmark::State& state) {
    GuestMemoryFixture memory;
    memory.write16(kHeader, 2);
    memory.write16(kHeader + 2, 16);
    memory.write32(kHeader + 8, 0x56EE8BA3u);
    memory.write32(kHeader + 12, kBuffer);
    memory.write32(kHeader + 16, kBuffer + 0x10000);
    memory.write32(kHeader + 20, 0x10100400u);
    memory.write32(kBuffer, kFrames);
    memory.write32(kBuffer + 4, kBufferReady);
    for (uint32_t i = 0; i < kFrames * 4; ++i) memory.write8(kBuffer + 16 + i, (i * 37) & 0xFF);
    for (auto _ : state) {
        auto buffer = classic_audio_copy_double_buffer(&memory.state(), kHeader, 0);
        if (buffer == nullptr) {
            state.SkipWithError("conversion refused");
            break;
        }
        benchmark::DoNotOptimize(buffer->samples());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ConvertStereo16Bit4096Frames);

void BM_FillQueueStepWithTheKitRefill(benchmark::State& state) {
    AudioKitGround ground;
    if (!ground.prepare() || ground.connect() != 0) {
        state.SkipWithError("the kit game's audio did not start");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        ground.engine->complete(next);
        ground.engine->scheduled[next] = {};  // the copy has played; let it go
        ++next;
    }
    if (ground.host->failureCode() != 0 || ground.refills() != 6 + next)
        state.SkipWithError("a refill was missed or failed");
    ground.tear_down();
}
BENCHMARK(BM_FillQueueStepWithTheKitRefill);

// Mono 8-bit samples at 1 kHz, 28,656 frames (28.7 s), for a 192 kHz
// 8-channel float device: 176 MB of device bytes, read out as a sink would.
void BM_FeedALongBufferToA192kHz8ChannelDevice(benchmark::State& state) {
    constexpr uint32_t kLongFrames = 28656;
    const AudioFormat source{1, 1000.0};
    QAudioFormat target;
    target.setSampleRate(192000);
    target.setChannelCount(8);
    target.setSampleFormat(QAudioFormat::Float);
    auto buffer = AudioPcmBuffer::make(source, kLongFrames);
    buffer->setFrameLength(kLongFrames);
    for (uint32_t i = 0; i < kLongFrames; ++i)
        buffer->samples()[i] = (static_cast<int>((i * 37) & 0xFF) - 128) / 128.0f;
    std::vector<char> sink(65536);
    int64_t bytes = 0;
    for (auto _ : state) {
        AudioQueueDevice device;
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        device.setPlaying(true);
        AudioOutputFeed feed(source, target, &device);
        bool done = false;
        feed.schedule(buffer, AudioCompletionType::DataConsumed, [&done]() { done = true; });
        while (!done) {
            bytes += device.read(sink.data(), static_cast<qint64>(sink.size()));
            feed.topUp();
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FeedALongBufferToA192kHz8ChannelDevice)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return mazzle_run_benchmarks(argc, argv);
}
