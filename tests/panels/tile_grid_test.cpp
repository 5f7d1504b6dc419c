// The tile grid: strokes on the canvas, picks on the palette, and what each
// cell shows from the atlas or through a renderer.
#include "panels/tile_grid.h"

#include <gtest/gtest.h>

#include <QPixmap>

#include "panels/macos_level_editor/level_document.h"
#include "tests/panels/level_document_fixture.h"
#include "tests/panels/tile_grid_fixture.h"

namespace {

// Cells are 32 points square, so the centre of (column, row) is at 32 * column + 16; for example,
// (5, 2) gives (176, 80).
QPointF centre(int column, int row) {
    return QPointF(32 * column + 16, 32 * row + 16);
}

// The point is rounded to a whole pixel, so exact colour checks use points well inside a cell or
// on a known frame line.
QColor pixel(const QImage& image, QPointF point) {
    return image.pixelColor(point.toPoint());
}

// A canvas over a one-level document, counting its callbacks.
struct Canvas {
    // The document is declared before the grid, so it is destroyed after the grid that holds a raw
    // pointer to it.
    std::unique_ptr<MazzleLevelDocument> document =
        MazzleLevelDocument::initWithData(make_level_file(1, 1), nullptr);
    MazzleTileGrid grid{false};
    // begins counts stroke starts (setBeginEdit) and changes counts cells written (setChanged), as
    // the first test shows.
    int begins = 0;
    int changes = 0;

