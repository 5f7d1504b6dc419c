// Preparing the screen and NewCWindow over a synthetic 'clut' fork.
#include <gtest/gtest.h>

#include <functional>

#include "tests/toolbox/windows/window_test_support.h"

namespace {

using namespace window_test;

// Builds a 32-bit value big-endian from four single-byte reads, first byte most significant, so
// the result does not depend on the address being a multiple of 4; bytes 0x10 0x30 0x00 0x00 give
// 0x10300000.
uint32_t read_unaligned32(const GuestMemoryFixture& memory, uint32_t address) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i) value = value << 8 | memory.read8(address + i);
    return value;
}

// True when each of the `length` bytes equals `value`; a zero length gives true.
bool all_bytes(const uint8_t* bytes, size_t length, uint8_t value) {
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] != value) return false;
    }
    return true;
}

// prepare must allocate the 640 by 480 one-byte-per-pixel screen inside zone B, fill it with index
// 255, write its address into the main device's PixMap, and refuse a second call with status 2.
TEST(WindowPrepare, AttachesAScreenOfIndex255ToTheMainDevice) {
    WindowGuest guest;
    ASSERT_EQ(0, guest.seed_status);
    ASSERT_EQ(0, guest.prepare());
    const PixelBlock& screen = guest.window.screenPixels;
    ASSERT_NE(0u, screen.address);
    EXPECT_EQ(640u, screen.width);
    EXPECT_EQ(480u, screen.height);
    EXPECT_EQ(640u, screen.rowBytes);
    EXPECT_GE(screen.address, kZoneBBase);
    // Subtracting kGuestBase turns the guest address into an offset into the host copy of guest
    // memory.
    EXPECT_TRUE(all_bytes(guest.state().bytes + (screen.address - kGuestBase), kScreenBytes, 255));
    // The PixMap sits at an address 2 mod 4.
    EXPECT_EQ(screen.address, read_unaligned32(guest.memory, kPixMapAddress)) << hex(screen.address);
    // The rowBytes field holds 640 with the top bit set, 0x8280, the QuickDraw mark of a PixMap
    // rather than a BitMap.
    EXPECT_EQ(640u | 0x8000u, guest.memory.read16(kPixMapAddress + 4));
    EXPECT_EQ(2, guest.prepare()) << "the screen is prepared once";
}

