// Arms of the window and live stages: the main device read back from the
// window, SetGWorld and CopyBits to the window (with the GWorld made
// through its own arm), SetEntries, GetCTable, the window-stage resources,
// the window bridge, the frame timer's descriptor and task, and the date and
// time strings.
#include <gtest/gtest.h>

#include <string>

#include "session/dispatch/gates.h"
#include "session/virtual_time_clock.h"
#include "tests/session/dispatch/arms_test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

// Guest addresses in the scratch area for the arguments the window arms read. The rectangles are 8
// bytes each and 0x10 apart.
constexpr uint32_t kGWorldVariable = kScratch + 0x100;
constexpr uint32_t kBounds = kScratch + 0x110;
constexpr uint32_t kSourceRect = kScratch + 0x120;
constexpr uint32_t kDestRect = kScratch + 0x130;
constexpr uint32_t kColorSpecs = kScratch + 0x1000;
constexpr uint32_t kTask = kScratch + 0x200;
constexpr uint32_t kText = kScratch + 0x300;
// Outside the scratch area. TimerArmsTest writes a code word and a TOC word here, and
// DescriptorChecks shows NewRoutineDescriptor is refused for any other vector, code word or TOC
// word.
constexpr uint32_t kTimerVector = 0x1002AF40u;

class WindowArmsTest : public ArmsTest {
  public:
    // The resources the window-stage lookups can find: 'clut' 128, two 20-byte 'PICT's (1000 and
    // 0) with different fill bytes, 'TEXT' 128 and a 3-byte 'Afnt' 128. The miss cases use IDs not
    // listed (1, 129).
    ResourceFork fork() override {
        ResourceForkBuilder builder;
        builder.add(fork_type("clut"), 128, session_test::clut_bytes());
        builder.add(fork_type("PICT"), 1000, std::vector<uint8_t>(20, 0x11));
        builder.add(fork_type("PICT"), 0, std::vector<uint8_t>(20, 0x22));
        builder.add(fork_type("TEXT"), 128, {'h', 'i'});
        builder.add(fork_type("Afnt"), 128, {1, 2, 3});
        return builder.build();
    }
    void SetUp() override {
        ArmsTest::SetUp();
        all_stages();
    }
    // A QuickDraw rectangle as four big-endian 16-bit fields in the order top, left, bottom,
    // right. Height is bottom - top and width is right - left.
    void write_rect(uint32_t at, int16_t top, int16_t left, int16_t bottom, int16_t right) {
        mem().write16(at, static_cast<uint16_t>(top));
        mem().write16(at + 2, static_cast<uint16_t>(left));
        mem().write16(at + 4, static_cast<uint16_t>(bottom));
        mem().write16(at + 6, static_cast<uint16_t>(right));
    }
    // NewGWorld through its arm, then SetGWorld to the window.
    void gworld_drawing_to_window() {
        // Bounds of 100 rows by 120 columns. The CopyBits test fills exactly these rows and
        // columns of the GWorld's pixels.
        write_rect(kBounds, 0, 0, 100, 120);
        ASSERT_EQ(
            call(0x10029878u, {{3, kGWorldVariable}, {4, 8}, {5, kBounds}, {6, 0}, {7, 0}, {8, 0}}).status,
            0u);
        ASSERT_NE(session->gworld.port, 0u);
        expect_completed("SetGWorld to the window",
                         call(st::SetGWorld, {{3, session->windowState.windowPort}, {4, 0}}));
        ASSERT_EQ(session->gworld.currentPort, session->windowState.windowPort);
    }
    // The handle's master pointer, which is the source address CopyBits expects. CopyBitsRefusals
    // shows pix_map() + 2 is refused.
    uint32_t pix_map() { return mem().read32(session->gworld.pixMapHandle); }
    // The byte at address + row * rowBytes + col, so rowBytes, not the GWorld's width, sets the
    // stride.
    uint8_t gworld_pixel(uint32_t row, uint32_t col) {
        const PixelBlock& b = session->gworld.pixels;
        return static_cast<uint8_t>(mem().read8(b.address + row * b.rowBytes + col));
    }
    uint8_t window_pixel(uint32_t row, uint32_t col) {
        const PixelBlock& b = session->windowState.windowPixels;
        return static_cast<uint8_t>(mem().read8(b.address + row * b.rowBytes + col));
    }
    // The destination is the window port plus 2. CopyBitsRefusals shows the bare port is refused,
    // as are a non-zero mode or mask.
    Outcome copy_bits(uint32_t mode = 0) {
        return call(st::CopyBits, {{3, pix_map()},
                                   {4, session->windowState.windowPort + 2},
                                   {5, kSourceRect},
                                   {6, kDestRect},
                                   {7, mode},
                                   {8, 0}});
    }
    // Reads a Pascal string: a length byte, then that many characters.
    std::string pascal_at(uint32_t address) {
        std::string text;
        for (uint32_t i = 0; i < mem().read8(address); ++i)
            text += static_cast<char>(mem().read8(address + 1 + i));
        return text;
    }
};

