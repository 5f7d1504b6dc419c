/*
 * Tests hd_maze_trace. It takes a board of 300 tile codes and the tile masks, stamps each wall
 * code's 28 by 28 mask into a canvas, and thins the walls to centre lines. Each resulting polyline
 * goes to a callback as x, y pairs. The helper tests reach single steps directly:
 * maze_trace::neighbors chooses which canvas neighbours count, and maze_trace::simplify drops
 * points within a tolerance of a chord. Points are pixel centres in board coordinates, with cell c
 * at column c % 20 and row c / 20, so the board spans 560 by 420 pixels. Counting allocators check
 * that every buffer is released on success, on each allocation failure and on bad input.
 */
#include "hd/maze_trace.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "tests/kit/hd_geometry_writer.h"

namespace {

using Point = std::pair<float, float>;
using Polyline = std::vector<Point>;

struct Collected {
    std::vector<Polyline> lines;
};

// Reads count points as interleaved x, y floats and appends them as one Polyline per call to the
// Collected passed as context.
void collect(void* context, const float* points, int32_t count) {
    Polyline line;
    for (int32_t i = 0; i < count; ++i) line.emplace_back(points[2 * i], points[2 * i + 1]);
    static_cast<Collected*>(context)->lines.push_back(line);
}

struct Pixel {
    int x, y;
};

// Masks all empty but code 1's, which holds the given pixels.
std::vector<uint8_t> masks_with(const std::vector<Pixel>& pixels) {
    // Only the first 784 bytes, code 1's 28 by 28 mask, can be set; pixel (x, y) is byte y * 28 +
    // x. Every other code's mask stays empty.
    std::vector<uint8_t> masks(kMazeTraceMaskBytes, 0);
    for (const Pixel& p : pixels) masks[p.y * 28 + p.x] = 1;
    return masks;
}

std::vector<Pixel> rect(int x0, int y0, int x1, int y1) {  // inclusive
    std::vector<Pixel> pixels;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) pixels.push_back({x, y});
    return pixels;
}

std::vector<Pixel> ring(int lo, int hi) {
    std::vector<Pixel> pixels;
    for (int y = lo; y <= hi; ++y)
        for (int x = lo; x <= hi; ++x)
            if (x == lo || x == hi || y == lo || y == hi) pixels.push_back({x, y});
    return pixels;
}

std::vector<Pixel> join(std::vector<Pixel> a, const std::vector<Pixel>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Worked example: cell 47 and pixel (4, 2) give column 47 % 20 = 7 and row 47 / 20 = 2, so the
// point is (7 × 28 + 4.5, 2 × 28 + 2.5) = (200.5, 58.5).
Point at(int cell, float x, float y) {
    return {(cell % 20) * 28 + x + 0.5f, (cell / 20) * 28 + y + 0.5f};
}

// Every other cell holds code 0, which stamps nothing.
std::vector<uint8_t> board_with(int cell, uint8_t code) {
    std::vector<uint8_t> board(300, 0);
    board[cell] = code;
    return board;
}

// Formats polylines for failure messages.
std::string show(const std::vector<Polyline>& lines) {
    std::string out;
    for (const Polyline& line : lines) {
        out += "[";
        for (const Point& p : line) {
            out += "(";
            out += std::to_string(p.first) + "," + std::to_string(p.second) + ")";
        }
        out += "] ";
    }
    return out;
}

}  // namespace

TEST(MazeTrace, EmptyBoardDeliversNothing) {
    const std::vector<uint8_t> board(300, 0), masks = kit_tile_masks();
    Collected got;
    // A board of code 0 everywhere returns kMazeTraceDone without a single callback.
    EXPECT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &got), kMazeTraceDone);
    EXPECT_TRUE(got.lines.empty());
}