// Each case breaks one precondition of prepare, and the refusal must be complete: status 2, no
// screen recorded, the PixMap's base unchanged and no pointer block left live.
TEST(WindowPrepare, Refusals) {
    struct Case {
        const char* name;
        std::function<void(WindowGuest&)> change;
        // Size of zone B for the case; 0x40000 is 262144 bytes, less than the 307200 the screen
        // needs.
        uint32_t zone_length;
    };
    const Case cases[] = {
        {"PixMap of 16 bits", [](WindowGuest& g) { g.memory.write16(kPixMapAddress + 32, 16); },
         kZoneBLength},
        {"PixMap with pixels", [](WindowGuest& g) { g.memory.write16(kPixMapAddress, 0x1000); },
         kZoneBLength},
        {"no device", [](WindowGuest& g) { g.memory.write32(kMainDeviceBlock, 0); }, kZoneBLength},
        {"no PixMap handle", [](WindowGuest& g) { g.memory.write16(kMainDeviceBlock + 30, 0); },
         kZoneBLength},
        {"zone too small", [](WindowGuest&) {}, 0x40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowGuest guest(c.zone_length);
        c.change(guest);
        // Read after the change, so the later comparison shows that prepare itself wrote nothing
        // there.
        const uint32_t base_addr = read_unaligned32(guest.memory, kPixMapAddress);
        EXPECT_EQ(2, guest.prepare());
        EXPECT_EQ(0u, guest.window.screenPixels.address);
        EXPECT_EQ(base_addr, read_unaligned32(guest.memory, kPixMapAddress));
        int live = 0;
        // A buffer allocated before a later check failed would show up here as a live block.
        for (const HeapBlock& block : guest.zone->pointerBlocks) live += block.live ? 1 : 0;
        EXPECT_EQ(0, live) << "no buffer is left behind";
    }
    WindowGuest guest;
    // A null window or a null zone is refused with the same status as a bad device.
    EXPECT_EQ(2, window_exploration_prepare(nullptr, guest.zone.get(), &guest.state()));
    EXPECT_EQ(2, window_exploration_prepare(&guest.window, nullptr, &guest.state()));
}

TEST(WindowCreate, NewCWindowTakesOverTheScreenAndMakesItsRegions) {
    WindowGuest guest;
    ASSERT_EQ(0, guest.open_status);
    ASSERT_EQ(0, guest.prepare());
    const PixelBlock prepared = guest.window.screenPixels;
    guest.new_window_arguments();
    // Only 0x0002 reaches NewCWindow, the procID the game passes; the upper half 0xABCD must be
    // ignored.
    guest.state().r[7] = 0xABCD0002u;  // only the low 16 bits are the procID
    uint32_t pc = 0;
    ASSERT_EQ(0, guest.bridge(window_stubs::kNewCWindow, &pc));
    const ClassicWindowState& w = guest.window;
    // On success the bridge returns to the link register with its two low bits cleared: 0x10004443
    // becomes 0x10004440.
    EXPECT_EQ(kReturnAddress & ~3u, pc);
    // The caller's TOC from r2 lands in the linkage-area slot at the caller's stack plus 20; the
    // refusal tests expect this slot to stay 0.
    EXPECT_EQ(kToc, guest.memory.read32(kCallerStack + 20));
    // NewCWindow's result in r3 is the port address.
    EXPECT_EQ(w.windowPort, guest.state().r[3]);
    EXPECT_EQ(1u, w.windowCreated);
    EXPECT_EQ(20u, w.menuBarHeight);

    // The screen buffer moved into the window, untouched.
    EXPECT_EQ(prepared.address, w.windowPixels.address);
    EXPECT_EQ(prepared.size, w.windowPixels.size);
    // The screen record is cleared, so the buffer has a single owner, the window.
    EXPECT_EQ(0u, w.screenPixels.address);
    EXPECT_TRUE(all_bytes(guest.state().bytes + (prepared.address - kGuestBase), kScreenBytes, 255));
    // The device and the window's PixMap share it.
    EXPECT_EQ(prepared.address, read_unaligned32(guest.memory, kPixMapAddress));
    // windowPixMap is a handle: one read gives its block, and the block starts with the base
    // address.
    const uint32_t pixmap = guest.memory.read32(w.windowPixMap);
    EXPECT_EQ(prepared.address, guest.memory.read32(pixmap));
    EXPECT_EQ(640u | 0x8000u, guest.memory.read16(pixmap + 4));
    // Offset 42 is the PixMap's pmTable, which must be the handle holding the 'clut'.
    EXPECT_EQ(w.clutHandle, guest.memory.read32(pixmap + 42));
    // Only the screen buffer remains as a pointer block besides the port.
    int pointer_blocks = 0;
    for (const HeapBlock& block : guest.zone->pointerBlocks) pointer_blocks += block.live ? 1 : 0;
    // Two live pointer blocks, the screen buffer and the port; any other would be a leak.
    EXPECT_EQ(2, pointer_blocks);

    // 'clut' 128 of the game's fork, copied into a handle.
    const std::vector<uint8_t> clut = clut_bytes();
    // Dereference the handle once, then compare the copy byte by byte with the resource built by
    // clut_bytes.
    const uint32_t clut_block = guest.memory.read32(w.clutHandle);
    for (uint32_t i = 0; i < clut.size(); ++i) ASSERT_EQ(clut[i], guest.memory.read8(clut_block + i)) << i;

    // Regions, and the port's visRgn and clipRgn fields.
    EXPECT_EQ((std::vector<int32_t>{0, 0, 480, 640}), guest.region_box(w.visRgn));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 480, 640}), guest.region_box(w.clipRgn));
    // The gray region starts below the 20-pixel menu bar.
    EXPECT_EQ((std::vector<int32_t>{20, 0, 480, 640}), guest.region_box(w.grayRgn));
    // Port fields: visRgn at offset 24, clipRgn at 28, and portRect's four coordinates at 16
    // through 22.
    EXPECT_EQ(w.visRgn, guest.memory.read32(w.windowPort + 24));
    EXPECT_EQ(w.clipRgn, guest.memory.read32(w.windowPort + 28));
    EXPECT_EQ((std::vector<int32_t>{0, 0, 480, 640}),
              (std::vector<int32_t>{static_cast<int16_t>(guest.memory.read16(w.windowPort + 16)),
                                    static_cast<int16_t>(guest.memory.read16(w.windowPort + 18)),
                                    static_cast<int16_t>(guest.memory.read16(w.windowPort + 20)),
                                    static_cast<int16_t>(guest.memory.read16(w.windowPort + 22))}));
}