// The device handle is only read back while its pixels are the window's. After windowPixels moves
// by 0x1000, the call is refused with 2 and nothing is rebuilt.
TEST_F(WindowArmsTest, MainDeviceIsReadBackFromTheWindow) {
    expect_completed("GetMainDevice", call(st::GetMainDevice));
    EXPECT_EQ(g().r[3], 0x1004B000u);
    // The device's pixels are not the window's (yet): refused, not rebuilt.
    session->windowState.windowPixels.address += 0x1000;
    expect_unchanged("another buffer", call_after_snapshot(st::GetMainDevice), st::GetMainDevice, 2);
}

// A non-zero device in r4 is refused. With r4 zero, the call sets currentPort to the window and
// clears currentDevice, here seeded with 0x77 so the reset is visible.
TEST_F(WindowArmsTest, SetGWorldToTheWindow) {
    const uint32_t port = session->windowState.windowPort;
    expect_unchanged("a device", call_after_snapshot(st::SetGWorld, {{3, port}, {4, 0x1004B000u}}),
                     st::SetGWorld, 2);
    session->gworld.currentDevice = 0x77;
    expect_completed("SetGWorld", call(st::SetGWorld, {{3, port}, {4, 0}}));
    EXPECT_EQ(session->gworld.currentPort, port);
    EXPECT_EQ(session->gworld.currentDevice, 0u);
    // The TOC store's fault answers 2 here.
    g().r[1] = kGuestBase + kGuestSize - 8;
    EXPECT_EQ(call(st::SetGWorld, {{3, port}, {4, 0}}).status, 2u);
}

// Pixels hold (row * 3 + col) truncated to a byte, so neighbouring pixels differ. The source
// (10,20)-(15,28) and destination (200,300)-(205,308) are both 5 rows by 8 columns, and each
// copied pixel is compared with its source.
TEST_F(WindowArmsTest, CopyBitsCopiesTheGWorldRectangleToTheWindow) {
    gworld_drawing_to_window();
    const PixelBlock& b = session->gworld.pixels;
    for (uint32_t row = 0; row < 100; ++row)
        for (uint32_t col = 0; col < 120; ++col)
            mem().write8(b.address + row * b.rowBytes + col, static_cast<uint8_t>(row * 3 + col));
    write_rect(kSourceRect, 10, 20, 15, 28);
    write_rect(kDestRect, 200, 300, 205, 308);
    expect_completed("CopyBits", copy_bits());
    for (uint32_t row = 0; row < 5; ++row)
        for (uint32_t col = 0; col < 8; ++col)
            ASSERT_EQ(window_pixel(200 + row, 300 + col), gworld_pixel(10 + row, 20 + col))
                << row << "," << col;
    // Row 199 is just above the destination rectangle, and it must keep the 255 the window was
    // filled with.
    EXPECT_EQ(window_pixel(199, 300), 255u) << "outside the rectangle the window keeps its fill";
}

