// The game's window: its preparation over the main screen device, and the
// bridge that serves the window, port, drawing, picture, text, update,
// control, event, tick, cursor, menu-bar, region and rectangle import calls
// from the session's `ClassicWindowState`.
//
// Status: 0 served, 1 guest memory fault, 2 outside what the game does,
// 3 allocation failed.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "guest/game/import_stubs.h"
#include "toolbox/quickdraw/gworld_state.h"
#include "toolbox/memory/heap.h"
#include "toolbox/quickdraw/pixels_palette.h"
#include "toolbox/resources/resources.h"
#include "toolbox/windows/window_state.h"

// Import stubs the bridge serves.
namespace window_stubs {
inline constexpr uint32_t kNewCWindow = 0x1002A118u;
// Once the window exists.
inline constexpr uint32_t kLMGetMBarHeight = 0x10028888u;
inline constexpr uint32_t kLMSetMBarHeight = 0x10029758u;
inline constexpr uint32_t kGetPort = 0x10028690u;
inline constexpr uint32_t kSetPort = 0x100286F0u;
inline constexpr uint32_t kNewRgn = 0x100296C8u;
inline constexpr uint32_t kCopyRgn = 0x100296E0u;
inline constexpr uint32_t kRectRgn = 0x100297B8u;
inline constexpr uint32_t kSetRectRgn = 0x100297E8u;
inline constexpr uint32_t kDisposeRgn = 0x10029728u;
inline constexpr uint32_t kUnionRgn = 0x10029800u;
inline constexpr uint32_t kSetClip = 0x100297D0u;
inline constexpr uint32_t kGetGrayRgn = 0x10029740u;
inline constexpr uint32_t kPaintRect = 0x10029C68u;
inline constexpr uint32_t kHideCursor = 0x100295D8u;
inline constexpr uint32_t kShowCursor = 0x10029608u;
inline constexpr uint32_t kDrawPicture = 0x10029998u;
inline constexpr uint32_t kTextFont = 0x10028810u;
inline constexpr uint32_t kTextSize = 0x10028828u;
// Once the window exists and the live stage is on.
inline constexpr uint32_t kDelay = 0x10028E40u;
inline constexpr uint32_t kTickCount = 0x10029C80u;
inline constexpr uint32_t kGetDblTime = 0x100297A0u;
inline constexpr uint32_t kWaitNextEvent = game_stubs::WaitNextEvent;
inline constexpr uint32_t kFlushEvents = 0x10028738u;
inline constexpr uint32_t kEventAvail = game_stubs::EventAvail;
inline constexpr uint32_t kGetNextEvent = game_stubs::GetNextEvent;
inline constexpr uint32_t kGetMouse = 0x10029CC8u;
inline constexpr uint32_t kNewControl = 0x100288D0u;
inline constexpr uint32_t kGetControlValue = 0x10029140u;
inline constexpr uint32_t kGetControlMaximum = 0x10029170u;
inline constexpr uint32_t kSetControlValue = 0x10028A80u;
inline constexpr uint32_t kDisposeControl = 0x10028E58u;
inline constexpr uint32_t kInvalRect = 0x100291B8u;
inline constexpr uint32_t kBeginUpdate = 0x10028930u;
inline constexpr uint32_t kEndUpdate = 0x10028A20u;
inline constexpr uint32_t kFindWindow = 0x10028B58u;
inline constexpr uint32_t kAcceptsZero = 0x100290C8u;  // called with 0; nothing to do
inline constexpr uint32_t kNoteDrawn = 0x100295C0u;    // called right after InvalRect; sets noteFlag
inline constexpr uint32_t kPaintRgn = 0x10029710u;
inline constexpr uint32_t kPtInRect = 0x10028B10u;
inline constexpr uint32_t kSectRgn = 0x100296F8u;
inline constexpr uint32_t kSectRect = 0x10029CE0u;
}  // namespace window_stubs

// The main device's handle master pointer, read by the preparation.
inline constexpr uint32_t kMainDeviceMaster = 0x1004B000u;
inline constexpr uint32_t kWindowTextFont = 3;  // Geneva
inline constexpr uint32_t kWindowTextSize = 9;
inline constexpr int16_t kProgressMaximum = 489;
inline constexpr uint32_t kProgressProcID = 17728;

// Attaches a 640 x 480 buffer filled with index 255, made in `zone`, to the
// main screen device's PixMap. 2 for a missing argument, a screen already
// prepared, a device whose PixMap is not 8 bits deep or already has pixels,
// or a buffer that cannot be made; 1 when the PixMap cannot be written.
int window_exploration_prepare(ClassicWindowState* window, ClassicHeap* zone, GuestState* state);

// Serves the import call at *pc and completes it (r2 stored at r1 + 20, the
// caller resumed at lr & ~3). 2 for a missing argument, a stub it does not
// serve or one whose gate is closed; otherwise the call's own status, with
// nothing of the completion done unless it is 0.
int window_exploration_bridge(ClassicWindowState* window, ClassicHeap* zone, ClassicResources* resources,
                              GWorldState* gworld, const DisplayPalette* palette, GuestState* state,
                              uint32_t* pc);

// The loading progress control's stubs (NewControl, SetControlValue,
// GetControlValue, GetControlMaximum, DisposeControl).
int loading_control(ClassicWindowState* window, ClassicHeap* zone, GuestState* state, uint32_t stub);

// Draws the progress bar into the window's pixels: a frame of index 0 around
// index 255, filled with 0 from the left in proportion to the value.
int draw_progress(ClassicWindowState* window, ClassicHeap* zone, GuestState* state);