TEST(MazeTrace, ShapesBecomeTheirCentreLines) {
    struct Row {
        const char* name;
        int cell;
        std::vector<Pixel> mask;
        std::vector<Polyline> expected;
    };
    // A straight run of pixels comes back as just its two ends, and a lone pixel as a one-point
    // polyline, each shifted by its cell's position.
    const std::vector<Row> rows = {
        {"one-pixel line", 0, rect(3, 5, 20, 5), {{at(0, 3, 5), at(0, 20, 5)}}},
        {"line in a later cell", 47, rect(4, 2, 4, 22), {{at(47, 4, 2), at(47, 4, 22)}}},
        {"single pixel", 133, {{7, 9}}, {{at(133, 7, 9)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto masks = masks_with(row.mask);
        const auto board = board_with(row.cell, 1);
        Collected got;
        ASSERT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &got), kMazeTraceDone);
        EXPECT_EQ(got.lines, row.expected) << show(got.lines);
    }
}

TEST(MazeTrace, ThickBarThinsToItsCentreRow) {
    const auto masks = masks_with(rect(2, 9, 25, 11));
    const auto board = board_with(0, 1);
    Collected got;
    ASSERT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &got), kMazeTraceDone);
    ASSERT_EQ(got.lines.size(), 1u) << show(got.lines);
    ASSERT_EQ(got.lines[0].size(), 2u) << show(got.lines);
    // Rows 9 to 11 thin to the middle row 10, at y 10.5. The bar spans 23 pixels between its end
    // centres, and the length check asks only for more than 15, so a few end pixels may be lost.
    for (const Point& p : got.lines[0]) EXPECT_EQ(p.second, 10.5f) << show(got.lines);
    EXPECT_GT(got.lines[0][1].first - got.lines[0][0].first, 15.0f) << show(got.lines);
}

TEST(MazeTrace, RingIsOneClosedPolyline) {
    const auto masks = masks_with(ring(4, 20));
    const auto board = board_with(21, 1);
    Collected got;
    ASSERT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &got), kMazeTraceDone);
    ASSERT_EQ(got.lines.size(), 1u) << show(got.lines);
    const Polyline& line = got.lines[0];
    // A closed loop is delivered once, with its first point repeated at the end.
    EXPECT_EQ(line.front(), line.back());
    // The four corners survive simplification; every point is one of them.
    const std::set<Point> corners = {at(21, 4, 4), at(21, 20, 4), at(21, 20, 20), at(21, 4, 20)};
    EXPECT_EQ(std::set<Point>(line.begin(), line.end()), corners) << show(got.lines);
}

TEST(MazeTrace, ThreeArmsMeetAtTheJunction) {
    // The shape is a T: a row at y 10 from x 3 to 23, and a column at x 13 from y 11 to 24 that
    // meets it at (13, 10). The junction splits it into three two-point polylines, each with the
    // junction at one end.
    const auto masks = masks_with(join(rect(3, 10, 23, 10), rect(13, 11, 13, 24)));
    const auto board = board_with(0, 1);
    Collected got;
    ASSERT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &got), kMazeTraceDone);
    ASSERT_EQ(got.lines.size(), 3u) << show(got.lines);
    const Point meeting = at(0, 13, 10);
    std::multiset<Point> ends;
    for (const Polyline& line : got.lines) {
        ASSERT_EQ(line.size(), 2u) << show(got.lines);
        ASSERT_TRUE(line.front() == meeting || line.back() == meeting) << show(got.lines);
        ends.insert(line.front() == meeting ? line.back() : line.front());
    }
    EXPECT_EQ(ends, (std::multiset<Point>{at(0, 3, 10), at(0, 23, 10), at(0, 13, 24)}));
}

