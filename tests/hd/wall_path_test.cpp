/*
 * Tests how the renderer traces the maze walls into a path, and the static path builders behind
 * it. `counting_tracer` wraps `hd_maze_trace` and counts calls. While `g_failuresLeft` is positive
 * it fails with `kMazeTraceNoMemory` instead. `WallTest` resets both globals and installs the
 * tracer, so each test starts at zero. The cases check several rules: only wall codes, tile size
 * and origin cause a retrace; a failed trace leaves the frame unsupported and is retried on every
 * show; stub codes add a cap and a final stub line; and corners are rounded by a radius set from
 * the legs.
 */
#include <QPainterPath>
#include <cmath>

#include "tests/hd/hd_test_support.h"

namespace {

// File-wide counters read by `counting_tracer`; they outlive each test, hence the reset in
// `SetUp`.
int g_traces = 0;
int g_failuresLeft = 0;

int32_t counting_tracer(const uint8_t* board, const uint8_t* masks, MazeTraceCallback callback,
                        void* context) {
    ++g_traces;
    if (g_failuresLeft > 0) {
        --g_failuresLeft;
        // Skips the real tracer entirely, as a tracer out of memory would.
        return kMazeTraceNoMemory;
    }
    return hd_maze_trace(board, masks, callback, context);
}

class WallTest : public HdFrameTest {
  protected:
    void SetUp() override {
        HdFrameTest::SetUp();
        g_traces = 0;
        g_failuresLeft = 0;
        renderer_->setMazeTracer(counting_tracer);
    }
};

std::vector<QPainterPath::Element> elements(const QPainterPath& path) {
    std::vector<QPainterPath::Element> out;
    for (int i = 0; i < path.elementCount(); ++i) out.push_back(path.elementAt(i));
    return out;
}

}  // namespace

// Changing only an item's code keeps the traced walls, while code 45, a wall code, tile size or
// origin each force exactly one trace.
TEST_F(WallTest, RetracesOnlyWhenTheWallsChange) {
    const KitHdFrame base = kit_hd_gameplay();
    show(base);
    ASSERT_TRUE(renderer_->supportedFrame());
    ASSERT_EQ(g_traces, 1);
    ASSERT_TRUE(renderer_->mazeReady());
    ASSERT_EQ(base.board[21], 47);  // a food item of the kit board
    struct Row {
        const char* name;
        void (*change)(KitHdFrame&);
        int traces;
    };
    const std::vector<Row> rows = {
        {"nothing", [](KitHdFrame&) {}, 0},
        {"47 to 46", [](KitHdFrame& f) { f.board[21] = 46; }, 0},
        {"46 back to 47", [](KitHdFrame& f) { f.board[21] = 47; }, 0},
        {"an item eaten", [](KitHdFrame& f) { f.board[21] = 0; }, 0},
        {"76 to 80 placed", [](KitHdFrame& f) { f.board[21] = 80; }, 0},
        {"code 45 placed", [](KitHdFrame& f) { f.board[21] = 45; }, 1},
        {"a wall code changed", [](KitHdFrame& f) { f.board[0] = 11; }, 1},
        {"tile size", [](KitHdFrame& f) { f.tileSize = 24; }, 1},
        {"origin x", [](KitHdFrame& f) { f.originX = 41; }, 1},
        {"origin y", [](KitHdFrame& f) { f.originY = 29; }, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // If the previous row changed the walls, this show traces again. The counter is reset
        // after it, so that trace is not counted.
        show(base);  // the base walls, traced again only if the last row changed them
        KitHdFrame frame = base;
        row.change(frame);
        g_traces = 0;
        show(frame);
        EXPECT_TRUE(renderer_->supportedFrame());
        EXPECT_EQ(g_traces, row.traces);
    }
}

TEST_F(WallTest, FailedTraceIsRetriedUntilItSucceeds) {
    show(kit_hd_gameplay());
    ASSERT_TRUE(renderer_->supportedFrame());
    KitHdFrame changed = kit_hd_gameplay();
    changed.board[0] = 11;
    g_traces = 0;
    // The first two traces fail and the third succeeds. The fourth show finds the walls current
    // and does not trace.
    g_failuresLeft = 2;
    show(changed);
    EXPECT_FALSE(renderer_->supportedFrame());
    EXPECT_EQ(g_traces, 1);
    show(changed);
    // A failed trace must not fall back on walls traced from the previous board.
    EXPECT_FALSE(renderer_->supportedFrame()) << "the old board's walls must not be shown";
    EXPECT_EQ(g_traces, 2);
    show(changed);
    EXPECT_TRUE(renderer_->supportedFrame());
    EXPECT_EQ(g_traces, 3);
    show(changed);
    EXPECT_EQ(g_traces, 3) << "traced once it succeeded";
}

// Each stub code gives one cap at the cell centre, with its own angle. The stub runs from the
// middle of one cell edge, 12 units (half of T 24) from the centre, to that centre.
TEST_F(WallTest, StubCodesAddAStubAndACap) {
    struct Row {
        uint8_t code;
        QPointF edge;
        int angle;
    };
    // Cell (0, 0) at origin (40, 30), T 24: centre (52, 42).
    const std::vector<Row> rows = {
        {31, {64, 42}, 90},
        {32, {40, 42}, -90},
        {35, {52, 54}, 180},
        {36, {52, 30}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.code));
        KitHdFrame frame = kit_hd_gameplay();
        frame.board.fill(0);
        frame.board[0] = row.code;
        frame.tileSize = 24;
        frame.originX = 40;
        frame.originY = 30;
        show(frame);
        ASSERT_TRUE(renderer_->supportedFrame());
        ASSERT_EQ(renderer_->caps().size(), 1u);
        EXPECT_EQ(renderer_->caps()[0].point, QPointF(52, 42));
        EXPECT_EQ(renderer_->caps()[0].angle, row.angle);
        // The stub is the path's last move and line.
        const auto e = elements(renderer_->walls());
        ASSERT_GE(e.size(), 2u);
        const QPainterPath::Element& move = e[e.size() - 2];
        const QPainterPath::Element& line = e.back();
        EXPECT_TRUE(move.isMoveTo());
        EXPECT_EQ(QPointF(move.x, move.y), row.edge);
        EXPECT_TRUE(line.isLineTo());
        EXPECT_EQ(QPointF(line.x, line.y), QPointF(52, 42));
        // Winding fill, so overlapping subpaths are not cut out of each other.
        EXPECT_EQ(renderer_->walls().fillRule(), Qt::WindingFill);
    }
}

