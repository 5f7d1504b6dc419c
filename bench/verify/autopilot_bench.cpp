// One autopilot call on an open board with four live ghosts and a single
// food item far away, so the search visits almost every cell. The counter
// "allocations" reports heap allocations per call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/bench_main.h"
#include "guest/game/game_globals.h"
#include "tests/kit/guest_memory_fixture.h"
#include "verify/verify_autopilot.h"

namespace {
// The replacement operator new below adds to this; the benchmark reads it before and after its
// loop.
std::atomic<uint64_t> g_allocations{0};
}

// Counts every heap allocation in the process, the benchmark library's included. A zero-byte
// request asks malloc for one byte, so a null from malloc(0) cannot be mistaken for failure.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
// Blocks come from malloc, so both delete forms hand them to free.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

constexpr uint32_t kActors = 0x10100000u;

// Actor records sit 0x100 apart from kActors; index 2 gets 0x10100200, its pointer in the third
// slot of the actors table, column at offset 24 and row at 26.
void place(GuestMemoryFixture& memory, uint32_t index, int column, int row) {
    const uint32_t actor = kActors + index * 0x100;
    memory.write32(game_globals::actors.address + 4 * index, actor);
    memory.write16(actor + 24, uint32_t(column));
    memory.write16(actor + 26, uint32_t(row));
}

void BM_AutopilotOpenBoardFourGhosts(benchmark::State& state) {
    GuestMemoryFixture memory;
    place(memory, 0, 2, 2);
    place(memory, 1, 6, 4);
    place(memory, 2, 14, 3);
    place(memory, 3, 5, 11);
    place(memory, 4, 16, 12);
    // With rows 20 cells wide, this is row 9, column 12.
    memory.write8(game_globals::board.address + 9 * 20 + 12, 46);  // the farthest cell from (2, 2)
    uint32_t direction = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(autopilot_direction(&memory.state(), kActors, &direction));
        benchmark::DoNotOptimize(direction);
    }
    // kAvgIterations divides the total counted since before the loop by the iteration count.
    state.counters["allocations"] =
        benchmark::Counter(double(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
    if (direction == 0) state.SkipWithError("no way to the food");
}
BENCHMARK(BM_AutopilotOpenBoardFourGhosts)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return mazzle_run_benchmarks(argc, argv);
}
