// Guest rectangles and the small QuickDraw calls that work on them.
#include "toolbox/quickdraw/rect.h"

#include <algorithm>

#include "guest/core/guest_memory.h"

namespace {

// Four big-endian 16-bit fields.
constexpr uint32_t kRectSize = 8;

// The four fields in guest order.
constexpr int32_t QdRect::*kFields[4] = {&QdRect::top, &QdRect::left, &QdRect::bottom, &QdRect::right};

// Both writers test alignment and the whole 8-byte range before the first store, so a refused
// write leaves memory untouched.
bool writable_rect(const GuestState* state, uint32_t address) {
    return (address & 1u) == 0 && guest_range(state, address, kRectSize) != nullptr;
}

}  // namespace

int classic_qd_read_rect(const GuestState* state, uint32_t address, QdRect* out) {
    // This first test stops address + 7 from wrapping past 2^32; an address such as 0xFFFFFFFC
    // would otherwise span the top of the address space.
    if (out == nullptr || address > 0xFFFFFFFFu - (kRectSize - 1)) return 1;
    if (guest_range(state, address, kRectSize) == nullptr) return 1;
    QdRect rect{};
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t value = 0;
        // The signed load hands back the 16-bit word in a uint32_t, which the cast turns into the
        // signed field.
        if (ppc_load16_signed(state, address + 2 * i, &value) != 0) return 1;
        rect.*kFields[i] = static_cast<int32_t>(value);
    }
    *out = rect;
    return 0;
}

int classic_qd_write_rect(GuestState* state, uint32_t address, const QdRect& rect) {
    if (state == nullptr || !writable_rect(state, address)) return 1;
    for (uint32_t i = 0; i < 4; ++i) {
        // Cannot fault: the whole rectangle was checked above.
        ppc_store16(state, address + 2 * i, static_cast<uint32_t>(rect.*kFields[i]));
    }
    return 0;
}

bool classic_qd_rect_empty(const QdRect& rect) {
    return rect.top >= rect.bottom || rect.left >= rect.right;
}

int classic_qd_set_rect(GuestState* state, uint32_t rect, uint32_t left, uint32_t top, uint32_t right,
                        uint32_t bottom) {
    // The arguments arrive in SetRect order (left, top, right, bottom) but QdRect is top, left,
    // bottom, right; int16_t keeps the low 16 bits as signed, so 0x0001FFFF becomes -1.
    const QdRect value{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                       static_cast<int16_t>(right)};
    return classic_qd_write_rect(state, rect, value);
}

int classic_qd_offset_rect(GuestState* state, uint32_t rect, int32_t dh, int32_t dv) {
    if (state == nullptr || !writable_rect(state, rect)) return 1;
    QdRect value{};
    // The read happens after the writable check, so a rectangle that can be read but not written
    // is refused before any arithmetic.
    if (classic_qd_read_rect(state, rect, &value) != 0) return 1;
    // Sums wrap to 16 bits on the write, as the 68K word additions did.
    value.top = static_cast<int32_t>(static_cast<uint32_t>(value.top) + static_cast<uint32_t>(dv));
    value.bottom = static_cast<int32_t>(static_cast<uint32_t>(value.bottom) + static_cast<uint32_t>(dv));
    value.left = static_cast<int32_t>(static_cast<uint32_t>(value.left) + static_cast<uint32_t>(dh));
    value.right = static_cast<int32_t>(static_cast<uint32_t>(value.right) + static_cast<uint32_t>(dh));
    return classic_qd_write_rect(state, rect, value);
}

int classic_qd_pt_in_rect(GuestState* state, uint32_t point, uint32_t rect) {
    QdRect r{};
    if (classic_qd_read_rect(state, rect, &r) != 0) return 1;
    // Each half is sign-extended, so the point 0xFFFF0005 is v -1 and h 5.
    const int32_t v = static_cast<int16_t>(point >> 16);
    const int32_t h = static_cast<int16_t>(point & 0xFFFFu);
    // Right and bottom are exclusive: a point on either of those edges answers 0.
    state->r[3] = (r.left <= h && h < r.right && r.top <= v && v < r.bottom) ? 1u : 0u;
    return 0;
}

int classic_qd_sect_rect(GuestState* state, uint32_t a, uint32_t b, uint32_t result) {
    QdRect first{};
    QdRect second{};
    if (classic_qd_read_rect(state, a, &first) != 0 || classic_qd_read_rect(state, b, &second) != 0) return 1;
    // The intersection takes the larger top and left and the smaller bottom and right: (0,0,10,10)
    // and (5,5,20,20) give (5,5,10,10).
    QdRect section{std::max(first.top, second.top), std::max(first.left, second.left),
                   std::min(first.bottom, second.bottom), std::min(first.right, second.right)};
    const bool empty = classic_qd_rect_empty(section);
    // Disjoint inputs such as (0,0,10,10) and (20,20,30,30) give top 20 >= bottom 10, which is
    // stored as zeros.
    if (empty) section = QdRect{0, 0, 0, 0};
    // Both sources are read before this write, so result may be the same address as a or b; r3
    // changes only once the write has succeeded.
    if (classic_qd_write_rect(state, result, section) != 0) return 1;
    state->r[3] = empty ? 0u : 1u;
    return 0;
}
