// The region and rectangle stubs the window bridge serves: thin shims from
// the register file to the rectangular region routines.
#include "toolbox/quickdraw/rect.h"
#include "toolbox/quickdraw/region_rect.h"
#include "toolbox/windows/handlers.h"

int window_new_rgn(WindowCall& call) {
    // The new handle comes back in r3, as make_region in create.cpp relies on.
    return classic_region_new(call.zone, call.state);
}

int window_copy_rgn(WindowCall& call) {
    // The source is in r3 and the destination in r4.
    return classic_region_copy(call.zone, call.state, call.state->r[3], call.state->r[4]);
}

int window_rect_rgn(WindowCall& call) {
    QdRect rect{};
    // An unreadable rectangle is a memory fault (1) before the region is touched.
    if (classic_qd_read_rect(call.state, call.state->r[4], &rect) != 0) return 1;
    return classic_region_set(call.zone, call.state, call.state->r[3], rect);
}

int window_set_rect_rgn(WindowCall& call) {
    const uint32_t* r = call.state->r;
    // r3 is the region; r4..r7 are left, top, right and bottom.
    return classic_region_set_rect_rgn(call.zone, call.state, r[3], r[4], r[5], r[6], r[7]);
}

// The window's own regions live as long as the window.
int window_dispose_rgn(WindowCall& call) {
    const uint32_t region = call.state->r[3];
    const ClassicWindowState* window = call.window;
    // Refusing these three (status 2) keeps the handles stored in the window state valid for as
    // long as the window exists.
    if (region == window->visRgn || region == window->clipRgn || region == window->grayRgn) return 2;
    return classic_region_dispose(call.zone, call.state, region);
}

int window_union_rgn(WindowCall& call) {
    const uint32_t* r = call.state->r;
    // r3 and r4 are the sources and r5 the destination; window_sect_rgn uses the same order.
    return classic_region_union(call.zone, call.state, r[3], r[4], r[5]);
}

int window_sect_rgn(WindowCall& call) {
    const uint32_t* r = call.state->r;
    return classic_region_intersect(call.zone, call.state, r[3], r[4], r[5]);
}

int window_pt_in_rect(WindowCall& call) {
    // The point is passed by value in r3, and r4 holds the rectangle's address.
    return classic_qd_pt_in_rect(call.state, call.state->r[3], call.state->r[4]);
}

int window_sect_rect(WindowCall& call) {
    const uint32_t* r = call.state->r;
    return classic_qd_sect_rect(call.state, r[3], r[4], r[5]);
}
