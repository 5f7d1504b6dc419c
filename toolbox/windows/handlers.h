// The window bridge's handlers, one per served stub, each in the file of its
// call group. A handler reads its arguments from the register file and does
// the call's work; the bridge checks the gate before and completes the
// import call after.
#pragma once

#include <cstdint>

#include "toolbox/windows/bridge.h"

// Everything the bridge was given for one call.
struct WindowCall {
    ClassicWindowState* window;
    ClassicHeap* zone;
    ClassicResources* resources;
    GWorldState* gworld;
    const DisplayPalette* palette;
    GuestState* state;
};

using WindowHandler = int (*)(WindowCall& call);

// window_create.cpp
int window_new_cwindow(WindowCall& call);

// window_ports.cpp: ports, text, updates, FindWindow and the two note stubs.
int window_get_port(WindowCall& call);
int window_set_port(WindowCall& call);
int window_set_clip(WindowCall& call);
int window_get_gray_rgn(WindowCall& call);
int window_text_font(WindowCall& call);
int window_text_size(WindowCall& call);
int window_inval_rect(WindowCall& call);
int window_begin_update(WindowCall& call);
int window_end_update(WindowCall& call);
int window_find_window(WindowCall& call);
int window_accepts_zero(WindowCall& call);
int window_note_drawn(WindowCall& call);

// drawing_fills.cpp
int drawing_paint_rect(WindowCall& call);
int drawing_paint_rgn(WindowCall& call);

// drawing_picture.cpp
int drawing_draw_picture(WindowCall& call);

// window_regions.cpp: the region and rectangle stubs.
int window_new_rgn(WindowCall& call);
int window_copy_rgn(WindowCall& call);
int window_rect_rgn(WindowCall& call);
int window_set_rect_rgn(WindowCall& call);
int window_dispose_rgn(WindowCall& call);
int window_union_rgn(WindowCall& call);
int window_sect_rgn(WindowCall& call);
int window_pt_in_rect(WindowCall& call);
int window_sect_rect(WindowCall& call);

// True when the window's port is the current one.
inline bool window_port_current(const WindowCall& call) {
    return call.window->windowPort != 0 && call.gworld->currentPort == call.window->windowPort;
}
