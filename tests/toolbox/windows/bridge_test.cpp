// The window bridge: gates, completion, ports, text, updates, FindWindow, the
// note stubs, and the region and rectangle stubs.
#include <gtest/gtest.h>

#include <functional>

#include "tests/toolbox/windows/window_test_support.h"
#include "toolbox/quickdraw/region_rect.h"

namespace {

using namespace window_test;
using namespace window_stubs;

// The stubs of each gate, as the bridge serves them.
constexpr uint32_t kWindowGated[] = {
    kLMGetMBarHeight, kLMSetMBarHeight, kGetPort,    kSetPort,     kNewRgn,   kCopyRgn,
    kRectRgn,         kSetRectRgn,      kDisposeRgn, kUnionRgn,    kSetClip,  kGetGrayRgn,
    kPaintRect,       kHideCursor,      kShowCursor, kDrawPicture, kTextFont, kTextSize};
// Live-gated stubs need the live stage on top of an open window; window-gated stubs need only the
// window.
constexpr uint32_t kLiveGated[] = {
    kDelay,          kTickCount, kGetDblTime,  kWaitNextEvent,   kFlushEvents,       kEventAvail,
    kGetNextEvent,   kGetMouse,  kNewControl,  kGetControlValue, kGetControlMaximum, kSetControlValue,
    kDisposeControl, kInvalRect, kBeginUpdate, kEndUpdate,       kFindWindow,        kAcceptsZero,
    kNoteDrawn,      kPaintRgn,  kPtInRect,    kSectRgn,         kSectRect};

// After prepare but before any window, every gated stub answers 2, even with the live stage set.
// No TOC is stored in the caller's stack slot, and HideCursor's level is untouched.
TEST(WindowBridgeGates, BeforeTheWindowOnlyNewCWindowIsServed) {
    WindowGuest guest;
    ASSERT_EQ(0, guest.prepare());
    guest.window.liveStage = 1;
    for (uint32_t stub : kWindowGated) EXPECT_EQ(2, guest.bridge(stub)) << hex(stub);
    for (uint32_t stub : kLiveGated) EXPECT_EQ(2, guest.bridge(stub)) << hex(stub);
    EXPECT_EQ(0u, guest.memory.read32(kCallerStack + 20));
    EXPECT_EQ(0, guest.window.cursorLevel);
}

// With the window open but the live stage off, each live stub answers 2 and leaves pc on the stub
// itself instead of returning to the caller.
TEST(WindowBridgeGates, LiveStubsWaitForTheLiveStage) {
    WindowGuest guest;
    ASSERT_TRUE(guest.open_window());
    guest.memory.write32(kCallerStack + 20, 0);
    for (uint32_t stub : kLiveGated) {
        uint32_t pc = 0;
        EXPECT_EQ(2, guest.bridge(stub, &pc)) << hex(stub);
        EXPECT_EQ(stub, pc);
    }
    EXPECT_EQ(0u, guest.memory.read32(kCallerStack + 20));
    // A window-gated stub is served before the live stage.
    uint32_t pc = 0;
    ASSERT_EQ(0, guest.bridge(kHideCursor, &pc));
    EXPECT_EQ(-1, guest.window.cursorLevel);
    // A served stub returns to the return address with its low two bits cleared and stores the TOC
    // at offset 20 of the caller's stack.
    EXPECT_EQ(kReturnAddress & ~3u, pc);
    EXPECT_EQ(kToc, guest.memory.read32(kCallerStack + 20));
}

// Addresses that are not a stub's entry answer 2, including one inside NewCWindow's stub. So does
// a call with a null palette or a null pc pointer.
TEST(WindowBridgeGates, UnknownStubsAndMissingArgumentsAreRefused) {
    WindowGuest guest;
    ASSERT_TRUE(guest.open_window());
    guest.window.liveStage = 1;
    for (uint32_t stub : {0x10028330u, kNewCWindow + 24, 0x10029C6Au})
        EXPECT_EQ(2, guest.bridge(stub)) << hex(stub);
    uint32_t pc = kTickCount;
    EXPECT_EQ(2, window_exploration_bridge(&guest.window, guest.zone.get(), guest.resources.get(),
                                           &guest.gworld, nullptr, &guest.state(), &pc));
    EXPECT_EQ(2, window_exploration_bridge(&guest.window, guest.zone.get(), guest.resources.get(),
                                           &guest.gworld, guest.palette.get(), &guest.state(), nullptr));
}

// TickCount returns the window's tick count in r3, and pc becomes the link address with the low
// two bits cleared: 0x10007777 gives 0x10007774.
TEST(WindowBridgeGates, CompletionStoresTheTocLastAndAFaultThereIsStatus1) {
    WindowGuest guest;
    ASSERT_TRUE(guest.open_window());
    guest.window.liveStage = 1;
    guest.window.ticks = 4242;
    guest.state().lr = 0x10007777u;
    uint32_t pc = 0;
    ASSERT_EQ(0, guest.bridge(kTickCount, &pc));
    EXPECT_EQ(4242u, guest.state().r[3]);
    EXPECT_EQ(0x10007774u, pc);
    // The work is done before the TOC store; a refused store answers 1 and the caller does not resume.
    guest.state().r[1] = 0x0FFFFF00u;
    guest.state().r[3] = 0;
    EXPECT_EQ(1, guest.bridge(kTickCount, &pc));
    EXPECT_EQ(4242u, guest.state().r[3]);
    EXPECT_EQ(kTickCount, pc);
}

// Every test in this fixture starts with the window open and the live stage on, so both gates are
// passed.
class WindowBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(guest.open_window());
        guest.window.liveStage = 1;
    }
    WindowGuest guest;
};