TEST(MazeTrace, BadInputIsRefusedBeforeAnyPolyline) {
    const auto masks = kit_tile_masks();
    auto board81 = kit_maze_board();
    board81[299] = 81;  // the last cell, after every valid wall
    const auto board = kit_maze_board();
    Collected got;
    // Each refusal returns kMazeTraceBadInput without calling the callback, so got stays empty.
    // Code 81 is caught even in the last cell.
    EXPECT_EQ(hd_maze_trace(board81.data(), masks.data(), collect, &got), kMazeTraceBadInput);
    EXPECT_EQ(hd_maze_trace(nullptr, masks.data(), collect, &got), kMazeTraceBadInput);
    EXPECT_EQ(hd_maze_trace(board.data(), nullptr, collect, &got), kMazeTraceBadInput);
    EXPECT_EQ(hd_maze_trace(board.data(), masks.data(), nullptr, &got), kMazeTraceBadInput);
    EXPECT_TRUE(got.lines.empty()) << show(got.lines);
}

TEST(MazeTrace, ItemCodesLeaveNoTrace) {
    const auto masks = kit_tile_masks();
    // These codes have drawn masks in the kit asset, yet a board full of them traces nothing, so
    // they are left out by code and not because their masks are empty.
    for (const uint8_t code : {45, 46, 47, 48, 76, 77, 78, 79, 80}) {
        SCOPED_TRACE(static_cast<int>(code));
        bool drawn = false;
        // Code c's mask is the 784 bytes starting at (c - 1) × 784.
        for (int i = 0; i < 784; ++i) drawn |= masks[(code - 1) * 784 + i] != 0;
        ASSERT_TRUE(drawn) << "the kit mask must not be empty, or the test proves nothing";
        const std::vector<uint8_t> board(300, code);
        Collected got;
        EXPECT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &got), kMazeTraceDone);
        EXPECT_TRUE(got.lines.empty());
    }
}

TEST(MazeTrace, FullBoardTracesConnectedWalls) {
    const auto masks = kit_tile_masks();
    const auto board = kit_maze_board();
    Collected got;
    ASSERT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &got), kMazeTraceDone);
    ASSERT_FALSE(got.lines.empty());
    // Every point lies within the board's pixel centres: 0.5 to 559.5 across and 0.5 to 419.5
    // down.
    for (const Polyline& line : got.lines)
        for (const Point& p : line) {
            EXPECT_GE(p.first, 0.5f);
            EXPECT_LE(p.first, 559.5f);
            EXPECT_GE(p.second, 0.5f);
            EXPECT_LE(p.second, 419.5f);
        }
}

TEST(MazeTraceNeighbors, DiagonalsCountOnlyWithoutAnOrthogonalStep) {
    struct Row {
        std::vector<int> set;  // directions whose neighbour is a wall pixel
        uint8_t expected;
    };
    // Direction d is bit d of the result, going clockwise from N at 0, so the four orthogonals are
    // bits 0, 2, 4 and 6 (0x55). A diagonal is dropped when either orthogonal beside it is set.
    const std::vector<Row> rows = {
        {{}, 0x00},
        {{0, 4}, 0x11},  // N and S: a straight interior
        {{1}, 0x02},     // NE alone counts
        {{0, 1}, 0x01},  // NE beside N: reached through N
        {{1, 2}, 0x04},  // NE beside E
        {{7, 3}, 0x88},  // NW and SE, opposite diagonals
        {{0, 1, 2, 3, 4, 5, 6, 7}, 0x55},
    };
    std::vector<uint8_t> canvas(kMazeCanvasPixels, 0);
    // p sits 100 pixels in from both edges, so every offset stays inside the canvas. The canvas is
    // cleared for each row, so only that row's neighbours are set.
    const int32_t p = 100 * kMazeCanvasWidth + 100;
    for (const Row& row : rows) {
        std::fill(canvas.begin(), canvas.end(), 0);
        canvas[p] = 1;
        for (const int d : row.set) canvas[p + maze_trace::kOffsets[d]] = 1;
        EXPECT_EQ(maze_trace::neighbors(canvas.data(), p), row.expected);
    }
}

