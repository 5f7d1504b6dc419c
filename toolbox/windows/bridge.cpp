// The window bridge: one table of the stubs it serves with each stub's gate
// and handler, checked before the handler runs, and the import-call
// completion after it.
#include <array>

#include "guest/core/import_call.h"
#include "toolbox/menus/cursor_menu_bar.h"
#include "toolbox/events/calls.h"
#include "toolbox/windows/handlers.h"

namespace {

// Each served stub carries one of these gates, and gate_open tests it against the window state
// before the handler runs. A closed gate makes the bridge return 2 without calling the handler, so
// the handler can assume its stage has been reached.
enum class Gate : uint8_t {
    kAlways,         // NewCWindow
    kWindow,         // once the window exists
    kWindowAndLive,  // once the window exists and the live stage is on
};

// One row per served stub. find_row matches the stub value against the called address exactly, and
// the handler gets a WindowCall built from the bridge's arguments.
struct StubRow {
    uint32_t stub;
    Gate gate;
    WindowHandler handler;
};

// Adapters for calls whose routines take only the window state.
template <int (*Routine)(ClassicWindowState*, GuestState*)>
int window_only(WindowCall& call) {
    // Each instantiation is a separate plain function, so its address fits WindowHandler. Only the
    // window and guest state are passed on; zone, resources, gworld and palette are dropped.
    return Routine(call.window, call.state);
}

// The stub is fixed as a template argument, so all five control rows share loading_control, which
// dispatches on that value.
template <uint32_t Stub>
int control(WindowCall& call) {
    return loading_control(call.window, call.zone, call.state, Stub);
}

using namespace window_stubs;

// The row order follows the gates and does not affect lookup, because stubs are unique.
// std::to_array deduces the size from the rows listed here.
constexpr auto kStubTable = std::to_array<StubRow>({
    {kNewCWindow, Gate::kAlways, window_new_cwindow},
    // Window created.
    {kLMGetMBarHeight, Gate::kWindow, window_only<classic_get_menu_bar_height>},
    {kLMSetMBarHeight, Gate::kWindow, window_only<classic_set_menu_bar_height>},
    {kGetPort, Gate::kWindow, window_get_port},
    {kSetPort, Gate::kWindow, window_set_port},
    {kNewRgn, Gate::kWindow, window_new_rgn},
    {kCopyRgn, Gate::kWindow, window_copy_rgn},
    {kRectRgn, Gate::kWindow, window_rect_rgn},
    {kSetRectRgn, Gate::kWindow, window_set_rect_rgn},
    {kDisposeRgn, Gate::kWindow, window_dispose_rgn},
    {kUnionRgn, Gate::kWindow, window_union_rgn},
    {kSetClip, Gate::kWindow, window_set_clip},
    {kGetGrayRgn, Gate::kWindow, window_get_gray_rgn},
    {kPaintRect, Gate::kWindow, drawing_paint_rect},
    {kHideCursor, Gate::kWindow, window_only<classic_hide_cursor>},
    {kShowCursor, Gate::kWindow, window_only<classic_show_cursor>},
    {kDrawPicture, Gate::kWindow, drawing_draw_picture},
    {kTextFont, Gate::kWindow, window_text_font},
    {kTextSize, Gate::kWindow, window_text_size},
    // Window created and live stage.
    {kDelay, Gate::kWindowAndLive, window_only<classic_delay>},
    {kTickCount, Gate::kWindowAndLive, window_only<classic_tick_count>},
    {kGetDblTime, Gate::kWindowAndLive, window_only<classic_get_dbl_time>},
    {kWaitNextEvent, Gate::kWindowAndLive, window_only<classic_wait_next_event>},
    {kFlushEvents, Gate::kWindowAndLive, window_only<classic_flush_events>},
    {kEventAvail, Gate::kWindowAndLive, window_only<classic_event_avail>},
    {kGetNextEvent, Gate::kWindowAndLive, window_only<classic_get_next_event>},
    {kGetMouse, Gate::kWindowAndLive, window_only<classic_get_mouse>},
    {kNewControl, Gate::kWindowAndLive, control<kNewControl>},
    {kGetControlValue, Gate::kWindowAndLive, control<kGetControlValue>},
    {kGetControlMaximum, Gate::kWindowAndLive, control<kGetControlMaximum>},
    {kSetControlValue, Gate::kWindowAndLive, control<kSetControlValue>},
    {kDisposeControl, Gate::kWindowAndLive, control<kDisposeControl>},
    {kInvalRect, Gate::kWindowAndLive, window_inval_rect},
    {kBeginUpdate, Gate::kWindowAndLive, window_begin_update},
    {kEndUpdate, Gate::kWindowAndLive, window_end_update},
    {kFindWindow, Gate::kWindowAndLive, window_find_window},
    {kAcceptsZero, Gate::kWindowAndLive, window_accepts_zero},
    {kNoteDrawn, Gate::kWindowAndLive, window_note_drawn},
    {kPaintRgn, Gate::kWindowAndLive, drawing_paint_rgn},
    {kPtInRect, Gate::kWindowAndLive, window_pt_in_rect},
    {kSectRgn, Gate::kWindowAndLive, window_sect_rgn},
    {kSectRect, Gate::kWindowAndLive, window_sect_rect},
});

// Pins the row count, so adding or removing a row fails to compile until this number changes as
// well.
static_assert(kStubTable.size() == 42);

// Compile-time pairwise scan, 42 × 41 / 2 = 861 comparisons. It is needed because find_row returns
// the first match, so a second row with the same stub would never be reached.
constexpr bool stubs_unique() {
    for (size_t i = 0; i < kStubTable.size(); ++i) {
        for (size_t j = i + 1; j < kStubTable.size(); ++j) {
            if (kStubTable[i].stub == kStubTable[j].stub) return false;
        }
    }
    return true;
}
static_assert(stubs_unique(), "a stub is listed twice");

// Linear scan over the 42 rows; nullptr for any address the bridge does not serve.
const StubRow* find_row(uint32_t stub) {
    for (const StubRow& row : kStubTable) {
        if (row.stub == stub) return &row;
    }
    return nullptr;
}

// windowCreated and liveStage are tested only for being nonzero; kWindowAndLive needs both.
bool gate_open(Gate gate, const ClassicWindowState& window) {
    switch (gate) {
        case Gate::kAlways:
            return true;
        case Gate::kWindow:
            return window.windowCreated != 0;
        case Gate::kWindowAndLive:
            return window.windowCreated != 0 && window.liveStage != 0;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

}  // namespace

int window_exploration_bridge(ClassicWindowState* window, ClassicHeap* zone, ClassicResources* resources,
                              GWorldState* gworld, const DisplayPalette* palette, GuestState* state,
                              uint32_t* pc) {
    // A null guest byte buffer is refused here, so no handler has to check it.
    if (window == nullptr || zone == nullptr || resources == nullptr || gworld == nullptr ||
        palette == nullptr || state == nullptr || state->bytes == nullptr || pc == nullptr) {
        return 2;
    }
    // *pc holds the address of the stub being called.
    const StubRow* row = find_row(*pc);
    if (row == nullptr || !gate_open(row->gate, *window)) return 2;
    WindowCall call{window, zone, resources, gworld, palette, state};
    // A nonzero status is returned as it stands, and neither completion step runs, so *pc still
    // points at the stub. Any register the handler already wrote keeps its new value.
    const int status = row->handler(call);
    if (status != 0) return status;
    // The caller's TOC must be stored before the return. A failed store becomes 1, and *pc is left
    // unchanged.
    if (ppc_store_caller_toc(state) != 0) return 1;
    ppc_return_to_caller(state, pc);
    return 0;
}
