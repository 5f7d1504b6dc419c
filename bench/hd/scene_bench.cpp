// Frame benchmarks of the HD scene: the full kit board with all six figures
// (a bonus item in the sixth slot) and the status line, drawn as the game view
// draws it, warm (every cache filled) and cold (walls traced and painted
// again, art cache empty); and the level editor's canvas and palette.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <algorithm>
#include <memory>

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

// One presented frame: a painter on the window and the renderer's drawing.
void present(MazzleHDRenderer& renderer, QImage& window) {
    QPainter painter(&window);
    renderer.drawInBounds(painter, QRectF(QPointF(0, 0), window.deviceIndependentSize()));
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
    for (auto _ : state) present(*scene.renderer, window);
    state.counters["scale"] = static_cast<double>(scene.renderer->rasterScale());
}
BENCHMARK(BM_SceneFrameWarm)
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({960, 720, 1})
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
