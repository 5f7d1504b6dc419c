// Benchmarks of the level editor's canvas, from the atlas and through the HD
// renderer: a whole repaint into a 2x surface, as on a high-density display,
// run inside a QApplication (offscreen unless the caller chose a platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <array>
#include <memory>
#include <string>

#include "bench/bench_main.h"
#include "panels/macos_level_editor/level_document.h"
#include "panels/macos_level_editor/level_file.h"
#include "panels/tile_grid.h"
#include "panels/tile_grid_hd_renderer.h"
#include "tests/kit/hd_geometry_writer.h"

namespace {

constexpr int kScale = 2;

// A one-level file with a border of wall codes and a scatter of items.
std::vector<uint8_t> bench_level() {
    std::vector<uint8_t> bytes(level_file::slot_offset(1), 0);
    documentPut(bytes.data(), level_file::kLevelCountOffset, 1);
    uint8_t* tiles = bytes.data() + level_file::kHeaderLength;
    for (int i = 0; i < 300; ++i)
        tiles[i] = static_cast<uint8_t>(i % 7 == 0 ? 46 : (i % 5 == 0 ? 1 + i % 44 : 0));
    return bytes;
}

QImage bench_atlas() {
    QImage atlas(160, 128, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 160; ++x) atlas.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    }
    return atlas;
}

struct CanvasBench {
    std::unique_ptr<MazzleLevelDocument> document = MazzleLevelDocument::initWithData(bench_level(), nullptr);
    MazzleTileGrid canvas{false};
    QImage surface{640 * kScale, 480 * kScale, QImage::Format_ARGB32_Premultiplied};

    explicit CanvasBench(std::unique_ptr<TileGridRenderer> renderer) {
        surface.setDevicePixelRatio(kScale);
        canvas.setDocument(document.get());
        canvas.setAtlas(bench_atlas());
        canvas.setHdRenderer(std::move(renderer));
    }
    void repaint() {
        QPainter painter(&surface);
        canvas.drawRect(painter);
    }
};

void BM_CanvasRepaintAtlas(benchmark::State& state) {
    CanvasBench bench(nullptr);
    for (auto _ : state) bench.repaint();
}
BENCHMARK(BM_CanvasRepaintAtlas)->Unit(benchmark::kMillisecond);

void BM_CanvasRepaintAtlasAfterTileChange(benchmark::State& state) {
    CanvasBench bench(nullptr);
    uint8_t tile = 46;
    for (auto _ : state) {
        tile = tile == 46 ? 47 : 46;
        bench.document->setTile(tile, 10, 7);
        bench.repaint();
    }
}
BENCHMARK(BM_CanvasRepaintAtlasAfterTileChange)->Unit(benchmark::kMillisecond);

// The HD canvas over the kit's maze and geometry asset.
struct HDCanvasBench : CanvasBench {
    HDCanvasBench() : CanvasBench(kit_renderer()) {
        const std::array<uint8_t, kKitBoardCells> board = kit_maze_board();
        for (int i = 0; i < 300; ++i) document->setTile(board[static_cast<size_t>(i)], i % 20, i / 20);
    }
    static std::unique_ptr<TileGridRenderer> kit_renderer() {
        const std::string json = kit_geometry_json();
        return tileGridHDRenderers(QByteArray(json.data(), static_cast<qsizetype>(json.size())))();
    }
};

void BM_CanvasRepaintHDCached(benchmark::State& state) {
    HDCanvasBench bench;
    bench.repaint();  // traces and rasterises the board once
    for (auto _ : state) bench.repaint();
}
BENCHMARK(BM_CanvasRepaintHDCached)->Unit(benchmark::kMillisecond);

// Each repaint follows a change of one cell between floor and a wall cross,
// so the walls are retraced every time and the board's picture is repainted
// around the cell.
void BM_CanvasRepaintHDAfterTileChange(benchmark::State& state) {
    HDCanvasBench bench;
    const uint8_t cross = kit_code_for_connections(kKitNorth | kKitEast | kKitSouth | kKitWest);
    uint8_t tile = 0;
    for (auto _ : state) {
        tile = tile == 0 ? cross : 0;
        bench.document->setTile(tile, 10, 7);
        bench.repaint();
    }
}
BENCHMARK(BM_CanvasRepaintHDAfterTileChange)->Unit(benchmark::kMillisecond);

// Each repaint follows a switch between the maze and the maze with its rows
// moved down by seven, as when another level is shown: most cells change, so
// the board is rasterised whole and scaled whole to the canvas.
void BM_CanvasRepaintHDAfterLevelSwitch(benchmark::State& state) {
    HDCanvasBench bench;
    const std::array<uint8_t, kKitBoardCells> board = kit_maze_board();
    int shift = 0;
    for (auto _ : state) {
        shift = shift == 0 ? 7 : 0;
        for (int i = 0; i < 300; ++i) {
            const int row = (i / 20 + shift) % 15;
            bench.document->setTile(board[static_cast<size_t>(row * 20 + i % 20)], i % 20, i / 20);
        }
        bench.repaint();
    }
}
BENCHMARK(BM_CanvasRepaintHDAfterLevelSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return mazzle_run_benchmarks(argc, argv);
}
