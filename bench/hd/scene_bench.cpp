// Frame benchmarks of the HD scene: the full kit board with all six figures
// (a bonus item in the sixth slot) and the status line, drawn as the game view
// draws it, warm (every cache filled), after one item is eaten, and cold
// (walls traced and painted again, art cache empty); and the level editor's
// canvas and palette. The warm frames report, per frame of the renderer's
// drawing, the heap blocks allocated, the tasks handed to Qt's thread pool,
// and how many times one memcpy of the frame's device pixels the frame takes.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/hd/heap_and_pool_counters.h"
#include "hd/mazzle_hd_renderer.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/hd_guest_frame.h"
#include "tests/kit/qt/kit_hd_renderer.h"

namespace {

// A window's backing store: `width` x `height` units at a device pixel ratio.
QImage window_image(int width, int height, int ratio) {
    QImage image(width * ratio, height * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
}

struct FrameCounts {
    uint64_t heap = 0;
    uint64_t pool = 0;
};

// One presented frame: a painter on the window (as the view makes one for
// each paint) and the renderer's drawing, whose allocations and thread-pool
// tasks are counted.
void present(MazzleHDRenderer& renderer, QImage& window, FrameCounts* counts = nullptr) {
    QPainter painter(&window);
    const uint64_t heap = heap_allocations(), pool = thread_pool_starts();
    renderer.drawInBounds(painter, QRectF(QPointF(0, 0), window.deviceIndependentSize()));
    if (counts) {
        counts->heap += heap_allocations() - heap;
        counts->pool += thread_pool_starts() - pool;
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The quickest of a few copies of the window's pixels, in seconds.
double memcpy_seconds(const QImage& window) {
    std::vector<uchar> target(static_cast<size_t>(window.sizeInBytes()));
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), window.constBits(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

void report_frames(benchmark::State& state, const FrameCounts& counts, double frameSeconds,
                   const QImage& window) {
    const auto per_frame = benchmark::Counter::kAvgIterations;
    state.counters["allocations"] = benchmark::Counter(double(counts.heap), per_frame);
    state.counters["pool_tasks"] = benchmark::Counter(double(counts.pool), per_frame);
    const double copy = memcpy_seconds(window);
    state.counters["memcpy_us"] = copy * 1e6;
    state.counters["x_memcpy"] = frameSeconds / double(state.iterations()) / copy;
}

struct GameplayScene {
    std::unique_ptr<MazzleHDRenderer> renderer = kit_hd_renderer();
    GuestMemoryFixture memory;
    GameplayScene() {
        kit_write_hd_frame(memory, kit_hd_bonus(2, 0));
        renderer->updateWithState(&memory.state());
    }
};

// Arguments: width, height, device pixel ratio.
void BM_SceneFrameWarm(benchmark::State& state) {
    GameplayScene scene;
    if (!scene.renderer->supportedFrame()) state.SkipWithError("gameplay preset unsupported");
    QImage window = window_image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                 static_cast<int>(state.range(2)));
    present(*scene.renderer, window);
    present(*scene.renderer, window);
    FrameCounts counts;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) present(*scene.renderer, window, &counts);
    const double elapsed = seconds_since(start);
    state.counters["scale"] = static_cast<double>(scene.renderer->rasterScale());
    report_frames(state, counts, elapsed, window);
}
BENCHMARK(BM_SceneFrameWarm)
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({960, 720, 1})
    ->Args({1024, 768, 1})
    ->Args({1280, 960, 1})
    ->Args({1280, 960, 2})
    ->Unit(benchmark::kMillisecond);

// A frame right after one food item is eaten (and, every other frame, put
// back): the board layer repaints that cell only.
void BM_SceneFrameAfterItemEaten(benchmark::State& state) {
    GameplayScene scene;
    KitHdFrame eaten = kit_hd_bonus(2, 0);
    const auto food = std::find(eaten.board.begin(), eaten.board.end(), kKitFoodCode);
    if (food == eaten.board.end()) state.SkipWithError("no food on the board");
    *food = 0;
    GuestMemoryFixture after;
    kit_write_hd_frame(after, eaten);
    QImage window = window_image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                 static_cast<int>(state.range(2)));
    present(*scene.renderer, window);
    bool atePrevious = false;
    FrameCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        atePrevious = !atePrevious;
        scene.renderer->updateWithState(atePrevious ? &after.state() : &scene.memory.state());
        state.ResumeTiming();
        present(*scene.renderer, window, &counts);
    }
    if (scene.renderer->boardRepainted().boundingRect().width() > window.width() / 4)
        state.SkipWithError("more than the eaten cell was repainted");
    state.counters["allocations"] =
        benchmark::Counter(double(counts.heap), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SceneFrameAfterItemEaten)
    ->Args({640, 480, 1})
    ->Args({960, 720, 1})
    ->Args({1280, 960, 1})
    ->Args({1280, 960, 2})
    ->Unit(benchmark::kMillisecond);

// As the warm frame, with one transient effect kept from the game's picture:
// a small spark in one empty cell.
void BM_SceneFrameWarmWithEffect(benchmark::State& state) {
    GameplayScene scene;
    QImage game(640, 480, QImage::Format_RGBA8888);
    game.fill(Qt::black);
    const auto& board = scene.renderer->board();
    const int cell = static_cast<int>(std::find(board.begin(), board.end(), 0) - board.begin());
    const int x = 40 + (cell % 20) * 28 + 10, y = 30 + (cell / 20) * 28 + 10;
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) game.setPixelColor(x + dx, y + dy, QColor(255, 240, 120));
    scene.renderer->setEnabled(true);
    scene.renderer->preserveTransientArtFromBitmap(&game);
    QImage window = window_image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                 static_cast<int>(state.range(2)));
    present(*scene.renderer, window);
    const int devicePixels = static_cast<int>(state.range(0) / 640 * state.range(2));
    if (window.pixelColor(QPoint(x + 4, y + 4) * devicePixels).red() < 200)
        state.SkipWithError("the effect is not shown");
    for (auto _ : state) present(*scene.renderer, window);
}
BENCHMARK(BM_SceneFrameWarmWithEffect)
    ->Args({640, 480, 1})
    ->Args({1280, 960, 2})
    ->Unit(benchmark::kMillisecond);

