// Guest instructions per second of the interpreter core on a loop made of the
// game's most common kinds: word and byte loads and stores, addi, rlwinm,
// add, cmpwi, conditional branches and bdnz.
#include <benchmark/benchmark.h>

#include "bench/bench_main.h"
#include "guest/core/guest_program.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/ppc_encoder.h"

namespace {

using namespace ppc_asm;

constexpr uint32_t kCode = 0x10000000u;
constexpr uint32_t kData = 0x10100000u;
constexpr uint32_t kInnerCount = 1000;

struct LoopProgram {
    std::unique_ptr<const GuestProgram> program;
    uint32_t last = 0;
};

LoopProgram build_loop() {
    ProgramImage image(kCode, 0x1000);
    uint32_t at = kCode;
    const uint32_t outer = at;
    at = image.put(at, {lis(4, static_cast<int32_t>(kData >> 16)), li(6, kInnerCount), mtctr(6)});
    const uint32_t loop = at;
    const uint32_t skip = loop + 4 * 10;
    at = image.put(at, {lwz(7, 0, 4), lbz(8, 4, 4), addi(7, 7, 1), rlwinm(9, 7, 2, 0, 29), add(5, 5, 9),
                        stw(7, 0, 4), stb(7, 5, 4), cmpwi(8, 0), bne(loop + 4 * 8, skip), addi(5, 5, 3)});
    at = image.put(at, {addi(4, 4, 8), bdnz(at + 4, loop)});
    at = image.put(at, {b(at, outer)});
    (void)skip;
    static const CodeRun runs[] = {{kCode, at - 4}};
    CodeSetLayout layout;
    layout.block_address = kCode;
    layout.runs = runs;
    GuestProgramBuild build = guest_program_build(layout, image.bytes().data(), image.bytes().size());
    return {std::move(build.program), at - 4};
}

void BM_GuestLoop(benchmark::State& bench) {
    LoopProgram loop = build_loop();
    GuestMemoryFixture memory;
    GuestState& state = memory.state();
    RunControl control{kCode, 0, 0, 0};
    const auto slice = static_cast<uint32_t>(bench.range(0));
    uint64_t executed = 0;
    for (auto _ : bench) {
        control.steps = 0;
        control.budget = slice;
        const int result = guest_program_run(*loop.program, &state, &control);
        if (result != kRunBudgetUsed) bench.SkipWithError("the loop stopped");
        executed += control.steps;
    }
    bench.counters["guest_ips"] =
        benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
    bench.SetItemsProcessed(static_cast<int64_t>(executed));
}

// 50,000 steps is the frame loop's slice; a long slice shows the core alone.
BENCHMARK(BM_GuestLoop)->Arg(50000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return mazzle_run_benchmarks(argc, argv);
}
