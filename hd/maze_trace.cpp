/*
 * Traces a board to polylines inside one call-scoped Work. hd_maze_trace checks its inputs and
 * obtains every buffer. It then stamps the traced cells' masks onto a canvas whose outer one-pixel
 * ring stays empty, thins the walls in place, walks the skeleton, and passes each simplified walk
 * to the callback. The pixels list filled by stamp is the only index of wall pixels that thin and
 * trace scan, and the direction bits in visited keep any skeleton edge from being walked twice.
 */
#include "hd/maze_trace.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

void* standard_allocate(size_t bytes) {
    // Zero-filled, as MazeTraceMemory asks: canvas, visited and removal are read before they are
    // written.
    return std::calloc(1, bytes);
}
void standard_release(void* block) {
    std::free(block);
}

constexpr MazeTraceMemory kStandardMemory{standard_allocate, standard_release};
const MazeTraceMemory* g_memory = &kStandardMemory;

// A walk holds at most kMazeMaxPolylinePoints points, so these sizes leave room for its keep
// flags, its points and simplify's stack of index pairs.
constexpr int32_t kKeepFlags = kMazeCanvasPixels + 1;
constexpr int32_t kPointCapacity = kMazeCanvasPixels + 1;

// Codes 0, 45 to 48 and 76 to 80 pass stamp's range check but put no pixels on the canvas.
bool is_traced(uint8_t code) {
    return (code >= 1 && code <= 44) || (code >= 49 && code <= 75);
}

// Every buffer of one call, obtained together and released together.
struct Work {
    uint8_t* canvas = nullptr;
    // visited holds per-pixel bits of the directions already walked, removal the marks of one
    // thinning sub-pass, and pixelCount the used length of pixels.
    uint8_t* visited = nullptr;
    uint8_t* removal = nullptr;
    uint8_t* keep = nullptr;
    int32_t* pixels = nullptr;
    float* points = nullptr;
    int32_t* stack = nullptr;
    int32_t pixelCount = 0;

    // Each buffer is requested only after the previous one arrived, so a failure leaves that
    // pointer and every later one null.
    bool obtain() {
        canvas = static_cast<uint8_t*>(g_memory->allocate(kMazeCanvasPixels));
        visited = canvas ? static_cast<uint8_t*>(g_memory->allocate(kMazeCanvasPixels)) : nullptr;
        removal = visited ? static_cast<uint8_t*>(g_memory->allocate(kMazeCanvasPixels)) : nullptr;
        keep = removal ? static_cast<uint8_t*>(g_memory->allocate(kKeepFlags)) : nullptr;
        pixels =
            keep ? static_cast<int32_t*>(g_memory->allocate(sizeof(int32_t) * kMazeCanvasPixels)) : nullptr;
        points =
            pixels ? static_cast<float*>(g_memory->allocate(sizeof(float) * 2 * kPointCapacity)) : nullptr;
        stack = points ? static_cast<int32_t*>(g_memory->allocate(sizeof(int32_t) * 2 * kPointCapacity))
                       : nullptr;
        return stack != nullptr;
    }
    // Releases in reverse order and skips nulls, so every return of hd_maze_trace, even after a
    // partial obtain, frees exactly what was obtained.
    ~Work() {
        for (void* block : {static_cast<void*>(stack), static_cast<void*>(points), static_cast<void*>(pixels),
                            static_cast<void*>(keep), static_cast<void*>(removal),
                            static_cast<void*>(visited), static_cast<void*>(canvas)})
            if (block) g_memory->release(block);
    }
};

// Stamps every traced cell's mask; false for a code above 80.
bool stamp(Work& w, const uint8_t* board, const uint8_t* masks) {
    for (int32_t i = 0; i < kMazeTraceBoardBytes; ++i) {
        const uint8_t code = board[i];
        // The range is checked while stamping, so earlier cells may already be on the canvas; Work
        // discards them with the rest.
        if (code > 80) return false;
        if (!is_traced(code)) continue;
        const uint8_t* mask = masks + (code - 1) * kMazeTraceCell * kMazeTraceCell;
        // The +1 skips the empty ring: cell 21 is column 1, row 1, so its mask starts at canvas
        // pixel (29, 29).
        const int32_t left = (i % kMazeTraceColumns) * kMazeTraceCell + 1;
        const int32_t top = (i / kMazeTraceColumns) * kMazeTraceCell + 1;
        for (int32_t my = 0; my < kMazeTraceCell; ++my)
            for (int32_t mx = 0; mx < kMazeTraceCell; ++mx) {
                if (mask[my * kMazeTraceCell + mx] == 0) continue;
                const int32_t p = (top + my) * kMazeCanvasWidth + left + mx;
                w.canvas[p] = 1;
                // Cells do not overlap, so each canvas pixel enters the list at most once, at most
                // 300 * 784 entries.
                w.pixels[w.pixelCount++] = p;
            }
    }
    return true;
}