    // The callbacks capture this, so a copy of a Canvas would still count into the original; each
    // test builds its Canvas in place.
    Canvas() {
        grid.setDocument(document.get());
        grid.setAtlas(synthetic_atlas());
        grid.setBeginEdit([this] { ++begins; });
        grid.setChanged([this] { ++changes; });
    }
    uint8_t tile(int column, int row) const { return document->tileAtColumn(column, row); }
};

TEST(TileGridCanvas, OnePressAndItsDragsMakeOneStroke) {
    Canvas canvas;
    canvas.grid.setSelection(46);
    // (33, 70) is off centre but still in cell (1, 2), since 33 / 32 = 1 and 70 / 32 = 2.
    press(&canvas.grid, QPointF(33, 70));
    EXPECT_EQ(canvas.tile(1, 2), 46);
    EXPECT_EQ(canvas.begins, 1);
    EXPECT_EQ(canvas.changes, 1);

    for (int column = 2; column <= 5; ++column) drag(&canvas.grid, centre(column, 2));
    release(&canvas.grid, centre(5, 2));
    for (int column = 2; column <= 5; ++column) EXPECT_EQ(canvas.tile(column, 2), 46) << column;
    EXPECT_EQ(canvas.begins, 1);
    // The press and four drags give 5 changes, the release adds none, and begins stays at 1
    // because drags extend the press's stroke.
    EXPECT_EQ(canvas.changes, 5);

    // The right button erases whatever the selection is, as a new stroke.
    press(&canvas.grid, QPointF(33, 70), Qt::RightButton);
    drag(&canvas.grid, centre(2, 2), Qt::RightButton);
    EXPECT_EQ(canvas.tile(1, 2), 0);
    EXPECT_EQ(canvas.tile(2, 2), 0);
    EXPECT_EQ(canvas.begins, 2);
    // The erase press and its one drag add two changes (5 + 2 = 7) and one more begin.
    EXPECT_EQ(canvas.changes, 7);
}

// With no setSelection the selection is 0, so the press writes 0 into the cell.
TEST(TileGridCanvas, FreshCanvasPaintsEmptyCells) {
    Canvas canvas;
    ASSERT_EQ(canvas.tile(0, 0), 0);  // the fixture's first slot starts with 0
    press(&canvas.grid, centre(19, 14));
    EXPECT_EQ(canvas.tile(19, 14), 0);  // the pill there is painted over with 0
    EXPECT_EQ(canvas.changes, 1);
}

// Each point lies just outside the 640 x 480 grid (x or y of -1, 640 or 480). A drag with no press
// must leave the document's bytes untouched, and a fresh Canvas per point keeps one case from
// affecting the next.
TEST(TileGridCanvas, DragsOutsideTheGridDoNothing) {
    const QPointF outside[] = {{-1, 10}, {10, -1}, {640, 10}, {10, 480}, {700, 500}};
    for (const QPointF point : outside) {
        Canvas canvas;
        canvas.grid.setSelection(5);
        const std::vector<uint8_t> before = canvas.document->data();
        drag(&canvas.grid, point);
        EXPECT_EQ(canvas.document->data(), before) << point.x() << "," << point.y();
        EXPECT_EQ(canvas.changes, 0);
    }
}

TEST(TileGridCanvas, WithoutDocumentDrawsBlackAndIgnoresPresses) {
    Canvas canvas;
    canvas.grid.setDocument(nullptr);
    press(&canvas.grid, centre(3, 3));
    EXPECT_EQ(canvas.begins, 0);
    EXPECT_EQ(canvas.changes, 0);
    const QImage image = canvas.grid.grab().toImage();
    // (32, 32) is where cell frames would meet; black there shows that no frames are drawn without
    // a document.
    EXPECT_EQ(pixel(image, QPointF(32, 32)), QColor(Qt::black));
    EXPECT_EQ(pixel(image, centre(0, 0)), QColor(Qt::black));
}

// The palette lays codes out 10 per row, code = row * 10 + column: (0, 8) is 80, (3, 4) is 43 and
// (9, 7) is 79. (1, 8) and (9, 8) would be 81 and 89, past the last code 80, so nothing is picked.
// The preset selection of 7 shows a missed press leaves it alone.
TEST(TileGridPalette, PicksCodesWithEitherButton) {
    struct Row {
        QPointF point;
        Qt::MouseButton button;
        int picked;  // -1: nothing
    };
    const Row rows[] = {
        {centre(0, 8), Qt::LeftButton, 80},   {centre(3, 4), Qt::LeftButton, 43},
        {centre(9, 7), Qt::RightButton, 79},  {centre(0, 0), Qt::RightButton, 0},
        {centre(1, 8), Qt::LeftButton, -1},   {centre(9, 8), Qt::LeftButton, -1},
        {QPointF(-1, 5), Qt::LeftButton, -1},
    };
    for (const Row& row : rows) {
        MazzleTileGrid palette(true);
        palette.setSelection(7);
        std::vector<uint32_t> picks;
        palette.setSelected([&](uint32_t code) { picks.push_back(code); });
        press(&palette, row.point, row.button);
        if (row.picked < 0) {
            EXPECT_TRUE(picks.empty()) << row.point.x() << "," << row.point.y();
            EXPECT_EQ(palette.selection(), 7u);
        } else {
            EXPECT_EQ(picks, std::vector<uint32_t>{static_cast<uint32_t>(row.picked)});
            EXPECT_EQ(palette.selection(), static_cast<uint32_t>(row.picked));
        }
    }
}

// The atlas's 16 x 16 cells are shown at 32 points. Colour 2 points inside both edges of cell (1,
// 0) means the scaling does not blend in the neighbouring cells.
TEST(TileGridDrawing, AtlasCellsUprightAndSharp) {
    Canvas canvas;
    canvas.document->setTile(1, 0, 0);
    canvas.document->setTile(80, 1, 0);
    canvas.document->setTile(0, 2, 0);
    canvas.document->setTile(11, 3, 0);
    const QImage image = canvas.grid.grab().toImage();
    EXPECT_EQ(pixel(image, centre(0, 0)), atlas_colour(1));
    EXPECT_EQ(pixel(image, centre(1, 0)), atlas_colour(80));
    EXPECT_EQ(pixel(image, centre(3, 0)), atlas_colour(11));
    // Pixel-sharp scaling: the cell's colour reaches right beside its frame.
    EXPECT_EQ(pixel(image, QPointF(32 + 2, 2)), atlas_colour(80));
    EXPECT_EQ(pixel(image, QPointF(32 + 30, 30)), atlas_colour(80));
    // An empty cell is black inside its faint white frame.
    EXPECT_EQ(pixel(image, centre(2, 0)), QColor(Qt::black));
    // (64, 16) is on the left edge of the empty cell (2, 0); a low red equal to green is the faint
    // grey frame.
    const QColor frame = pixel(image, QPointF(64, 16));
    EXPECT_GT(frame.red(), 10);
    EXPECT_LT(frame.red(), 60);
    EXPECT_EQ(frame.red(), frame.green());
}

// The yellow frame marks the selection: code 0 when fresh, and code 42 after the press at (4, 2).
// (160, 272) and (176, 287) are on the left and bottom edges of cell (5, 8), code 85, which is
// past the codes, so they are black.
TEST(TileGridDrawing, PaletteFramesItsSelectionAndSkipsEmptyCodes) {
    MazzleTileGrid palette(true);
    palette.setAtlas(synthetic_atlas());
    const QImage fresh = palette.grab().toImage();
    // Code 0's cell is framed in yellow, 2 points wide, inset by 1.
    EXPECT_EQ(pixel(fresh, QPointF(16, 1)), QColor(0xFF, 0xCC, 0x00));
    EXPECT_EQ(pixel(fresh, QPointF(16, 16)), QColor(Qt::black));
    EXPECT_EQ(pixel(fresh, centre(1, 0)), atlas_colour(1));
    EXPECT_EQ(pixel(fresh, centre(0, 8)), atlas_colour(80));
    // Cells 81 to 89 have neither tile nor frame.
    EXPECT_EQ(pixel(fresh, QPointF(5 * 32, 8 * 32 + 16)), QColor(Qt::black));
    EXPECT_EQ(pixel(fresh, QPointF(5 * 32 + 16, 8 * 32 + 31)), QColor(Qt::black));

    press(&palette, centre(4, 2));
    const QImage picked = palette.grab().toImage();
    EXPECT_EQ(pixel(picked, QPointF(4 * 32 + 16, 2 * 32 + 1)), QColor(0xFF, 0xCC, 0x00));
    EXPECT_NE(pixel(picked, QPointF(16, 1)), QColor(0xFF, 0xCC, 0x00));
}

// The canvas makes one board call with the whole 640 x 480 bounds and the document's bytes, whose
// first cell (0, 0) holds 9. (32, 16) lies on cell (1, 0)'s left frame, so it is not magenta,
// because frames are drawn over the board. The palette makes one tile call per code, 0 to 80 in
// order; code 13 is column 3, row 1, so its bounds are (96, 32, 32, 32).
TEST(TileGridDrawing, RendererDrawsTheBoardOnceAndEachPaletteCell) {
    RendererCalls canvasCalls;
    Canvas canvas;
    canvas.document->setTile(9, 0, 0);
    canvas.grid.setHdRenderer(std::make_unique<CountingRenderer>(&canvasCalls));
    const QImage board = canvas.grid.grab().toImage();
    EXPECT_EQ(canvasCalls.boards, 1);
    EXPECT_TRUE(canvasCalls.tiles.empty());
    EXPECT_EQ(canvasCalls.boardBounds, QRectF(0, 0, 640, 480));
    EXPECT_EQ(canvasCalls.firstBoardCell, 9);
    // The frames still go over the board, cell by cell.
    EXPECT_EQ(pixel(board, centre(5, 5)), QColor(255, 0, 255));
    EXPECT_NE(pixel(board, QPointF(32, 16)), QColor(255, 0, 255));

    RendererCalls paletteCalls;
    MazzleTileGrid palette(true);
    palette.setHdRenderer(std::make_unique<CountingRenderer>(&paletteCalls));
    palette.grab();
    EXPECT_EQ(paletteCalls.boards, 0);
    ASSERT_EQ(paletteCalls.tiles.size(), 81u);
    for (uint32_t code = 0; code <= 80; ++code) EXPECT_EQ(paletteCalls.tiles[code], code);
    EXPECT_EQ(paletteCalls.tileBounds[13], QRectF(96, 32, 32, 32));
}

}  // namespace