// Unsupported arguments answer 2. A rectangle that cannot be read answers 1: 0xFFFFFFFA leaves
// only 6 bytes for an 8-byte rectangle, and kDestRect + 1 is odd.
TEST_F(WindowArmsTest, CopyBitsRefusals) {
    gworld_drawing_to_window();
    write_rect(kSourceRect, 0, 0, 5, 5);
    write_rect(kDestRect, 0, 0, 5, 5);
    const uint32_t port = session->windowState.windowPort;
    struct Case {
        const char* what;
        uint32_t src, dst, srcRect, dstRect, mode, mask;
        uint32_t status;
    };
    const Case cases[] = {
        {"mode 1", pix_map(), port + 2, kSourceRect, kDestRect, 1, 0, 2},
        {"a mask region", pix_map(), port + 2, kSourceRect, kDestRect, 0, 0x10402100u, 2},
        {"another destination", pix_map(), port, kSourceRect, kDestRect, 0, 0, 2},
        {"another source", pix_map() + 2, port + 2, kSourceRect, kDestRect, 0, 0, 2},
        {"a rectangle at the top of memory", pix_map(), port + 2, 0xFFFFFFFAu, kDestRect, 0, 0, 1},
        {"an odd rectangle", pix_map(), port + 2, kSourceRect, kDestRect + 1, 0, 0, 1},
        {"rectangles of different sizes", pix_map(), port + 2, kSourceRect, kDestRect + 8, 0, 0, 2},
    };
    // Makes kDestRect + 8 a 6-by-5 rectangle against the 5-by-5 source, for the "different sizes"
    // case.
    write_rect(kDestRect + 8, 0, 0, 6, 5);
    for (const Case& c : cases) {
        const Outcome out = call_after_snapshot(
            st::CopyBits, {{3, c.src}, {4, c.dst}, {5, c.srcRect}, {6, c.dstRect}, {7, c.mode}, {8, c.mask}});
        expect_unchanged(c.what, out, st::CopyBits, c.status);
    }
}

// The copy is done before the TOC store: a faulting store answers 1 with the pixels copied.
TEST_F(WindowArmsTest, CopyBitsWithAFaultingTocStoreKeepsTheCopy) {
    // The pixel at (0,0) is set to 0x42 and a 1-by-1 copy is made with r1 placed so the TOC store
    // faults. Status 1 and the pc left at CopyBits show the fault, yet the window pixel already
    // holds 0x42.
    gworld_drawing_to_window();
    mem().write8(session->gworld.pixels.address, 0x42);
    write_rect(kSourceRect, 0, 0, 1, 1);
    write_rect(kDestRect, 0, 0, 1, 1);
    g().r[1] = kGuestBase + kGuestSize - 8;
    const Outcome out = copy_bits();
    EXPECT_EQ(out.status, 1u);
    EXPECT_EQ(out.pc, st::CopyBits);
    EXPECT_EQ(window_pixel(0, 0), 0x42u);
}

// Each colour spec is 8 bytes: a value, then three 16-bit components. Entry i gets value i, first
// component (255 - i) << 8, second i << 8 and third 0x1200. For entry 7 the palette's bytes 28 and
// 29 are 248 (0xF8) and 7, the high bytes of the first two components, and byte 31 is 255.
TEST_F(WindowArmsTest, SetEntriesLoadsTheWholePalette) {
    for (uint32_t i = 0; i < 256; ++i) {
        mem().write16(kColorSpecs + 8 * i, i);
        mem().write16(kColorSpecs + 8 * i + 2, (255 - i) << 8);
        mem().write16(kColorSpecs + 8 * i + 4, i << 8);
        mem().write16(kColorSpecs + 8 * i + 6, 0x1200);
    }
    expect_completed("SetEntries", call(st::SetEntries, {{3, 0xFFFF}, {4, 255}, {5, kColorSpecs}}));
    EXPECT_EQ(exploration_display_palette_byte(session, 4 * 7 + 0), 248u);
    EXPECT_EQ(exploration_display_palette_byte(session, 4 * 7 + 1), 7u);
    EXPECT_EQ(exploration_display_palette_byte(session, 4 * 7 + 3), 255u);
    // A value above 255 is refused and the palette stays.
    mem().write16(kColorSpecs + 8 * 3, 300);
    expect_unchanged("value 300",
                     call_after_snapshot(st::SetEntries, {{3, 0xFFFF}, {4, 255}, {5, kColorSpecs}}),
                     st::SetEntries, 2);
    expect_unchanged(
        "table past memory",
        call_after_snapshot(st::SetEntries, {{3, 0xFFFF}, {4, 255}, {5, kGuestBase + kGuestSize - 2047}}),
        st::SetEntries, 1);
    // Loaded before the TOC store: a faulting store keeps the new palette.
    mem().write16(kColorSpecs + 8 * 3, 3);
    mem().write16(kColorSpecs + 8 * 7 + 2, 0x0100);
    g().r[1] = kGuestBase + kGuestSize - 8;
    EXPECT_EQ(call(st::SetEntries, {{3, 0xFFFF}, {4, 255}, {5, kColorSpecs}}).status, 1u);
    EXPECT_EQ(exploration_display_palette_byte(session, 4 * 7 + 0), 1u);
}

