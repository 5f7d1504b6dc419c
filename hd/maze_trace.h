// The maze tracer: turns a board of wall tiles into smooth centre lines. It
// stamps each traced tile's 28 x 28 mask onto one canvas of the whole board,
// thins the wall pixels to a one-pixel skeleton (Zhang-Suen), follows the
// skeleton into polylines (ends and junctions first, closed loops after),
// simplifies each one (Douglas-Peucker) and hands it to a callback.
// Plain C++ with no state between calls; its memory lives only during a call.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kMazeTraceColumns = 20;
inline constexpr int32_t kMazeTraceRows = 15;
inline constexpr int32_t kMazeTraceCell = 28;
inline constexpr int32_t kMazeTraceBoardBytes = kMazeTraceColumns * kMazeTraceRows;   // 300
inline constexpr int32_t kMazeTraceMaskBytes = kMazeTraceCell * kMazeTraceCell * 80;  // 62,720
inline constexpr int32_t kMazeCanvasWidth = kMazeTraceColumns * kMazeTraceCell + 2;   // 562
inline constexpr int32_t kMazeCanvasHeight = kMazeTraceRows * kMazeTraceCell + 2;     // 422
inline constexpr int32_t kMazeCanvasPixels = kMazeCanvasWidth * kMazeCanvasHeight;    // 237,164
inline constexpr int32_t kMazeMaxPolylinePoints = kMazeCanvasPixels;

enum MazeTraceResult : int32_t {
    kMazeTraceDone = 0,
    kMazeTraceBadInput = 1,  // a null board, masks or callback, or a code above 80
    kMazeTraceNoMemory = 2,  // the working memory could not be obtained
    kMazeTraceTooLong = 3,   // a polyline needed more than kMazeMaxPolylinePoints points
};

// One polyline: `count` (at least 1) consecutive x, y float pairs in board
// units of 28 per cell. The buffer is reused for the next polyline.
using MazeTraceCallback = void (*)(void* context, const float* points, int32_t count);

// Traces `board` (300 codes, row-major 20 x 15) with `masks` (80 masks of
// 28 x 28 bytes, code t at (t - 1) * 784). Polylines delivered before a
// failure stay delivered; the caller treats the whole trace as failed.
int32_t hd_maze_trace(const uint8_t* board, const uint8_t* masks, MazeTraceCallback callback, void* context);

// The signature of hd_maze_trace, so its users can take a replacement in tests.
using MazeTraceFunction = int32_t (*)(const uint8_t* board, const uint8_t* masks, MazeTraceCallback callback,
                                      void* context);

// Where the tracer's working memory comes from. Tests replace it to inject
// failures and count releases; null restores the standard allocator.
struct MazeTraceMemory {
    void* (*allocate)(size_t bytes);  // zero-filled memory or null
    void (*release)(void* block);
};
void hd_maze_trace_set_memory(const MazeTraceMemory* memory);

namespace maze_trace {

// Direction d (0 N, then clockwise to 7 NW) as a canvas index offset.
inline constexpr int32_t kOffsets[8] = {
    -kMazeCanvasWidth, -kMazeCanvasWidth + 1, 1,  kMazeCanvasWidth + 1,
    kMazeCanvasWidth,  kMazeCanvasWidth - 1,  -1, -kMazeCanvasWidth - 1,
};

// Bit d set when the neighbour in direction d is a wall pixel and, for a
// diagonal d, both orthogonal neighbours beside it are empty: a diagonal only
// counts when no orthogonal step reaches it already.
uint8_t neighbors(const uint8_t* canvas, int32_t pixel);

// Marks in `keep` the points between `first` and `last` (exclusive) that
// Douglas-Peucker keeps at a tolerance of 0.65 units, in single precision.
// `stack` is scratch room for 2 * (last - first + 1) indices, so a long
// polyline never deepens the call stack.
void simplify(const float* points, int32_t first, int32_t last, uint8_t* keep, int32_t* stack);

}  // namespace maze_trace
