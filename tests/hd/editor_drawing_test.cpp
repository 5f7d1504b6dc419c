/*
 * Tests how the renderer draws the editor's board and palette tiles, and when it retraces or
 * reuses them. SetUp installs counting_tracer as the renderer's maze tracer, so each test can
 * count traces through g_traces and force a trace to fail with g_failTraces. SetUp resets both
 * globals before any drawing. Boards are drawn at 0.75 of their width, and their cached image is
 * checked by size and cacheKey. Tiles are cached under "code:scale" keys.
 */
#include <QPainter>

#include "tests/hd/hd_paint_support.h"
#include "tests/hd/hd_test_support.h"
#include "tests/hd/scene_test_support.h"

namespace {

// The tracer is a plain function, so its count and its failure switch are globals.
int g_traces = 0;
bool g_failTraces = false;

// Counts every call, including the ones it fails on purpose with kMazeTraceTooLong. Otherwise it
// forwards to hd_maze_trace.
int32_t counting_tracer(const uint8_t* board, const uint8_t* masks, MazeTraceCallback callback,
                        void* context) {
    ++g_traces;
    if (g_failTraces) return kMazeTraceTooLong;
    return hd_maze_trace(board, masks, callback, context);
}

class EditorDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(renderer_, nullptr);
        g_traces = 0;
        g_failTraces = false;
        renderer_->setMazeTracer(counting_tracer);
    }
    // With the defaults, 560 points at ratio 2 gives scale 2 and a 1120 × 840 image.
    QImage board(const uint8_t* bytes, double width = 560, double ratio = 2) {
        return drawn_on(width, width * 0.75, ratio, [&](QPainter& painter, const QRectF& bounds) {
            renderer_->drawEditorBoard(painter, bytes, bounds);
        });
    }
    // With the defaults, 32 points at ratio 2 gives scale 3, so a tile is cached at 28 × 3 = 84
    // pixels a side.
    QImage tile(uint32_t code, double side = 32, double ratio = 2) {
        return drawn_on(side, side, ratio, [&](QPainter& painter, const QRectF& bounds) {
            renderer_->drawEditorTile(painter, code, bounds);
        });
    }

    std::unique_ptr<MazzleHDRenderer> renderer_ = kit_renderer();
    std::array<uint8_t, 300> level_ = kit_maze_board();
};

}  // namespace

// The painter's ratio is 2. 560 points over 560 units gives 2, and 32 over 28 gives 2.29, rounded
// up to 3. 5000 × 2 / 560 is about 17.9, yet the expected value is 6.
TEST_F(EditorDrawingTest, ResolutionFollowsTheViewsPixelDensity) {
    const struct {
        double width, logicalWidth;
        int64_t expected;
    } rows[] = {{560, 560, 2}, {1120, 560, 4}, {32, 28, 3}, {28, 28, 2}, {5000, 560, 6}};
    QImage target = device_image(64, 64, 2);
    QPainter painter(&target);
    for (const auto& row : rows)
        EXPECT_EQ(renderer_->editorResolution(painter, QRectF(0, 0, row.width, 1), row.logicalWidth),
                  row.expected)
            << row.width;
}

// Same bytes and same scale reuse the image and its cacheKey without a trace. Changing one food
// byte (47 to 46) traces again. So does 1120 points, which gives scale 4.
TEST_F(EditorDrawingTest, TheBoardIsTracedOnceAndRetracedWhenAnyByteChanges) {
    const QImage first = board(level_.data());
    EXPECT_EQ(g_traces, 1);
    EXPECT_EQ(renderer_->editorScale(), 2);
    EXPECT_EQ(renderer_->editorImage().size(), QSize(1120, 840));
    const qint64 cached = renderer_->editorImage().cacheKey();
    EXPECT_EQ(board(level_.data()), first);
    EXPECT_EQ(g_traces, 1);
    EXPECT_EQ(renderer_->editorImage().cacheKey(), cached);
    // An item change leaves the walls alone but still changes the board's picture.
    const auto food = std::find(level_.begin(), level_.end(), 47);
    ASSERT_NE(food, level_.end());
    *food = 46;
    EXPECT_NE(board(level_.data()), first);
    EXPECT_EQ(g_traces, 2);
    EXPECT_NE(renderer_->editorImage().cacheKey(), cached);
    // A new scale re-renders too.
    board(level_.data(), 1120);
    EXPECT_EQ(g_traces, 3);
    EXPECT_EQ(renderer_->editorScale(), 4);
}