// Zhang-Suen's test for pixel p in sub-pass s.
bool removable(const uint8_t* canvas, int32_t p, int s) {
    uint8_t n[8];
    int b = 0;
    // n runs clockwise from north; b counts wall neighbours and a counts empty-to-wall steps
    // around the ring, the step from 7 back to 0 included.
    for (int d = 0; d < 8; ++d) b += n[d] = canvas[p + maze_trace::kOffsets[d]] != 0;
    int a = 0;
    for (int d = 0; d < 8; ++d) a += !n[d] && n[(d + 1) & 7];
    // b below 2 keeps line ends, b above 6 keeps inner pixels, and an a of exactly 1 means
    // removing p cannot split its neighbourhood.
    if (b < 2 || b > 6 || a != 1) return false;
    const bool north = n[0], east = n[2], south = n[4], west = n[6];
    // The two sub-passes use mirrored conditions, so a stroke is worn down from opposite sides in
    // turn.
    if (s == 0) return !(north && east && south) && !(east && south && west);
    return !(north && east && west) && !(north && south && west);
}

// Marks first, removes after, so a sub-pass does not depend on list order.
void thin(Work& w) {
    // Rounds of both sub-passes repeat until one removes nothing; pixels only ever go from wall to
    // empty, so the loop ends.
    bool removed = true;
    while (removed) {
        removed = false;
        for (int s = 0; s < 2; ++s) {
            for (int32_t k = 0; k < w.pixelCount; ++k) {
                const int32_t p = w.pixels[k];
                if (w.canvas[p] && removable(w.canvas, p, s)) w.removal[p] = 1;
            }
            for (int32_t k = 0; k < w.pixelCount; ++k) {
                const int32_t p = w.pixels[k];
                if (!w.removal[p]) continue;
                w.canvas[p] = 0;
                // Cleared here so the next sub-pass starts with no marks.
                w.removal[p] = 0;
                removed = true;
            }
        }
    }
}

void put_point(float* points, int32_t index, int32_t pixel) {
    // Canvas column 1 is the board's first pixel column, so its centre lands at x 0.5 in board
    // units.
    points[2 * index] = static_cast<float>(pixel % kMazeCanvasWidth) - 0.5f;
    points[2 * index + 1] = static_cast<float>(pixel / kMazeCanvasWidth) - 0.5f;
}

int bit_count(uint8_t m) {
    return __builtin_popcount(m);
}

// Follows the skeleton from p in direction d until an end, a junction or the
// closing of a loop, then simplifies and delivers the walk.
int32_t walk(Work& w, int32_t p, int d, MazeTraceCallback callback, void* context) {
    int32_t count = 1;
    put_point(w.points, 0, p);
    int32_t current = p;
    for (;;) {
        const int32_t q = current + maze_trace::kOffsets[d];
        // The edge is marked at both ends, so a later walk reaching it from q sees it as taken.
        w.visited[current] |= static_cast<uint8_t>(1u << d);
        w.visited[q] |= static_cast<uint8_t>(1u << ((d + 4) & 7));
        // Checked before writing, so count never passes the limit the buffers were sized for.
        if (count >= kMazeMaxPolylinePoints) return kMazeTraceTooLong;
        put_point(w.points, count++, q);
        uint8_t m = maze_trace::neighbors(w.canvas, q);
        // One neighbour means an end and three or more a junction; either way the walk stops at q.
        if (bit_count(m) != 2) break;
        // neighbors treats a pair of pixels alike from both sides, so the way back is always
        // masked; nothing left means a loop has closed.
        m &= static_cast<uint8_t>(~w.visited[q]);
        if (m == 0) break;
        d = __builtin_ctz(m);
        current = q;
    }
    for (int32_t i = 0; i < count; ++i) w.keep[i] = 0;
    // Both ends always stay; a two-point walk keeps just these.
    w.keep[0] = w.keep[count - 1] = 1;
    maze_trace::simplify(w.points, 0, count - 1, w.keep, w.stack);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!w.keep[i]) continue;
        w.points[2 * kept] = w.points[2 * i];
        w.points[2 * kept + 1] = w.points[2 * i + 1];
        ++kept;
    }
    callback(context, w.points, kept);
    return kMazeTraceDone;
}