// Each case alters one argument of the game's call; a refused NewCWindow returns 2, leaves pc on
// the stub instead of returning, and must leave the window state byte for byte, the handle count
// and the TOC slot untouched.
TEST(WindowCreate, RefusedArgumentsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(WindowGuest&)> change;
    };
    const Case cases[] = {
        {"storage given", [](WindowGuest& g) { g.state().r[3] = kScratch + 0x100; }},
        {"invisible", [](WindowGuest& g) { g.state().r[6] = 0; }},
        {"document procID", [](WindowGuest& g) { g.state().r[7] = 0; }},
        {"behind", [](WindowGuest& g) { g.state().r[8] = 0; }},
        {"close box", [](WindowGuest& g) { g.state().r[9] = 1; }},
        {"refCon", [](WindowGuest& g) { g.state().r[10] = 5; }},
        {"479 high", [](WindowGuest& g) { g.write_rect(kScratch, 0, 0, 479, 640); }},
        {"641 wide", [](WindowGuest& g) { g.write_rect(kScratch, 0, 0, 480, 641); }},
        {"bounds unreadable", [](WindowGuest& g) { g.state().r[4] = kGuestBase + kGuestSize - 4; }},
        {"bounds odd", [](WindowGuest& g) { g.state().r[4] = kScratch + 1; }},
        {"title of one character", [](WindowGuest& g) { g.memory.write8(kScratch + 8, 1); }},
        {"title unreadable", [](WindowGuest& g) { g.state().r[5] = kGuestBase - 1; }},
        {"no resource fork", [](WindowGuest& g) { g.resources->fileCount = 0; }},
        {"second window", [](WindowGuest& g) { g.window.windowCreated = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowGuest guest;
        ASSERT_EQ(0, guest.prepare());
        guest.new_window_arguments();
        c.change(guest);
        // Copied before the call, so memcmp can show that not even part of a field changed.
        const ClassicWindowState before = guest.window;
        uint32_t pc = 0;
        EXPECT_EQ(2, guest.bridge(window_stubs::kNewCWindow, &pc));
        EXPECT_EQ(window_stubs::kNewCWindow, pc);
        EXPECT_EQ(0, std::memcmp(&before, &guest.window, sizeof before));
        EXPECT_EQ(0, guest.live_handles());
        EXPECT_EQ(0u, guest.memory.read32(kCallerStack + 20));
    }
}

// NewCWindow makes its objects in order and does not release earlier ones when a later step fails,
// so each block checks exactly what exists at the point of failure.
TEST(WindowCreate, FailuresAfterAllocationsLeaveWhatWasMade) {
    // No 'clut' 128: refused before anything is made.
    {
        // The fork holds only the PICT, so the 'clut' lookup fails before any allocation.
        WindowGuest guest(kZoneBLength, false);
        ASSERT_EQ(0, guest.prepare());
        guest.new_window_arguments();
        EXPECT_EQ(2, guest.bridge(window_stubs::kNewCWindow));
        EXPECT_EQ(0, guest.live_handles());
        EXPECT_EQ(0u, guest.window.clutHandle);
    }
    // No prepared screen: the clut handle stays allocated.
    {
        // No prepare call here: the clut is copied into a handle before the missing screen is
        // noticed, and that handle stays live.
        WindowGuest guest;
        guest.new_window_arguments();
        EXPECT_EQ(2, guest.bridge(window_stubs::kNewCWindow));
        EXPECT_EQ(1, guest.live_handles());
        EXPECT_NE(0u, guest.window.clutHandle);
        EXPECT_EQ(0u, guest.window.windowPort);
        EXPECT_EQ(0u, guest.window.windowCreated);
    }
    // The second region cannot be made: port, PixMap, clut and the first region stay.
    {
        WindowGuest guest;
        ASSERT_EQ(0, guest.prepare());
        GuestState& s = guest.state();
        // 61 four-byte handles; with the clut, the PixMap and visRgn the test expects 64 live
        // handles, and clipRgn is the first allocation that fails.
        for (int i = 0; i < 64 - 3; ++i) ASSERT_EQ(0, classic_new_handle(guest.zone.get(), &s, 4, 1));
        guest.new_window_arguments();
        EXPECT_EQ(2, guest.bridge(window_stubs::kNewCWindow));
        const ClassicWindowState& w = guest.window;
        EXPECT_EQ(0u, w.windowCreated);
        EXPECT_NE(0u, w.clutHandle);
        EXPECT_NE(0u, w.windowPort);
        EXPECT_NE(0u, w.windowPixMap);
        EXPECT_NE(0u, w.visRgn);
        EXPECT_EQ(0u, w.clipRgn);
        EXPECT_EQ(0u, w.grayRgn);
        EXPECT_EQ(64, guest.live_handles());
        // The menu bar height is recorded only once creation completes, so it stays 0 here.
        EXPECT_EQ(0u, w.menuBarHeight);
        EXPECT_EQ(0u, guest.memory.read32(kCallerStack + 20));
    }
}

}  // namespace