// A null board and a board holding code 81 both draw nothing, and neither is traced. A failed
// trace also draws nothing, but the earlier image and editorBoard survive. Drawing level_ again
// then needs no trace.
TEST_F(EditorDrawingTest, BoardsThatCannotBeDrawnShowNothingAndKeepTheCache) {
    board(level_.data());
    const qint64 cached = renderer_->editorImage().cacheKey();
    EXPECT_TRUE(all_transparent(board(nullptr)));
    std::array<uint8_t, 300> damaged = level_;
    damaged[299] = 81;
    EXPECT_TRUE(all_transparent(board(damaged.data())));
    EXPECT_EQ(g_traces, 1);  // refused before tracing
    g_failTraces = true;
    damaged[299] = 1;
    EXPECT_TRUE(all_transparent(board(damaged.data())));
    EXPECT_EQ(g_traces, 2);
    EXPECT_EQ(renderer_->editorImage().cacheKey(), cached);
    ASSERT_TRUE(renderer_->editorBoard());
    g_failTraces = false;
    EXPECT_FALSE(all_transparent(board(level_.data())));
    EXPECT_EQ(g_traces, 2);  // the earlier board, still cached
}

// tile(81) draws transparent and adds neither a cache entry nor a trace. Food and the wall take
// one trace each, bringing the count to 3. A repeated tile(46) is served from the cache, and a new
// scale is a new entry.
TEST_F(EditorDrawingTest, TilesAreCachedByCodeAndScale) {
    const QImage empty = tile(0);
    EXPECT_EQ(empty.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(empty.pixel(63, 63), qRgb(0, 0, 0));
    EXPECT_TRUE(renderer_->editorTiles().contains(QStringLiteral("0:3")));
    EXPECT_EQ(renderer_->editorTiles().value(QStringLiteral("0:3")).size(), QSize(84, 84));
    EXPECT_TRUE(all_transparent(tile(81)));
    EXPECT_EQ(renderer_->editorTiles().size(), 1);
    EXPECT_EQ(g_traces, 1);
    // An item shows its art; a wall code its own traced skeleton.
    const QImage food = tile(46);
    EXPECT_GT(qRed(pixel_at(food, 16, 16)), 120);
    const QImage wall = tile(kit_code_for_connections(kKitEast | kKitWest));
    EXPECT_GT(qGray(pixel_at(wall, 28, 16)), 100);  // the horizontal wall through the middle
    EXPECT_EQ(pixel_at(wall, 16, 3), qRgb(0, 0, 0));
    tile(46);
    EXPECT_EQ(g_traces, 3);
    tile(46, 28);  // scale 2: a new entry
    EXPECT_TRUE(renderer_->editorTiles().contains(QStringLiteral("46:2")));
    EXPECT_EQ(g_traces, 4);
}

// Codes 0 to 80 fill 81 tile entries. The board's cached image and trace count stay as they were.
TEST_F(EditorDrawingTest, ThePaletteDoesNotDisturbTheCachedBoard) {
    const QImage first = board(level_.data());
    const qint64 cached = renderer_->editorImage().cacheKey();
    for (uint32_t code = 0; code <= 80; ++code) tile(code);
    EXPECT_EQ(renderer_->editorTiles().size(), 81);
    const int traces = g_traces;
    EXPECT_EQ(board(level_.data()), first);
    EXPECT_EQ(g_traces, traces);
    EXPECT_EQ(renderer_->editorImage().cacheKey(), cached);
}