TEST_F(WallTest, CapsFollowBoardOrder) {
    show(kit_hd_gameplay());
    const auto& board = renderer_->board();
    size_t next = 0;
    for (int i = 0; i < 300; ++i) {
        // Only codes 31, 32, 35 and 36 make caps, and the caps must come in the same order as the
        // board.
        if (board[i] != 31 && board[i] != 32 && board[i] != 35 && board[i] != 36) continue;
        ASSERT_LT(next, renderer_->caps().size());
        // The cell centre at origin (40, 30), tile 28: column i % 20, row i / 20, plus half a
        // tile.
        EXPECT_EQ(renderer_->caps()[next].point, QPointF(40 + (i % 20) * 28 + 14, 30 + (i / 20) * 28 + 14));
        ++next;
    }
    EXPECT_EQ(next, renderer_->caps().size());
    EXPECT_GT(next, 4u) << "the kit board should hold stubs of every direction";
}

// The rows fit a radius of half the shorter leg, capped at 2 at scale 1. For example, legs 10 and
// 3 give 1.5, and legs 10 and 10 give 2.
TEST(WallPath, CornerRadiusFollowsTheLegs) {
    struct Row {
        const char* name;
        std::vector<float> points;
        double radius;
    };
    const std::vector<Row> rows = {
        {"legs 1 and 10", {0, 0, 1, 0, 1, 10}, 0.5},
        {"legs 10 and 10", {0, 0, 10, 0, 10, 10}, 2.0},
        {"legs 10 and 3", {0, 0, 10, 0, 10, 3}, 1.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QPainterPath path;
        MazePathContext context{&path, 0, 0, 1.0};  // T = 28
        MazzleHDRenderer::appendMazePath(&context, row.points.data(), 3);
        const auto e = elements(path);
        // move, line to the entry, curve (three elements), line to the end
        ASSERT_EQ(e.size(), 6u);
        const QPointF corner(row.points[2], row.points[3]);
        const QPointF entry(e[1].x, e[1].y), exit(e[4].x, e[4].y);
        EXPECT_NEAR(std::hypot(entry.x() - corner.x(), entry.y() - corner.y()), row.radius, 1e-12);
        EXPECT_NEAR(std::hypot(exit.x() - corner.x(), exit.y() - corner.y()), row.radius, 1e-12);
        EXPECT_EQ(e[2].type, QPainterPath::CurveToElement);
        // Control points two thirds of the way to the corner.
        EXPECT_NEAR(e[2].x, entry.x() + (corner.x() - entry.x()) * 2 / 3, 1e-12);
        EXPECT_NEAR(e[3].y, exit.y() + (corner.y() - exit.y()) * 2 / 3, 1e-12);
        EXPECT_EQ(QPointF(e[5].x, e[5].y), QPointF(row.points[4], row.points[5]));
    }
}

TEST(WallPath, OnePointIsATinyLineAndPointsArePlaced) {
    QPainterPath path;
    // Scale 24 / 28 maps the tracer's 28-unit cells onto tiles of 24.
    MazePathContext context{&path, 40, 30, 24.0 / 28};
    const float one[] = {14.5f, 7.5f};
    MazzleHDRenderer::appendMazePath(&context, one, 1);
    // A count of zero appends nothing, so the path keeps just the two elements from the single
    // point.
    MazzleHDRenderer::appendMazePath(&context, one, 0);
    const auto e = elements(path);
    ASSERT_EQ(e.size(), 2u);
    // `located` is a fused multiply-add, coordinate times scale plus origin, which is why the
    // exact equality holds.
    const QPointF start = MazzleHDRenderer::located(context, 14.5f, 7.5f);
    EXPECT_EQ(start, QPointF(std::fma(14.5, 24.0 / 28, 40), std::fma(7.5, 24.0 / 28, 30)));
    EXPECT_EQ(QPointF(e[0].x, e[0].y), start);
    EXPECT_EQ(QPointF(e[1].x, e[1].y), QPointF(start.x() + 0.1, start.y()));
}
