// The game's one window and its event record: `ClassicWindowState`, the
// session's record of the 640 x 480 plain box that covers the screen and
// draws straight into the screen's 8-bit pixel buffer, of the loading
// progress bar, the update cycle, the one-slot input mailbox, the tick count,
// the cursor level and the menu bar height.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/quickdraw/pixels_block.h"
#include "toolbox/quickdraw/rect.h"

// A classic EventRecord exactly as the game sees it, 16 bytes big-endian:
// what (u16, +0), message (u32, +2; a key's character code is byte +5),
// when (u32, +6), where.v (s16, +10), where.h (s16, +12), modifiers (u16, +14).
using ClassicEventRecord = uint8_t[16];

inline constexpr uint32_t kEventRecordSize = 16;
inline constexpr uint32_t kEventWhatOffset = 0;
inline constexpr uint32_t kEventCharOffset = 5;
inline constexpr uint32_t kEventWhenOffset = 6;
inline constexpr uint32_t kEventWhereVOffset = 10;
inline constexpr uint32_t kEventWhereHOffset = 12;
inline constexpr uint32_t kEventModifiersOffset = 14;

// Event kinds the mailbox accepts.
inline constexpr uint32_t kNullEvent = 0;
inline constexpr uint32_t kMouseDown = 1;
inline constexpr uint32_t kKeyDown = 3;
inline constexpr uint32_t kAutoKey = 5;
inline constexpr uint32_t kButtonUpModifier = 0x0080;

// The window covers the whole screen.
inline constexpr int32_t kWindowWidth = 640;
inline constexpr int32_t kWindowHeight = 480;
inline constexpr uint32_t kMenuBarHeight = 20;

struct ClassicWindowState {
    uint32_t windowPort;            // the window's CGrafPort; 0 until NewCWindow
    uint32_t windowPixMap;          // its PixMap handle
    PixelBlock windowPixels;        // the screen buffer, moved here by NewCWindow
    PixelBlock screenPixels;        // the screen buffer made by the preparation, until NewCWindow takes it
    uint32_t clutHandle;            // 'clut' 128 loaded for the window
    uint32_t visRgn;                // the window's visible region
    uint32_t clipRgn;               // its clip region
    uint32_t grayRgn;               // the desktop below the menu bar
    uint32_t ticks;                 // the virtual tick count
    uint32_t menuBarHeight;         // 20 after NewCWindow
    int32_t cursorLevel;            // 0 (visible) down to -128
    uint32_t windowCreated;         // 1 once NewCWindow succeeded
    uint32_t paintedCount;          // fills drawn
    uint32_t pictureCount;          // pictures drawn
    uint32_t liveStage;             // 1 once the loading preview is set up
    const uint8_t* picturePreview;  // RGBA of PICT 1000, owned by the host
    uint64_t picturePreviewLength;
    const uint8_t* loadingPreview;  // RGBA of PICT 1
    uint64_t loadingPreviewLength;
    const uint8_t* titlePreview;  // RGBA of PICT 0
    uint64_t titlePreviewLength;
    uint32_t progressControl;  // handle of the loading progress control; 0 when none
    int32_t progressRect[4];   // its rectangle: top, left, bottom, right
    int16_t progressValue;     // 0..progressMaximum
    int16_t progressMaximum;   // 489
    uint32_t loadingUpdates;   // SetControlValue calls served
    int32_t invalidRect[4];    // union of the rectangles invalidated since BeginUpdate
    uint32_t invalidPending;   // 1 while an update is pending
    uint32_t inUpdate;         // 1 between BeginUpdate and EndUpdate
    uint32_t beginUpdates;
    uint32_t completedUpdates;
    ClassicEventRecord queuedEvent;  // the one record of the input mailbox
    uint32_t eventPending;           // 1 while queuedEvent holds a record
    uint32_t eventsDelivered;        // records handed over by WaitNextEvent and GetNextEvent
    uint32_t inputEventsDelivered;   // non-null ones among them
    uint32_t directionMask;          // bit n: arrow character 28 + n delivered as a key
    uint32_t noteFlag;               // set by stub 0x100295C0; nothing reads it
    uint32_t liveInput;              // 1 once live input is on
    int16_t mouseH;                  // where.h of the last record queued
    int16_t mouseV;                  // where.v of the last record queued
};