TEST(MazeTraceSimplify, KeepsPointsFartherThanTheTolerance) {
    struct Row {
        const char* name;
        std::vector<float> points;
        std::vector<uint8_t> kept;
    };
    // The tolerance lies between about 0.57 and 0.7: a point 0.5 from the chord is dropped and one
    // 0.7 away is kept. In the third row, (3, 1) and (7, 1) are both 1 away, and the first is
    // kept. After that, (7, 1) is about 0.57 from the chord (3, 1)-(10, 0) and is dropped. In the
    // closed row the chord has no length, so (4, 4), farthest from the start, is kept. Then (1,
    // 0.3) is about 0.49 from (0, 0)-(4, 4) and is dropped.
    const std::vector<Row> rows = {
        {"0.5 from the chord", {0, 0, 5, 0.5f, 10, 0}, {1, 0, 1}},
        {"0.7 from the chord", {0, 0, 5, 0.7f, 10, 0}, {1, 1, 1}},
        {"two equally far: the first", {0, 0, 3, 1, 7, 1, 10, 0}, {1, 1, 0, 1}},
        {"closed: measured from the start", {0, 0, 1, 0.3f, 4, 4, 0, 0}, {1, 0, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t n = static_cast<int32_t>(row.points.size() / 2);
        std::vector<uint8_t> keep(n, 0);
        std::vector<int32_t> stack(2 * n);
        // simplify expects both ends already marked as kept and decides only the points between
        // them; the stack gets 2 × n slots.
        keep[0] = keep[n - 1] = 1;
        maze_trace::simplify(row.points.data(), 0, n - 1, keep.data(), stack.data());
        EXPECT_EQ(keep, row.kept);
    }
}

namespace {

// g_failAt is the index, from 0, of the allocation to refuse; -1 never matches. g_allocations
// counts only successful allocations.
int g_allocations = 0;
int g_releases = 0;
int g_failAt = -1;

void* counting_allocate(size_t bytes) {
    if (g_allocations == g_failAt) return nullptr;
    ++g_allocations;
    // Blocks are handed out zero-filled by calloc.
    return std::calloc(1, bytes);
}
void counting_release(void* block) {
    ++g_releases;
    std::free(block);
}

class MazeTraceMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_allocations = g_releases = 0;
        // Static storage, so the MazeTraceMemory object still exists after SetUp returns while it
        // is installed; TearDown installs nullptr after each test.
        static const MazeTraceMemory memory{counting_allocate, counting_release};
        hd_maze_trace_set_memory(&memory);
    }
    void TearDown() override { hd_maze_trace_set_memory(nullptr); }
};

}  // namespace

TEST_F(MazeTraceMemoryTest, EveryBufferIsReleasedOnEveryPath) {
    const auto masks = kit_tile_masks();
    const auto board = kit_maze_board();
    g_failAt = -1;
    Collected got;
    ASSERT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &got), kMazeTraceDone);
    // A full successful trace fixes how many buffers one run allocates, and every one of them must
    // be released.
    const int buffers = g_allocations;
    EXPECT_GT(buffers, 0);
    EXPECT_EQ(g_releases, buffers);
    // Failing allocation k must return kMazeTraceNoMemory after exactly k successful allocations,
    // all released. No polyline may reach the callback first.
    for (int k = 0; k < buffers; ++k) {
        SCOPED_TRACE(k);
        g_allocations = g_releases = 0;
        g_failAt = k;
        Collected none;
        EXPECT_EQ(hd_maze_trace(board.data(), masks.data(), collect, &none), kMazeTraceNoMemory);
        EXPECT_EQ(g_allocations, k);
        EXPECT_EQ(g_releases, k);
        EXPECT_TRUE(none.lines.empty());
    }
    // A bad code found while stamping releases everything too.
    auto bad = board;
    // 200 lies above every valid code; it is placed in the middle cell.
    bad[150] = 200;
    g_allocations = g_releases = 0;
    g_failAt = -1;
    EXPECT_EQ(hd_maze_trace(bad.data(), masks.data(), collect, &got), kMazeTraceBadInput);
    EXPECT_EQ(g_releases, g_allocations);
}
