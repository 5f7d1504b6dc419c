// Region handles holding one rectangle, and the region calls on them.
#include "toolbox/quickdraw/region_rect.h"

#include <algorithm>

#include "guest/core/guest_memory.h"

namespace {

// Every empty box is stored as this one, so empty regions always hold identical bytes.
constexpr QdRect kEmpty{0, 0, 0, 0};

// The region's block, when the handle is one of exactly 10 bytes.
int locate(const ClassicHeap* zone, const GuestState* state, uint32_t handle, uint32_t* block) {
    uint32_t size = 0;
    if (zone == nullptr || state == nullptr) return 2;
    // The handle must resolve to a block of exactly 10 bytes; a handle of any other size is
    // rejected with 2 before any word is touched.
    if (classic_heap_resolve(zone, state, handle, block, &size) != 0 || size != kRegionSize) return 2;
    return 0;
}

bool empty(const QdRect& r) {
    return classic_qd_rect_empty(r);
}

// Boxes are stored as 16-bit words, so a value outside this range could not be stored faithfully.
bool fits_s16(int32_t v) {
    return v >= -32768 && v <= 32767;
}

bool valid(const QdRect& r) {
    return fits_s16(r.top) && fits_s16(r.left) && fits_s16(r.bottom) && fits_s16(r.right);
}

// Areas are 64-bit, because a box spanning -32768..32767 on both axes is 65,535 x 65,535, which is
// past int32.
int64_t area(const QdRect& r) {
    if (empty(r)) return 0;
    return (int64_t{r.bottom} - r.top) * (int64_t{r.right} - r.left);
}

// The result may be empty (top >= bottom); area() then gives 0 through the emptiness check.
QdRect intersection(const QdRect& a, const QdRect& b) {
    return QdRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                  std::min(a.right, b.right)};
}

QdRect bounding(const QdRect& a, const QdRect& b) {
    return QdRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                  std::max(a.right, b.right)};
}

// Both sources' boxes; any failure is a refusal.
bool read_both(const ClassicHeap* zone, const GuestState* state, uint32_t a, uint32_t b, QdRect* first,
               QdRect* second) {
    return classic_region_read(zone, state, a, first) == 0 &&
           classic_region_read(zone, state, b, second) == 0;
}

}  // namespace

int classic_region_new(ClassicHeap* zone, GuestState* state) {
    if (zone == nullptr || state == nullptr) return 2;
    // classic_new_handle reports the handle in r3 and trouble in zone->memError, so both are
    // checked even when it returns 0.
    if (classic_new_handle(zone, state, kRegionSize, 1) != 0) return 2;
    const uint32_t handle = state->r[3];
    if (handle == 0 || zone->memError != 0) return 2;
    uint32_t block = 0;
    // locate confirms that the new block really has 10 bytes before rgnSize is stored in its first
    // word.
    if (locate(zone, state, handle, &block) != 0 || ppc_store16(state, block, kRegionSize) != 0) {
        // Not a usable region: give the handle back rather than leak it.
        const int16_t memError = zone->memError;
        classic_dispose_handle(zone, state, handle);
        zone->memError = memError;
        return 2;
    }
    // The clear allocation left the box (0, 0, 0, 0): a new region is empty.
    return 0;
}

int classic_region_read(const ClassicHeap* zone, const GuestState* state, uint32_t handle, QdRect* out) {
    uint32_t block = 0;
    if (out == nullptr || locate(zone, state, handle, &block) != 0) return 2;
    uint32_t words[5] = {};
    for (uint32_t i = 0; i < 5; ++i) {
        // The five words are rgnSize followed by top, left, bottom and right.
        if (ppc_load16_signed(state, block + 2 * i, &words[i]) != 0) return 1;
    }
    if (words[0] != kRegionSize) return 2;
    *out = QdRect{static_cast<int32_t>(words[1]), static_cast<int32_t>(words[2]),
                  static_cast<int32_t>(words[3]), static_cast<int32_t>(words[4])};
    return 0;
}