TEST_F(WindowBridge, Ports) {
    GuestState& s = guest.state();
    s.r[3] = kScratch + 0x41;  // GetPort's destination needs no alignment
    ASSERT_EQ(0, guest.bridge(kGetPort));
    uint32_t stored = 0;
    // The port is assembled most significant byte first, one byte at a time, because its address
    // is unaligned.
    for (uint32_t i = 0; i < 4; ++i) stored = stored << 8 | guest.memory.read8(kScratch + 0x41 + i);
    EXPECT_EQ(guest.window.windowPort, stored);
    // Two bytes before the end there is no room for a four-byte store, so GetPort answers 1.
    s.r[3] = kGuestBase + kGuestSize - 2;
    EXPECT_EQ(1, guest.bridge(kGetPort));

    s.r[3] = 0;  // the GWorld record's window port, which stays 0
    ASSERT_EQ(0, guest.bridge(kSetPort));
    EXPECT_EQ(0u, guest.gworld.currentPort);
    s.r[3] = guest.window.windowPort;
    ASSERT_EQ(0, guest.bridge(kSetPort));
    EXPECT_EQ(guest.window.windowPort, guest.gworld.currentPort);
    // Any port other than 0 or the window's port is refused, and the current port keeps its value.
    s.r[3] = guest.window.windowPort + 4;
    EXPECT_EQ(2, guest.bridge(kSetPort));
    EXPECT_EQ(guest.window.windowPort, guest.gworld.currentPort);

    ASSERT_EQ(0, guest.bridge(kGetGrayRgn));
    EXPECT_EQ(guest.window.grayRgn, s.r[3]);
}

// SetClip copies the region's bounding box into the window's clip region. An address that is not a
// region answers 2, and so does any SetClip while the current port is not the window.
TEST_F(WindowBridge, SetClipCopiesARegionWhileTheWindowIsCurrent) {
    GuestState& s = guest.state();
    ASSERT_EQ(0, classic_region_new(guest.zone.get(), &s));
    const uint32_t region = s.r[3];
    ASSERT_EQ(0, classic_region_set(guest.zone.get(), &s, region, QdRect{1, 2, 3, 4}));
    s.r[3] = region;
    ASSERT_EQ(0, guest.bridge(kSetClip));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4}), guest.region_box(guest.window.clipRgn));
    s.r[3] = region + 4;
    EXPECT_EQ(2, guest.bridge(kSetClip)) << "not a region: the copy's own status";
    guest.gworld.currentPort = 0;
    s.r[3] = region;
    EXPECT_EQ(2, guest.bridge(kSetClip));
}