// The colour table's handle lives in zone C, while pictures and other resources live in zone B, as
// the zone passed to classic_heap_resolve shows. A missing picture is refused with 2, but a
// missing 'TEXT' or 'Afnt' completes with r3 0.
TEST_F(WindowArmsTest, ColourTableAndWindowResources) {
    expect_completed("GetCTable", call(st::GetCTable, {{3, 128}}));
    uint32_t address = 0, size = 0;
    EXPECT_EQ(classic_heap_resolve(&session->zoneC, &g(), g().r[3], &address, &size), 0);
    EXPECT_EQ(size, session_test::clut_bytes().size());

    expect_completed("GetPicture 1000", call(st::GetPicture, {{3, 1000}}));
    EXPECT_EQ(classic_heap_resolve(&session->zoneB, &g(), g().r[3], &address, &size), 0);
    EXPECT_EQ(size, 20u);
    // A miss is refused after the TOC store (which the failed call may leave).
    const Outcome miss = call(st::GetPicture, {{3, 1}});
    EXPECT_EQ(miss.status, 2u);
    EXPECT_EQ(miss.pc, st::GetPicture);

    expect_completed("Get1Resource 'TEXT'", call(st::Get1Resource, {{3, resource_type("TEXT")}, {4, 128}}));
    EXPECT_EQ(classic_heap_resolve(&session->zoneB, &g(), g().r[3], &address, &size), 0);
    expect_completed("Get1Resource 'TEXT' missing",
                     call(st::Get1Resource, {{3, resource_type("TEXT")}, {4, 129}}));
    EXPECT_EQ(g().r[3], 0u);
    expect_completed("GetResource 'Afnt'", call(st::GetResource, {{3, resource_type("Afnt")}, {4, 128}}));
    EXPECT_EQ(classic_heap_resolve(&session->zoneB, &g(), g().r[3], &address, &size), 0);
    EXPECT_EQ(size, 3u);
    expect_completed("GetResource 'Afnt' missing",
                     call(st::GetResource, {{3, resource_type("Afnt")}, {4, 1}}));
    EXPECT_EQ(g().r[3], 0u);
}

// The call at 0x10029C80 goes through the window bridge, and its result in r3 is the session's
// window tick count.
TEST_F(WindowArmsTest, WindowBridgeAnswersTheLiveStageCalls) {
    session->windowState.ticks = 1234;
    expect_completed("TickCount", call(0x10029C80u));
    EXPECT_EQ(g().r[3], 1234u);
}