int classic_region_set(const ClassicHeap* zone, GuestState* state, uint32_t handle, const QdRect& rect) {
    // The range check comes before the handle lookup, so a box outside s16 answers 2 without guest
    // memory being touched.
    if (!valid(rect)) return 2;
    uint32_t block = 0;
    if (locate(zone, state, handle, &block) != 0) return 2;
    // An empty box such as (5,5,5,9) becomes (0,0,0,0).
    const QdRect box = empty(rect) ? kEmpty : rect;
    const int32_t words[5] = {kRegionSize, box.top, box.left, box.bottom, box.right};
    for (uint32_t i = 0; i < 5; ++i) {
        // Words are stored in order, so a fault at word 3 leaves words 0..2 already written.
        if (ppc_store16(state, block + 2 * i, static_cast<uint32_t>(words[i])) != 0) return 1;
    }
    return 0;
}

int classic_region_copy(const ClassicHeap* zone, GuestState* state, uint32_t source, uint32_t destination) {
    QdRect box{};
    const int status = classic_region_read(zone, state, source, &box);
    // A status of 1 or 2 from the read is passed on unchanged, and the destination is not touched.
    if (status != 0) return status;
    return classic_region_set(zone, state, destination, box);
}

int classic_region_intersect(const ClassicHeap* zone, GuestState* state, uint32_t a, uint32_t b,
                             uint32_t destination) {
    QdRect first{};
    QdRect second{};
    // Both boxes are read before anything is written, so the destination may be a or b.
    if (!read_both(zone, state, a, b, &first, &second)) return 2;
    return classic_region_set(zone, state, destination, intersection(first, second));
}

int classic_region_union(const ClassicHeap* zone, GuestState* state, uint32_t a, uint32_t b,
                         uint32_t destination) {
    QdRect first{};
    QdRect second{};
    if (!read_both(zone, state, a, b, &first, &second)) return 2;
    QdRect result{};
    // An empty region adds nothing, so the result is the other box, which may itself be empty.
    if (empty(first)) {
        result = second;
    } else if (empty(second)) {
        result = first;
    } else {
        // The union is a rectangle exactly when it covers its bounding box.
        result = bounding(first, second);
        // (0,0,10,10) with (0,10,10,20) gives 100 + 100 - 0 = 200, the area of the bounding box
        // (0,0,10,20), so it is accepted; (0,0,10,10) with (5,5,15,15) gives 175 against 225, so
        // it is refused before any write.
        if (area(first) + area(second) - area(intersection(first, second)) != area(result)) return 2;
    }
    return classic_region_set(zone, state, destination, result);
}

int classic_region_dispose(ClassicHeap* zone, GuestState* state, uint32_t handle) {
    QdRect box{};
    // The read confirms a 10-byte block with rgnSize 10, so a handle that is not a region is never
    // freed here.
    if (classic_region_read(zone, state, handle, &box) != 0) return 2;
    if (classic_dispose_handle(zone, state, handle) != 0 || zone->memError != 0) return 2;
    return 0;
}

int classic_region_rect_rgn(const ClassicHeap* zone, GuestState* state, uint32_t region, uint32_t rect) {
    QdRect box{};
    // A fault in the Rect answers 1; a failed set answers with its own status.
    if (classic_qd_read_rect(state, rect, &box) != 0) return 1;
    return classic_region_set(zone, state, region, box);
}

int classic_region_set_rect_rgn(const ClassicHeap* zone, GuestState* state, uint32_t region, uint32_t left,
                                uint32_t top, uint32_t right, uint32_t bottom) {
    // The arguments come in SetRect order and are reordered into top, left, bottom, right; the
    // int16_t casts always fit s16, so the valid() check in classic_region_set cannot fail for
    // this call.
    const QdRect box{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                     static_cast<int16_t>(right)};
    return classic_region_set(zone, state, region, box);
}