void BM_SceneFrameCold(benchmark::State& state) {
    GameplayScene scene;
    if (!scene.renderer->supportedFrame()) state.SkipWithError("gameplay preset unsupported");
    QImage window = window_image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                 static_cast<int>(state.range(2)));
    for (auto _ : state) {
        // A retrace drops the wall image, whose re-rendering empties the art cache.
        if (!scene.renderer->rebuildWalls()) state.SkipWithError("trace failed");
        present(*scene.renderer, window);
    }
    state.counters["scale"] = static_cast<double>(scene.renderer->rasterScale());
}
BENCHMARK(BM_SceneFrameCold)
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({1280, 960, 2})
    ->Unit(benchmark::kMillisecond);

// The editor's canvas, 640 x 480 at ratio 1 (raster scale 2). Cold: one item
// changes between draws, so the board is traced and painted every time.
void editorCanvas(benchmark::State& state, bool cold) {
    auto renderer = kit_hd_renderer();
    auto board = kit_maze_board();
    QImage window = window_image(640, 480, 1);
    const QRectF bounds(0, 0, 640, 480);
    {
        QPainter painter(&window);
        renderer->drawEditorBoard(painter, board.data(), bounds);
    }
    for (auto _ : state) {
        if (cold) board[21] = board[21] == 46 ? 47 : 46;
        QPainter painter(&window);
        renderer->drawEditorBoard(painter, board.data(), bounds);
    }
    state.counters["scale"] = static_cast<double>(renderer->editorScale());
}
BENCHMARK_CAPTURE(editorCanvas, Warm, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editorCanvas, Cold, true)->Unit(benchmark::kMillisecond);

// The palette's first draw: 81 cells of 32 units on a 2x display (scale 3)
// by a renderer that has drawn nothing yet.
void BM_EditorPaletteFirstDraw(benchmark::State& state) {
    QImage window = window_image(9 * 32, 9 * 32, 2);
    for (auto _ : state) {
        state.PauseTiming();
        auto renderer = kit_hd_renderer();
        state.ResumeTiming();
        QPainter painter(&window);
        for (uint32_t code = 0; code <= 80; ++code)
            renderer->drawEditorTile(painter, code, QRectF((code % 9) * 32.0, (code / 9) * 32.0, 32, 32));
        painter.end();
        state.PauseTiming();
        renderer.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorPaletteFirstDraw)->Unit(benchmark::kMillisecond);

}  // namespace