// TextFont accepts only 3 and TextSize only 9, and only while the window is the current port. r3
// keeps the value passed in every case.
TEST_F(WindowBridge, TextSettingsAcceptOnlyTheGamesFontAndSize) {
    struct Case {
        uint32_t stub;
        uint32_t value;
        bool current;
        int status;
    };
    const Case cases[] = {{kTextFont, 3, true, 0}, {kTextFont, 4, true, 2},  {kTextFont, 3, false, 2},
                          {kTextSize, 9, true, 0}, {kTextSize, 12, true, 2}, {kTextSize, 9, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.stub) + " " + std::to_string(c.value));
        guest.gworld.currentPort = c.current ? guest.window.windowPort : 0;
        guest.state().r[3] = c.value;
        EXPECT_EQ(c.status, guest.bridge(c.stub));
        EXPECT_EQ(c.value, guest.state().r[3]);
    }
}

// InvalRect clips the rectangle to the 480 by 640 window and grows invalidRect to cover it. For
// example, (-10, -10, 5, 5) becomes (0, 0, 5, 5); adding (100, 100, 200, 200) then gives (0, 0,
// 200, 200).
TEST_F(WindowBridge, UpdateCycle) {
    GuestState& s = guest.state();
    auto inval = [&](int32_t top, int32_t left, int32_t bottom, int32_t right) {
        guest.write_rect(kScratch, top, left, bottom, right);
        s.r[3] = kScratch;
        return guest.bridge(kInvalRect);
    };
    auto invalid = [&] {
        const int32_t* r = guest.window.invalidRect;
        return std::vector<int32_t>{r[0], r[1], r[2], r[3]};
    };
    s.r[3] = guest.window.windowPort;
    EXPECT_EQ(2, guest.bridge(kBeginUpdate)) << "nothing pending";

    ASSERT_EQ(0, inval(-10, -10, 5, 5));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 5, 5}), invalid());
    ASSERT_EQ(0, inval(100, 100, 200, 200));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 200, 200}), invalid());
    ASSERT_EQ(0, inval(300, 300, 300, 400)) << "empty: accepted, no change";
    EXPECT_EQ((std::vector<int32_t>{0, 0, 200, 200}), invalid());
    // Clipped to (470, 630, 480, 640), this rectangle extends the union to the whole window, (0,
    // 0, 480, 640).
    ASSERT_EQ(0, inval(470, 630, 900, 900));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 480, 640}), invalid());
    // An eight-byte rectangle starting four bytes before the end cannot be read.
    s.r[3] = kGuestBase + kGuestSize - 4;
    EXPECT_EQ(2, guest.bridge(kInvalRect)) << "unreadable rectangle";

    guest.gworld.currentPort = 0;  // BeginUpdate makes the window current
    s.r[3] = guest.window.windowPort + 4;
    EXPECT_EQ(2, guest.bridge(kBeginUpdate)) << "another port";
    s.r[3] = guest.window.windowPort;
    // BeginUpdate takes only the window's port and only while an invalid area is pending. It makes
    // the window current, clears the pending flag and counts the update.
    ASSERT_EQ(0, guest.bridge(kBeginUpdate));
    EXPECT_EQ(guest.window.windowPort, guest.gworld.currentPort);
    EXPECT_EQ(0u, guest.window.invalidPending);
    EXPECT_EQ(1u, guest.window.inUpdate);
    EXPECT_EQ(1u, guest.window.beginUpdates);
    // Invalidation during an update starts a new rectangle instead of merging with the one
    // BeginUpdate consumed.
    ASSERT_EQ(0, inval(1, 1, 2, 2));
    EXPECT_EQ((std::vector<int32_t>{1, 1, 2, 2}), invalid()) << "a fresh rectangle after BeginUpdate";
    s.r[3] = guest.window.windowPort;
    EXPECT_EQ(2, guest.bridge(kBeginUpdate)) << "already in an update";
    ASSERT_EQ(0, guest.bridge(kEndUpdate));
    EXPECT_EQ(0u, guest.window.inUpdate);
    EXPECT_EQ(1u, guest.window.completedUpdates);
    EXPECT_EQ(2, guest.bridge(kEndUpdate)) << "no update open";

    // BeginUpdate needs the visible region to be the whole window.
    ASSERT_EQ(0, classic_region_set(guest.zone.get(), &s, guest.window.visRgn, QdRect{0, 0, 480, 639}));
    // With the visible region one column short of the window, BeginUpdate answers 2, and the area
    // invalidated during the update stays pending.
    s.r[3] = guest.window.windowPort;
    EXPECT_EQ(2, guest.bridge(kBeginUpdate));
    EXPECT_EQ(1u, guest.window.invalidPending);
}