// Pictures drawn into the GWorld take its pixels from zone C, those drawn
// into the window from zone B: each draw must find its block in its zone.
TEST_F(WindowArmsTest, DrawPictureViewsEachTargetInItsZone) {
    // Previews filled with 0xFF, so every pixel a picture draws has the same value. A 480-by-640
    // GWorld is made to hold the 112-by-372 title.
    static const std::vector<uint8_t> title = session_test::image_of(kTitlePreviewLength, 0xFF);
    static const std::vector<uint8_t> picture = session_test::image_of(kPicturePreviewLength, 0xFF);
    ASSERT_EQ(exploration_set_title_preview(session, title.data(), title.size()), 0);
    ASSERT_EQ(exploration_set_picture_preview(session, picture.data(), picture.size()), 0);
    write_rect(kBounds, 0, 0, 480, 640);
    ASSERT_EQ(call(0x10029878u, {{3, kGWorldVariable}, {4, 8}, {5, kBounds}, {6, 0}, {7, 0}, {8, 0}}).status,
              0u);
    ASSERT_EQ(call(st::GetPicture, {{3, 0}}).status, 0u);
    const uint32_t titleHandle = g().r[3];
    ASSERT_EQ(call(st::GetPicture, {{3, 1000}}).status, 0u);
    const uint32_t pictureHandle = g().r[3];

    // Targets the GWorld's port. (10,20) and (121,391) are the first and last pixels of the
    // 112-by-372 rectangle, since 10 + 112 - 1 = 121 and 20 + 372 - 1 = 391. Both equal means the
    // draw covered the whole rectangle.
    ASSERT_EQ(call(st::SetGWorld, {{3, session->gworld.port}, {4, 0}}).status, 0u);
    write_rect(kDestRect, 10, 20, 10 + 112, 20 + 372);
    const uint32_t drawn = session->windowState.pictureCount;
    expect_completed("DrawPicture into the GWorld", call(0x10029998u, {{3, titleHandle}, {4, kDestRect}}));
    EXPECT_EQ(session->windowState.pictureCount, drawn + 1);
    EXPECT_EQ(gworld_pixel(10, 20), gworld_pixel(121, 391)) << "the title was drawn";

    // Switching to the window port makes the next draw use the window's pixels. pictureCount
    // advancing by one more shows the draw completed there.
    ASSERT_EQ(call(st::SetGWorld, {{3, session->windowState.windowPort}, {4, 0}}).status, 0u);
    write_rect(kDestRect, 0, 0, 113, 198);
    expect_completed("DrawPicture into the window", call(0x10029998u, {{3, pictureHandle}, {4, kDestRect}}));
    EXPECT_EQ(session->windowState.pictureCount, drawn + 2);
}

// The vector's code word and TOC word are written before every test, and the descriptor is
// accepted only for these two words.
class TimerArmsTest : public WindowArmsTest {
  public:
    void SetUp() override {
        WindowArmsTest::SetUp();
        mem().write32(kTimerVector, 0x1000B674u);
        mem().write32(kTimerVector + 4, 0x1002A3A0u);
    }
    // Only r3 = kTimerVector with r4 0xB802 and r5 1 is accepted. DescriptorChecks changes each
    // input in turn and expects a refusal.
    Outcome descriptor() { return call(st::NewRoutineDescriptor, {{3, kTimerVector}, {4, 0xB802}, {5, 1}}); }
};

// The clock is started from the tick count: 100 ticks at 60 a second is 1,666,666.67 µs, rounded
// up to 1,666,667. ticks_for_clock turns that back into exactly 100. Once the routine exists, a
// second descriptor is refused with 2.
TEST_F(TimerArmsTest, DescriptorStartsTheClockAtTheTickCount) {
    session->windowState.ticks = 100;
    expect_completed("NewRoutineDescriptor", descriptor());
    const uint32_t routine = g().r[3];
    EXPECT_NE(routine, 0u);
    EXPECT_EQ(session->timerRoutine, routine);
    EXPECT_TRUE(dispatch_choose::live_pointer(session->zoneB, routine));
    EXPECT_EQ(session->timer.nowUS, 1666667u) << "ceil(100 x 1,000,000 / 60)";
    EXPECT_EQ(virtual_time::ticks_for_clock(session->timer.nowUS), 100u);
    expect_unchanged("a second descriptor",
                     call_after_snapshot(st::NewRoutineDescriptor, {{3, kTimerVector}, {4, 0xB802}, {5, 1}}),
                     st::NewRoutineDescriptor, 2);
}

// 60 ticks would be 1,000,000 µs, which is below the 5,000,000 already on the clock, so nowUS is
// left as it was.
TEST_F(TimerArmsTest, DescriptorNeverMovesTheClockBack) {
    session->windowState.ticks = 60;
    session->timer.nowUS = 5000000u;
    ASSERT_EQ(descriptor().status, 0u);
    EXPECT_EQ(session->timer.nowUS, 5000000u);
}

