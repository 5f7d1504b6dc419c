// Benchmarks of the HD renderer, run inside a QGuiApplication (offscreen
// unless the caller chose a platform) so fonts and painting work as in the app.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <memory>
#include <string>

#include "bench/bench_main.h"
#include "hd/mazzle_hd_renderer.h"
#include "hd/paint_menu.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/hd_guest_frame.h"
#include "tests/kit/qt/kit_hd_renderer.h"

namespace {

// Trace callback: the context is the int64_t running total, and each call adds the number of
// points it is given, ignoring their coordinates.
void count_points(void* context, const float*, int32_t count) {
    *static_cast<int64_t*>(context) += count;
}

void BM_MazeTraceFullBoard(benchmark::State& state) {
    // The masks and the board are built once, outside the loop, so only the trace itself is timed.
    const auto masks = kit_tile_masks();
    const auto board = kit_maze_board();
    int64_t points = 0;
    for (auto _ : state) {
        // Any result other than kMazeTraceDone marks the run with an error.
        if (hd_maze_trace(board.data(), masks.data(), count_points, &points) != kMazeTraceDone)
            state.SkipWithError("trace failed");
    }
    // points accumulates over every iteration and is kept live, so the trace work cannot be
    // discarded.
    benchmark::DoNotOptimize(points);
}
BENCHMARK(BM_MazeTraceFullBoard)->Unit(benchmark::kMillisecond);

void BM_UpdateAndOverlayGameplay(benchmark::State& state) {
    auto renderer = kit_hd_renderer();
    GuestMemoryFixture memory;
    kit_write_hd_frame(memory, kit_hd_gameplay());
    // One flat-colored game picture is reused for every overlay call.
    QImage picture(640, 480, QImage::Format_RGBA8888);
    picture.fill(QColor(10, 20, 30));
    renderer->updateWithState(&memory.state());  // the walls are traced once, before timing
    if (!renderer->supportedFrame()) state.SkipWithError("gameplay preset unsupported");
    for (auto _ : state) {
        // The timed update sees the same guest memory every time.
        renderer->updateWithState(&memory.state());
        renderer->preserveTransientArtFromBitmap(&picture);
    }
    benchmark::DoNotOptimize(renderer->transientArt().constBits());
}
BENCHMARK(BM_UpdateAndOverlayGameplay)->Unit(benchmark::kMicrosecond);

void BM_PaintWallsScale2(benchmark::State& state) {
    auto renderer = kit_hd_renderer();
    GuestMemoryFixture memory;
    kit_write_hd_frame(memory, kit_hd_gameplay());
    renderer->updateWithState(&memory.state());
    if (!renderer->supportedFrame()) state.SkipWithError("gameplay preset unsupported");
    // 1280 x 960 is 640 x 480 at the painter's scale of 2.
    QImage raster(1280, 960, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Each iteration gets a new painter, so scale(2, 2) applies once per frame; the raster is
        // not cleared between frames.
        QPainter painter(&raster);
        painter.scale(2, 2);
        renderer->paintWalls(painter);
    }
    benchmark::DoNotOptimize(raster.constBits());
}
BENCHMARK(BM_PaintWallsScale2)->Unit(benchmark::kMillisecond);

// One menu frame at 640 x 480 from a kit preset; the help page's fitting is
// warmed up before timing (the fitted size is kept per text and device).
void paintMenuPreset(benchmark::State& state, const char* preset) {
    auto renderer = kit_hd_renderer();
    GuestMemoryFixture memory;
    kit_write_hd_frame(memory, kit_hd_preset(preset));
    renderer->updateWithState(&memory.state());
    if (!renderer->supportedFrame()) state.SkipWithError("menu preset unsupported");
    // The pointer is set before the warm-up, so the warm frame and the timed frames draw with the
    // same pointer.
    renderer->setPointer(QPointF(320, 253));
    QImage picture(640, 480, QImage::Format_ARGB32_Premultiplied);
    {
        // The scope ends the warm painter before the timed painters open on the same image.
        QPainter warm(&picture);
        renderer->drawMenuInBounds(warm, QRectF(0, 0, 640, 480));
    }
    for (auto _ : state) {
        QPainter painter(&picture);
        renderer->drawMenuInBounds(painter, QRectF(0, 0, 640, 480));
    }
    benchmark::DoNotOptimize(picture.constBits());
}
// A warm menu frame over a help page of 64 KB of text: the page is laid out
// at its fitted size once, before timing, and never again.
void BM_HelpPage64KBWarmFrame(benchmark::State& state) {
    std::string page;
    // Whole paragraphs are appended until the page reaches 64 KiB, so the last one can overshoot;
    // page_bytes reports the real size.
    for (int paragraph = 0; page.size() < 64 * 1024; ++paragraph)
        page += "Paragraph " + std::to_string(paragraph) +
                ": eat every dot in the maze, keep away from the four chasers, and take the fruit when it "
                "shows for the points it gives.\n";
    const std::string json = kit_geometry_json(kit_tile_masks(), {page}, {"Long page"});
    // A refused asset gives a null renderer, which is checked only after the fixture is built.
    auto renderer = MazzleHDRenderer::withGeometry(QByteArray(json.data(), qsizetype(json.size())), nullptr);
    GuestMemoryFixture memory;
    kit_write_hd_frame(memory, kit_hd_help_page(0));
    // SkipWithError returns void, so the benchmark leaves before any timed iteration.
    if (!renderer) return state.SkipWithError("asset refused");
    renderer->updateWithState(&memory.state());
    if (!renderer->supportedFrame()) return state.SkipWithError("help page unsupported");
    QImage picture(640, 480, QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&] {
        QPainter painter(&picture);
        renderer->drawMenuInBounds(painter, QRectF(0, 0, 640, 480));
    };
    draw();
    // The count is taken after the warm draw, so only layouts made during timed frames are
    // counted; kAvgIterations gives, for example, 0 when no timed frame lays the page out and 1
    // when every frame does.
    const uint64_t layouts = hd_help_pages_laid_out();
    for (auto _ : state) draw();
    state.counters["page_layouts"] =
        benchmark::Counter(double(hd_help_pages_laid_out() - layouts), benchmark::Counter::kAvgIterations);
    state.counters["page_bytes"] = double(page.size());
}
BENCHMARK(BM_HelpPage64KBWarmFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(paintMenuPreset, TitleMenu, "title-menu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintMenuPreset, HallOfFame, "hall-of-fame")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintMenuPreset, HelpLongPage, "help-long")->Unit(benchmark::kMillisecond);

// A cache miss of the scene: one figure or item painted into a 28 x 28 cell at scale 2.
void BM_PaintArtCellScale2(benchmark::State& state) {
    auto renderer = kit_hd_renderer();
    GuestMemoryFixture memory;
    // This preset's frame support is not checked before painting.
    kit_write_hd_frame(memory, kit_hd_preset("death-dissolve"));
    renderer->updateWithState(&memory.state());
    // 56 x 56 device pixels hold the 28 x 28 cell at scale 2.
    QImage cell(56, 56, QImage::Format_ARGB32_Premultiplied);
    int slot = 0;
    for (auto _ : state) {
        // The cell is cleared every iteration so each paint starts from transparency.
        cell.fill(Qt::transparent);
        QPainter painter(&cell);
        painter.scale(2, 2);
        renderer->paintActor(painter, slot, 3);
        renderer->paintBonus(painter, slot % 4, 6);
        // Across iterations the actor slot runs 0, 1, 2, 3, 4, 0, and the bonus slot (slot % 4)
        // runs 0, 1, 2, 3, 0, 1.
        slot = (slot + 1) % 5;
    }
    benchmark::DoNotOptimize(cell.constBits());
}
BENCHMARK(BM_PaintArtCellScale2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // An existing QT_QPA_PLATFORM choice is kept; offscreen is used only when it is unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before any QPainter draws text, and it lives until the
    // benchmarks return.
    QGuiApplication app(argc, argv);
    return mazzle_run_benchmarks(argc, argv);
}