// A point inside rows 0 to 479 and columns 0 to 639 answers 0, writes the window's port to the
// address in r4 and returns 3 in r3. A point outside answers 2 and writes nothing.
TEST_F(WindowBridge, FindWindowAndTheNoteStubs) {
    GuestState& s = guest.state();
    struct Case {
        int16_t v;
        int16_t h;
        int status;
    };
    const Case cases[] = {{10, 20, 0}, {0, 0, 0},  {479, 639, 0}, {480, 0, 2},
                          {0, 640, 2}, {-1, 5, 2}, {5, -1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v) + "," + std::to_string(c.h));
        guest.memory.write32(kScratch, 0);
        // The point packs v into the high half and h into the low half. Casting through uint16_t
        // keeps a negative coordinate to 16 bits, so (-1, 5) gives 0xFFFF0005.
        s.r[3] = (static_cast<uint32_t>(static_cast<uint16_t>(c.v)) << 16) | static_cast<uint16_t>(c.h);
        s.r[4] = kScratch;
        EXPECT_EQ(c.status, guest.bridge(kFindWindow));
        EXPECT_EQ(c.status == 0 ? guest.window.windowPort : 0u, guest.memory.read32(kScratch));
        if (c.status == 0) {
            EXPECT_EQ(3u, s.r[3]);
        }
    }
    s.r[3] = 0x000A0014u;
    // A result address below guest memory answers 1.
    s.r[4] = kGuestBase - 8;
    EXPECT_EQ(1, guest.bridge(kFindWindow));

    // AcceptsZero accepts only 0. NoteDrawn takes any argument and sets noteFlag.
    s.r[3] = 0;
    EXPECT_EQ(0, guest.bridge(kAcceptsZero));
    s.r[3] = 1;
    EXPECT_EQ(2, guest.bridge(kAcceptsZero));
    s.r[3] = 0x12345678u;
    EXPECT_EQ(0, guest.bridge(kNoteDrawn));
    EXPECT_EQ(1u, guest.window.noteFlag);
}

TEST_F(WindowBridge, RegionAndRectangleStubs) {
    GuestState& s = guest.state();
    ASSERT_EQ(0, guest.bridge(kNewRgn));
    const uint32_t a = s.r[3];
    ASSERT_EQ(0, guest.bridge(kNewRgn));
    const uint32_t b = s.r[3];
    // region_box lists a region's box as top, left, bottom, right; a new region starts empty.
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), guest.region_box(a));

    // SetRectRgn(region, left, top, right, bottom) uses the low 16 bits of each.
    s.r[3] = a;
    // Only the low 16 bits count, so 0xFFFF000A gives left 10. The box comes out as top 5, left
    // 10, bottom 25, right 30.
    s.r[4] = 0xFFFF0000u | 10;
    s.r[5] = 5;
    s.r[6] = 30;
    s.r[7] = 25;
    ASSERT_EQ(0, guest.bridge(kSetRectRgn));
    EXPECT_EQ((std::vector<int32_t>{5, 10, 25, 30}), guest.region_box(a));

    // A bottom above the top makes the rectangle empty, and the region is stored as zeros.
    guest.write_rect(kScratch, 10, 10, 5, 20);  // empty: stored as zeros
    s.r[3] = b;
    s.r[4] = kScratch;
    ASSERT_EQ(0, guest.bridge(kRectRgn));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), guest.region_box(b));
    s.r[4] = kScratch + 1;
    // RectRgn answers 1 for an unreadable rectangle, where InvalRect answered 2.
    EXPECT_EQ(1, guest.bridge(kRectRgn)) << "unreadable rectangle";

    s.r[3] = a;
    s.r[4] = b;
    s.r[5] = b;
    // The union of a with the empty b leaves a's box in b.
    ASSERT_EQ(0, guest.bridge(kUnionRgn));
    EXPECT_EQ((std::vector<int32_t>{5, 10, 25, 30}), guest.region_box(b));
    s.r[3] = a;
    s.r[4] = guest.window.grayRgn;
    s.r[5] = b;
    ASSERT_EQ(0, guest.bridge(kSectRgn));
    // Intersecting with the gray region raises the top from 5 to 20 and keeps the other edges.
    EXPECT_EQ((std::vector<int32_t>{20, 10, 25, 30}), guest.region_box(b));
    s.r[3] = a;
    s.r[4] = b;
    ASSERT_EQ(0, guest.bridge(kCopyRgn));
    EXPECT_EQ((std::vector<int32_t>{5, 10, 25, 30}), guest.region_box(b));

    // The window's own regions cannot be disposed; a region made by NewRgn can.
    for (uint32_t own : {guest.window.visRgn, guest.window.clipRgn, guest.window.grayRgn}) {
        s.r[3] = own;
        EXPECT_EQ(2, guest.bridge(kDisposeRgn)) << hex(own);
    }
    s.r[3] = a;
    EXPECT_EQ(0, guest.bridge(kDisposeRgn));

    // PtInRect: (v 10, h 20) in (10, 20, 11, 21) and not in (0, 0, 10, 20).
    guest.write_rect(kScratch, 10, 20, 11, 21);
    s.r[3] = 0x000A0014u;
    s.r[4] = kScratch;
    // A rectangle includes its top and left edges but not its bottom and right ones, so v 10 lies
    // on the excluded bottom edge of (0, 0, 10, 20).
    ASSERT_EQ(0, guest.bridge(kPtInRect));
    EXPECT_EQ(1u, s.r[3]);
    guest.write_rect(kScratch, 0, 0, 10, 20);
    s.r[3] = 0x000A0014u;
    ASSERT_EQ(0, guest.bridge(kPtInRect));
    EXPECT_EQ(0u, s.r[3]);

    // SectRect of (0, 0, 10, 10) and (10, 0, 20, 10) writes zeros and answers 0.
    guest.write_rect(kScratch, 0, 0, 10, 10);
    guest.write_rect(kScratch + 8, 10, 0, 20, 10);
    // The destination is prefilled with nines so that the zeros written for the empty intersection
    // show.
    guest.write_rect(kScratch + 16, 9, 9, 9, 9);
    s.r[3] = kScratch;
    s.r[4] = kScratch + 8;
    s.r[5] = kScratch + 16;
    ASSERT_EQ(0, guest.bridge(kSectRect));
    EXPECT_EQ(0u, s.r[3]);
    EXPECT_EQ(0u, guest.memory.read32(kScratch + 16));
    EXPECT_EQ(0u, guest.memory.read32(kScratch + 20));
}

