// The editor board's picture after tile changes: repainted only around what
// changed, it must match a whole render of the same board by a renderer that
// never saw the earlier boards, and the vector painter's picture.
#include <QPainter>
#include <random>

#include "hd/raster_image.h"
#include "tests/hd/hd_paint_support.h"
#include "tests/hd/hd_test_support.h"
#include "tests/hd/scene_test_support.h"
#include "tests/kit/qt/image_difference.h"

namespace {

// The canvas's size and density: 640 points at 2x, raster scale 3.
constexpr double kCanvasWidth = 640;
// 640 points at ratio 2 is 1280 device pixels.
constexpr double kRatio = 2;
constexpr int64_t kScale = 3;

struct Edit {
    int column, row;
    uint8_t code;
};

// The cell's pixels in the board picture at the canvas's scale.
QRect cell_pixels(int column, int row) {
    // The board picture is 20 × 15 cells of 28 units at scale 3. Column 3, row 2 gives QRect(252,
    // 168, 84, 84).
    return QRect(column * 28 * kScale, row * 28 * kScale, 28 * kScale, 28 * kScale);
}

class EditorBoardTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(renderer_, nullptr); }

    // The drawn target is thrown away. The tests read the renderer's cached editorImage and
    // editorRepainted instead.
    static void draw(MazzleHDRenderer& renderer, const std::array<uint8_t, 300>& board) {
        drawn_on(kCanvasWidth, kCanvasWidth * 0.75, kRatio, [&](QPainter& painter, const QRectF& bounds) {
            renderer.drawEditorBoard(painter, board.data(), bounds);
        });
    }
    // The board's picture from a renderer that draws it at once.
    static QImage whole_render(const std::array<uint8_t, 300>& board) {
        // A new renderer holds no earlier picture, so its image is painted whole from this board.
        auto fresh = kit_renderer();
        draw(*fresh, board);
        return fresh->editorImage();
    }
    // Applies the edit, draws and checks the picture against a whole render.
    void apply(const Edit& edit, const std::string& what) {
        // The board is stored row by row, 20 columns to a row, so it has 300 bytes for 15 rows.
        board_[static_cast<size_t>(edit.row * 20 + edit.column)] = edit.code;
        draw(*renderer_, board_);
        const QImage whole = whole_render(board_);
        ASSERT_EQ(renderer_->editorImage().size(), whole.size()) << what;
        const ImageDifference d = image_difference(renderer_->editorImage(), whole);
        // At most one grey level of difference, in at most 16 pixels, is allowed between the
        // repainted picture and the fresh render.
        EXPECT_LE(d.largest, 1) << what;
        EXPECT_LE(d.mismatched, 16) << what;
    }

    std::unique_ptr<MazzleHDRenderer> renderer_ = kit_renderer();
    std::array<uint8_t, 300> board_ = kit_maze_board();
};

}  // namespace

// The edits build on each other: board_ keeps each row's change, so every row starts from the
// board the row before it left.
TEST_F(EditorBoardTest, OneTileChangeRepaintsAroundItAndMatchesAWholeRender) {
    const uint8_t cross = kit_code_for_connections(kKitNorth | kKitEast | kKitSouth | kKitWest);
    const uint8_t across = kit_code_for_connections(kKitEast | kKitWest);
    const struct {
        const char* what;
        Edit edit;
    } rows[] = {
        {"a cross on the floor inside", {10, 9, cross}},
        {"a wall of the top border taken away", {6, 0, 0}},
        {"the board's corner taken away", {0, 0, 0}},
        {"a cross on the right edge", {19, 7, cross}},
        {"a bottom border wall made a cross", {9, 14, cross}},
        {"a stub beside a wall", {1, 4, 32}},
        {"a stub turned round", {1, 4, 31}},
        {"food made a power item", {1, 1, 46}},
        {"a straight wall across an item row", {4, 4, across}},
        {"the capsule on an edge cell", {0, 8, 48}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        draw(*renderer_, board_);
        // copy() keeps a detached snapshot, so later repaints of the cached image cannot reach
        // `before`.
        const QImage before = renderer_->editorImage().copy();
        apply(row.edit, row.what);
        const QRegion repainted = renderer_->editorRepainted();
        const QRect cell = cell_pixels(row.edit.column, row.edit.row);
        EXPECT_TRUE(repainted.contains(cell));
        EXPECT_LT(repainted.boundingRect().width() * repainted.boundingRect().height(),
                  before.width() * before.height() / 2)
            << "a small change repaints a small part";
        // Outside the repainted pixels the picture is the earlier one.
        QImage outside = renderer_->editorImage().copy();
        {
            QPainter painter(&outside);
            painter.setClipRegion(repainted);
            // Source mode copies the old pixels, alpha included, over the repainted region instead
            // of blending them. After this, any remaining mismatch lies outside that region.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, before);
        }
        EXPECT_EQ(image_difference(outside, before).mismatched, 0);
    }
}

TEST_F(EditorBoardTest, ALongRunOfEditsStaysTheBoardsOwnPicture) {
    // Seed 7 gives the same 24 edits on every run. Code 0 is listed twice, so clearing a cell is
    // drawn twice as often.
    std::mt19937 random(7);
    const uint8_t codes[] = {0, 0, 46, 47, 48, 31, 32, 35, 36, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 78};
    draw(*renderer_, board_);
    for (int step = 0; step < 24; ++step) {
        const Edit edit{static_cast<int>(random() % 20), static_cast<int>(random() % 15),
                        codes[random() % std::size(codes)]};
        apply(edit, "step " + std::to_string(step));
        // Stops at the first failing step, so later edits don't bury its trace.
        if (HasFailure()) return;
    }
    keep_png(renderer_->editorImage(), QStringLiteral("editor-board-after-edits"));
}

// Rows 4 to 11 make 160 changed cells. The whole 1680 × 1260 picture (560 × 420 at scale 3) must
// be reported as repainted, not the cells one by one.
TEST_F(EditorBoardTest, ManyChangesAtOnceRenderTheWholeBoard) {
    draw(*renderer_, board_);
    for (int row = 4; row < 12; ++row)
        for (int column = 0; column < 20; ++column) board_[static_cast<size_t>(row * 20 + column)] = 0;
    draw(*renderer_, board_);
    EXPECT_EQ(renderer_->editorRepainted(), QRegion(0, 0, 560 * kScale, 420 * kScale));
    EXPECT_LE(image_difference(renderer_->editorImage(), whole_render(board_)).largest, 1);
    // Drawing it again reuses the picture and repaints nothing.
    draw(*renderer_, board_);
    EXPECT_TRUE(renderer_->editorRepainted().isEmpty());
}

TEST_F(EditorBoardTest, ThePictureIsTheVectorPaintersPicture) {
    board_[5 * 20 + 1] = 31;
    board_[8 * 20 + 2] = 48;
    board_[4 * 20 + 7] = 78;
    draw(*renderer_, board_);
    // The vector painter is rastered at the same scale and size. It may differ by two grey levels
    // in under 1% of the pixels.
    const QImage painted = hd_raster::rasterImage(
        kScale, [this](QPainter& painter) { renderer_->paintEditorBoard(painter); }, 560, 420);
    const ImageDifference d = image_difference(renderer_->editorImage(), painted);
    EXPECT_LE(d.largest, 2);
    EXPECT_LT(d.mismatched, painted.width() * painted.height() / 100);
}
