// The canvas's device-sized copy of the HD board after tile changes: updated
// only where the renderer repainted, it must be the picture a fresh adapter
// makes of the same board, also after boards the renderer could not draw and
// after the renderer's picture changed behind the adapter's back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <string>

#include "panels/tile_grid_hd_renderer.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/qt/image_difference.h"

namespace {

using Board = std::array<uint8_t, kKitBoardCells>;

std::unique_ptr<TileGridHDRenderer> kit_adapter() {
    const std::string json = kit_geometry_json();
    auto made = tileGridHDRenderers(QByteArray(json.data(), static_cast<qsizetype>(json.size())))();
    return std::unique_ptr<TileGridHDRenderer>(static_cast<TileGridHDRenderer*>(made.release()));
}

// The canvas's picture of the board: 640 x 480 points at 2x.
QImage canvas_picture(TileGridRenderer& adapter, const Board& board) {
    QImage surface(1280, 960, QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(2);
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    adapter.drawEditorBoard(painter, board.data(), QRectF(0, 0, 640, 480));
    return surface;
}

bool all_transparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
}

class TileGridHDBoard : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(adapter_, nullptr); }

    void set(int column, int row, uint8_t code) { board_[static_cast<size_t>(row * 20 + column)] = code; }
    // The adapter's picture after the change is a fresh adapter's picture.
    void expect_fresh_picture(const std::string& what) {
        const QImage kept = canvas_picture(*adapter_, board_);
        auto fresh = kit_adapter();
        const ImageDifference d = image_difference(kept, canvas_picture(*fresh, board_));
        EXPECT_LE(d.largest, 1) << what;
        EXPECT_LE(d.mismatched, 16) << what;
    }

    std::unique_ptr<TileGridHDRenderer> adapter_ = kit_adapter();
    Board board_ = kit_maze_board();
};

}  // namespace

TEST_F(TileGridHDBoard, TileChangesGiveTheFreshPicture) {
    const uint8_t cross = kit_code_for_connections(kKitNorth | kKitEast | kKitSouth | kKitWest);
    const struct {
        const char* what;
        int column, row;
        uint8_t code;
    } rows[] = {
        {"a cross inside", 10, 9, cross},
        {"a top border wall taken away", 6, 0, 0},
        {"the bottom right corner taken away", 19, 14, 0},
        {"a cross on the left edge", 0, 7, cross},
        {"a stub", 1, 4, 31},
        {"an item", 2, 1, 48},
    };
    canvas_picture(*adapter_, board_);
    for (const auto& row : rows) {
        set(row.column, row.row, row.code);
        expect_fresh_picture(row.what);
    }
}

TEST_F(TileGridHDBoard, ABoardTheRendererCannotDrawLeavesNothingAndTheNextIsWhole) {
    canvas_picture(*adapter_, board_);
    set(5, 5, 81);
    EXPECT_TRUE(all_transparent(canvas_picture(*adapter_, board_)));
    set(5, 5, 0);
    expect_fresh_picture("after the undrawable board");
}

TEST_F(TileGridHDBoard, ARendererPictureChangedElsewhereIsCopiedWhole) {
    canvas_picture(*adapter_, board_);
    // The renderer draws another board on its own; when the canvas then
    // shows that board, the renderer repaints nothing, yet the copy holds
    // the earlier board and must be made again.
    Board other = board_;
    other[0] = 0;
    other[10 * 20 + 9] = kit_code_for_connections(kKitNorth | kKitSouth);
    QImage elsewhere(1280, 960, QImage::Format_ARGB32_Premultiplied);
    elsewhere.setDevicePixelRatio(2);
    {
        QPainter painter(&elsewhere);
        adapter_->renderer().drawEditorBoard(painter, other.data(), QRectF(0, 0, 640, 480));
    }
    board_ = other;
    expect_fresh_picture("after the renderer drew the board first");
}