// Each case changes one thing from the accepted call: the vector address, the instruction set in
// r5, the code word or the TOC word.
TEST_F(TimerArmsTest, DescriptorChecks) {
    struct Case {
        const char* what;
        uint32_t vector, isa, code, toc;
    };
    const Case cases[] = {
        {"another vector", kTimerVector + 8, 1, 0x1000B674u, 0x1002A3A0u},
        {"68k instruction set", kTimerVector, 0, 0x1000B674u, 0x1002A3A0u},
        {"another routine", kTimerVector, 1, 0x1000B678u, 0x1002A3A0u},
        {"another TOC", kTimerVector, 1, 0x1000B674u, 0x1002A3A4u},
    };
    for (const Case& c : cases) {
        mem().write32(kTimerVector, c.code);
        mem().write32(kTimerVector + 4, c.toc);
        expect_unchanged(
            c.what, call_after_snapshot(st::NewRoutineDescriptor, {{3, c.vector}, {4, 0xB802}, {5, c.isa}}),
            st::NewRoutineDescriptor, 2);
    }
}

// The 22-byte task record is zeroed with 16-bit stores, and the routine is stored at offset 6 as a
// high half, then a low half. PrimeTime with 16 sets the deadline 16 × 1000 µs past nowUS. A task
// at another address is refused. The final InsTime with the TOC store faulting answers 1, yet the
// task is installed again.
TEST_F(TimerArmsTest, TaskInstallPrimeAndRemove) {
    ASSERT_EQ(descriptor().status, 0u);
    const uint32_t routine = g().r[3];
    for (uint32_t i = 0; i < 22; i += 2) mem().write16(kTask + i, 0);
    mem().write16(kTask + 6, routine >> 16);  // tmAddr
    mem().write16(kTask + 8, routine & 0xFFFFu);
    expect_completed("InsTime", call(st::InsTime, {{3, kTask}}));
    EXPECT_EQ(g().r[3], 0u);
    EXPECT_EQ(session->timer.installed, 1u);
    EXPECT_EQ(session->timer.task, kTask);
    expect_completed("PrimeTime", call(st::PrimeTime, {{3, kTask}, {4, 16}}));
    EXPECT_EQ(session->timer.armed, 1u);
    EXPECT_EQ(session->timer.deadlineUS, session->timer.nowUS + 16000u);
    expect_unchanged("PrimeTime of another task",
                     call_after_snapshot(st::PrimeTime, {{3, kTask + 64}, {4, 16}}), st::PrimeTime, 2);
    expect_completed("RmvTime", call(st::RmvTime, {{3, kTask}}));
    EXPECT_EQ(session->timer.installed, 0u);
    // The task call's work is done before the TOC store, and stays when the store faults.
    g().r[1] = kGuestBase + kGuestSize - 8;
    EXPECT_EQ(call(st::InsTime, {{3, kTask}}).status, 1u);
    EXPECT_EQ(session->timer.installed, 1u);
}

// The date route is refused until live input is on. After that, the short date (r4 2) and the time
// (r4 0) are written as Pascal strings at kText, while the long form (r4 1) is refused with 2.
TEST_F(WindowArmsTest, DateAndTimeStringsInLivePlay) {
    EXPECT_TRUE(same_route(route(st::IUDateString), kRefused)) << "only once live input is on";
    exploration_set_live_input(session);
    expect_completed("IUDateString", call(st::IUDateString, {{3, 0xE0000000u}, {4, 2}, {5, kText}}));
    EXPECT_EQ(pascal_at(kText), "Feb 1, 2023");
    expect_completed("IUTimeString", call(st::IUTimeString, {{3, 0xE0000000u}, {4, 0}, {5, kText}}));
    EXPECT_EQ(pascal_at(kText), "11:39");
    EXPECT_EQ(call(st::IUDateString, {{3, 0xE0000000u}, {4, 1}, {5, kText}}).status, 2u) << "long form";
}

}  // namespace