// Delay adds r3 ticks, 100 + 60 = 160, and writes the new count to the address in r4.
TEST_F(WindowBridge, EventAndCursorStubsReachTheirCalls) {
    GuestState& s = guest.state();
    guest.window.ticks = 100;
    s.r[3] = 60;
    s.r[4] = kScratch;
    ASSERT_EQ(0, guest.bridge(kDelay));
    EXPECT_EQ(160u, guest.window.ticks);
    EXPECT_EQ(160u, guest.memory.read32(kScratch));

    s.lr = 0x100010B4u;  // the loading loop's WaitNextEvent
    s.r[3] = 0xFFD5;
    s.r[4] = kScratch;
    s.r[5] = 2;
    s.r[6] = 0;
    uint32_t pc = 0;
    // The ticks reach 162 = 160 + 2, matching the 2 in r5. pc returns to the link address, which
    // is already word aligned.
    ASSERT_EQ(0, guest.bridge(kWaitNextEvent, &pc));
    EXPECT_EQ(162u, guest.window.ticks);
    EXPECT_EQ(0x100010B4u, pc);

    // GetDblTime answers 30 and the menu bar height starts at 20; after setting it to 0, reading
    // it back gives 0.
    ASSERT_EQ(0, guest.bridge(kGetDblTime));
    EXPECT_EQ(30u, s.r[3]);
    ASSERT_EQ(0, guest.bridge(kLMGetMBarHeight));
    EXPECT_EQ(20u, s.r[3]);
    s.r[3] = 0;
    ASSERT_EQ(0, guest.bridge(kLMSetMBarHeight));
    ASSERT_EQ(0, guest.bridge(kLMGetMBarHeight));
    EXPECT_EQ(0u, s.r[3]);
    // HideCursor took the level from 0 to -1, so at 0 the cursor is visible and ShowCursor answers
    // 2.
    EXPECT_EQ(2, guest.bridge(kShowCursor)) << "already visible";
    s.r[3] = kScratch;
    EXPECT_EQ(2, guest.bridge(kGetMouse)) << "no live input yet";
}

}  // namespace