int32_t trace(Work& w, MazeTraceCallback callback, void* context) {
    // Pass 0 starts at ends and junctions and sends lone pixels as one-point lines; pass 1 walks
    // the unvisited edges left, which lie on closed loops of two-neighbour pixels.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t k = 0; k < w.pixelCount; ++k) {
            const int32_t p = w.pixels[k];
            if (!w.canvas[p]) continue;
            const uint8_t m = maze_trace::neighbors(w.canvas, p);
            if (pass == 0 && bit_count(m) == 2) continue;
            if (pass == 0 && m == 0) {
                put_point(w.points, 0, p);
                callback(context, w.points, 1);
                continue;
            }
            for (int d = 0; d < 8; ++d) {
                // A direction already walked, from either end, is skipped, so each skeleton edge
                // yields one polyline.
                if (!(m & (1u << d)) || (w.visited[p] & (1u << d))) continue;
                const int32_t result = walk(w, p, d, callback, context);
                if (result != kMazeTraceDone) return result;
            }
        }
    return kMazeTraceDone;
}

}  // namespace

void hd_maze_trace_set_memory(const MazeTraceMemory* memory) {
    g_memory = memory ? memory : &kStandardMemory;
}

int32_t hd_maze_trace(const uint8_t* board, const uint8_t* masks, MazeTraceCallback callback, void* context) {
    // Checked before allocating, so null pointers cost no memory.
    if (board == nullptr || masks == nullptr || callback == nullptr) return kMazeTraceBadInput;
    Work w;
    if (!w.obtain()) return kMazeTraceNoMemory;
    // Codes are checked only here, after the buffers exist; Work releases them on this return.
    if (!stamp(w, board, masks)) return kMazeTraceBadInput;
    thin(w);
    return trace(w, callback, context);
}

namespace maze_trace {

uint8_t neighbors(const uint8_t* canvas, int32_t pixel) {
    uint8_t m = 0;
    for (int d = 0; d < 8; ++d) {
        if (!canvas[pixel + kOffsets[d]]) continue;
        // A diagonal beside a set orthogonal is dropped: with walls to the N and NE only bit 0 is
        // set, since the NE pixel is reached through N.
        if ((d & 1) && (canvas[pixel + kOffsets[d - 1]] || canvas[pixel + kOffsets[(d + 1) & 7]])) continue;
        m |= static_cast<uint8_t>(1u << d);
    }
    return m;
}

void simplify(const float* points, int32_t first, int32_t last, uint8_t* keep, int32_t* stack) {
    // The single-precision value nearest 0.65.
    constexpr float kTolerance = 0.65f;
    // The stack holds index pairs pushed first then last, so they pop last first; it stands in for
    // recursion.
    int32_t depth = 0;
    stack[depth++] = first;
    stack[depth++] = last;
    while (depth > 0) {
        const int32_t b = stack[--depth];
        const int32_t a = stack[--depth];
        if (b <= a + 1) continue;
        const float x0 = points[2 * a], y0 = points[2 * a + 1];
        const float dx = points[2 * b] - x0, dy = points[2 * b + 1] - y0;
        // A closed loop ends where it began, so its chord has length 0 and distance to the start
        // point is used instead.
        const float length = std::hypot(dx, dy);
        float best = 0.0f;
        int32_t bestIndex = -1;
        for (int32_t i = a + 1; i < b; ++i) {
            const float ex = points[2 * i] - x0, ey = points[2 * i + 1] - y0;
            // One fused multiply-add for the cross product, as the tolerance
            // was chosen against; the build forbids any other contraction.
            const float distance =
                length == 0.0f ? std::hypot(ex, ey) : std::fabs(std::fma(dy, ex, -(dx * ey))) / length;
            // A negative bestIndex takes the first interior point even at distance 0; ties keep
            // the earlier index.
            if (bestIndex < 0 || distance > best) {
                best = distance;
                bestIndex = i;
            }
        }
        // The negated test also ends the span on NaN; a point exactly 0.65 away is dropped, one
        // 0.7 away is kept.
        if (!(best > kTolerance)) continue;
        keep[bestIndex] = 1;
        // Both halves are searched again, sharing bestIndex as an end.
        stack[depth++] = a;
        stack[depth++] = bestIndex;
        stack[depth++] = bestIndex;
        stack[depth++] = b;
    }
}

}  // namespace maze_trace
