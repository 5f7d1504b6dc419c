// Speed of the audio output's main-thread work: converting one guest buffer
// into floats, and one step of the driver (a completion acted on: the next
// buffer converted, given back with the kit game's refill run, scheduled).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return mazzle_run_benchmarks(argc, argv);
}
