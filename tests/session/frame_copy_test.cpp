// The frame copy-out: the window's 8-bit pixels through the display palette
// into a host RGBA buffer, and the sizes and states it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "guest/core/guest_memory.h"
#include "session/exploration.h"
#include "tests/session/session_test_support.h"
#include "toolbox/quickdraw/device.h"
#include "toolbox/windows/bridge.h"

namespace {

using session_test::hex;
using session_test::image_of;
using session_test::SessionGround;

// The window size that make_window asks for and that every pixel loop walks; with 4 output bytes a
// pixel, one output row of 640 pixels is 2560 bytes.
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// Each test starts from a fresh session with the mod plugin enabled and a filled display palette;
// tests that need a window call make_window themselves, so the refusal tests can run before one
// exists.
class FrameCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(ground.create(), nullptr);
        ASSERT_EQ(exploration_enable_mod_plugin(session(), &state(), plugin.data(), plugin.size()), 0);
        // A palette whose four bytes are different for every index.
        for (uint32_t i = 0; i < 256; ++i) {
            // Worked entry: index 200 gets bytes 200, 55 (200 ^ 0xFF), 88 (600 mod 256) and 228
            // (0x80 | 100). The factor 3 is odd, so byte 2 never repeats between indices either,
            // and a swapped byte or a wrong index shows up in the compare.
            uint8_t* entry = session()->displayPalette.rgba[i];
            entry[0] = static_cast<uint8_t>(i);
            entry[1] = static_cast<uint8_t>(i ^ 0xFF);
            entry[2] = static_cast<uint8_t>(i * 3);
            entry[3] = static_cast<uint8_t>(0x80 | (i >> 1));
        }
    }

    Exploration* session() { return ground.session; }
    GuestState& state() { return ground.state(); }

    // What NewCWindow leaves: the window's pixel block in zone B, filled with
    // a pattern that walks through every index.
    void make_window() {
        PixelBlock& block = session()->windowState.windowPixels;
        // The fill below steps by block.rowBytes, not kWidth, so it stays right if the block's
        // rows are wider than the window.
        ASSERT_EQ(classic_gworld_pixels_create(&block, &session()->zoneB, &state(), 0, 0, kHeight, kWidth),
                  0);
        uint8_t* pixels = guest_range(&state(), block.address, block.size);
        ASSERT_NE(pixels, nullptr);
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) pixels[y * block.rowBytes + x] = pixel_at(x, y);
        }
        // The copy-out answers 2 until this flag is set, even when a pixel block exists.
        session()->windowState.windowCreated = 1;
    }

    // Both factors are odd, so any 256 neighbouring x in one row give all 256 indices, and every
    // 640-pixel row uses the whole palette; for example (639, 479) gives 10700 mod 256 = 204.
    static uint8_t pixel_at(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y * 13); }

    SessionGround ground;
    std::vector<uint8_t> plugin = image_of(kPluginImageLength);
};

TEST_F(FrameCopyTest, MinimumOutputGetsEveryPixelThroughThePalette) {
    make_window();
    // The last row needs only its 640 * 4 pixel bytes, not a full stride, so the minimum is
    // 1226240 + 2560 = 1228800 bytes.
    ASSERT_EQ(kFrameRgbaMinimumLength, 479u * 2560u + 640u * 4u);
    // The 0xEE fill makes any output byte the copy skipped show up as a mismatch.
    std::vector<uint8_t> out(kFrameRgbaMinimumLength, 0xEE);
    ASSERT_EQ(exploration_frame_rgba(session(), &state(), out.data(), out.size()), 0);
    int mismatches = 0;
    // Reporting stops after five mismatches, so one broken mapping does not flood the log with
    // 307200 failures.
    for (uint32_t y = 0; y < kHeight && mismatches < 5; ++y) {
        for (uint32_t x = 0; x < kWidth && mismatches < 5; ++x) {
            const uint8_t* expected = session()->displayPalette.rgba[pixel_at(x, y)];
            const uint8_t* actual = out.data() + y * kFrameRgbaStride + x * 4;
            if (std::memcmp(expected, actual, 4) != 0) {
                ++mismatches;
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") index " << hex(pixel_at(x, y)) << ": got "
                              << hex(actual[0]) << " " << hex(actual[1]) << " " << hex(actual[2]) << " "
                              << hex(actual[3]);
            }
        }
    }
}

TEST_F(FrameCopyTest, OneByteShortAnswersOneAndWritesNothing) {
    make_window();
    std::vector<uint8_t> out(kFrameRgbaMinimumLength - 1, 0xEE);
    // Answer 1 is the length refusal; the scan below shows the length is checked before any byte
    // is written.
    EXPECT_EQ(exploration_frame_rgba(session(), &state(), out.data(), out.size()), 1);
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0xEE) {
            ADD_FAILURE() << "byte " << i << " written: " << hex(out[i]);
            break;
        }
    }
    // A null buffer with a large enough length gives the same answer 1.
    EXPECT_EQ(exploration_frame_rgba(session(), &state(), nullptr, kFrameRgbaMinimumLength), 1);
}

TEST_F(FrameCopyTest, NoFrameBeforeTheWindowOrWithoutItsBlock) {
    std::vector<uint8_t> out(kFrameRgbaMinimumLength);
    // Answer 2 covers a missing session, state or window, and a window block that no longer checks
    // out.
    EXPECT_EQ(exploration_frame_rgba(session(), &state(), out.data(), out.size()), 2) << "before NewCWindow";
    EXPECT_EQ(exploration_frame_rgba(nullptr, &state(), out.data(), out.size()), 2);

    make_window();
    EXPECT_EQ(exploration_frame_rgba(session(), nullptr, out.data(), out.size()), 2);
    // A block that is no longer a live zone B block of that size is not read.
    PixelBlock& block = session()->windowState.windowPixels;
    const PixelBlock kept = block;
    // Growing the recorded size by 4 makes it disagree with the zone's own block, and the copy
    // refuses it.
    block.size += 4;
    EXPECT_EQ(exploration_frame_rgba(session(), &state(), out.data(), out.size()), 2) << "size changed";
    // The size is put back first, so the next refusal can only come from the freed block.
    block = kept;
    ASSERT_EQ(classic_dispose_ptr(&session()->zoneB, &state(), block.address), 0);
    EXPECT_EQ(exploration_frame_rgba(session(), &state(), out.data(), out.size()), 2) << "block freed";
}

TEST_F(FrameCopyTest, GameWindowMadeByNewCWindowCopiesOutAsPalette255) {
    GuestState& s = state();
    std::vector<uint8_t> out(kFrameRgbaMinimumLength, 0xEE);
    // The main device is seeded as 640 by 480 at depth 8, and the window test path is enabled;
    // without the window itself the copy still answers 2.
    ASSERT_EQ(classic_qd_seed_device_metadata(&s, kMainDeviceBlock, 640, 480, 8), 0);
    ASSERT_EQ(exploration_enable_window_test(session(), &s), 0);
    EXPECT_EQ(exploration_frame_rgba(session(), &s, out.data(), out.size()), 2) << "before NewCWindow";

    // NewCWindow(nil, &bounds, "\p", visible, plainDBox, inFront, no goAway, refCon 0).
    constexpr uint32_t kBounds = 0x10310000u, kTitle = 0x10310010u;
    // Only bottom (+4) and right (+6) of the bounds rectangle are written; top (+0) and left (+2)
    // are not written here.
    ground.memory.write16(kBounds + 4, 480);
    ground.memory.write16(kBounds + 6, 640);
    s.r[3] = 0;
    s.r[4] = kBounds;
    s.r[5] = kTitle;
    s.r[6] = 1;
    s.r[7] = 2;
    s.r[8] = 0xFFFFFFFFu;
    s.r[9] = 0;
    s.r[10] = 0;
    // The bridge picks the call from the pc value it is given, here the NewCWindow stub.
    uint32_t pc = window_stubs::kNewCWindow;
    ASSERT_EQ(window_exploration_bridge(&session()->windowState, &session()->zoneB, &session()->resources,
                                        &session()->gworld, &session()->displayPalette, &s, &pc),
              0);
    // The new window pointer comes back in r3, and the session's window port must match it.
    EXPECT_EQ(exploration_window_port(session()), s.r[3]);

    ASSERT_EQ(exploration_frame_rgba(session(), &s, out.data(), out.size()), 0);
    // A fresh NewCWindow window reads back as index 255 at every pixel, so each output pixel must
    // equal palette entry 255.
    const uint8_t* white = session()->displayPalette.rgba[255];
    for (uint32_t y = 0; y < kHeight; ++y) {
        const uint8_t* row = out.data() + y * kFrameRgbaStride;
        for (uint32_t x = 0; x < kWidth; ++x) {
            ASSERT_EQ(std::memcmp(row + 4 * x, white, 4), 0) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_F(FrameCopyTest, PaletteBytesReadBackByIndex) {
    // Bytes are addressed flat as 4 * index + byte: 0 and 1 are entry 0's bytes 0 and 1 (0 and 0 ^
    // 0xFF), and 1023 is entry 255's byte 3 (0x80 | 127).
    EXPECT_EQ(exploration_display_palette_byte(session(), 0), 0x00);
    EXPECT_EQ(exploration_display_palette_byte(session(), 1), 0xFF);
    EXPECT_EQ(exploration_display_palette_byte(session(), 4 * 200 + 2), static_cast<uint8_t>(200 * 3));
    EXPECT_EQ(exploration_display_palette_byte(session(), 1023), 0x80 | (255 >> 1));
    // An index past 1023 and a null session both read as 0, which looks the same as a real zero
    // byte such as byte 0.
    EXPECT_EQ(exploration_display_palette_byte(session(), 1024), 0);
    EXPECT_EQ(exploration_display_palette_byte(nullptr, 1), 0);
    make_window();
    EXPECT_EQ(exploration_window_pixels(session()), session()->windowState.windowPixels.address);
    EXPECT_NE(exploration_window_pixels(session()), 0u);
}

TEST_F(FrameCopyTest, TheSourceTestSeesOnePixelOrOnePaletteByteChange) {
    make_window();
    // The kept copy is laid out as the 1024 palette bytes followed by the pixel rows packed at
    // kWidth bytes each, with no rowBytes padding.
    std::vector<uint8_t> last(kFrameSourceLength, 0);
    // The call compares and then stores the current source in last; that is why the "nothing" and
    // "the same again" rows below answer 0.
    ASSERT_EQ(exploration_frame_source_changed(session(), &state(), last.data(), last.size()), 1)
        << "a first look differs from the cleared copy";
    // 1024 + 479 * 640 + 639 = 308223 is the last pixel's byte in the packed copy.
    EXPECT_EQ(last[1024 + 479 * kWidth + 639], pixel_at(639, 479)) << "rows kept packed after the palette";
    EXPECT_EQ(last[4 * 200 + 2], static_cast<uint8_t>(200 * 3));
    const PixelBlock& block = session()->windowState.windowPixels;
    struct Row {
        const char* name;
        std::function<void()> change;
        int answer;
    };
    const Row rows[] = {
        {"nothing", [] {}, 0},
        {"the last pixel",
         [&] { ground.memory.write8(block.address + 479 * block.rowBytes + 639, pixel_at(639, 479) ^ 1); },
         1},
        {"the same again", [] {}, 0},
        {"one palette byte", [&] { session()->displayPalette.rgba[7][1] ^= 0x10; }, 1},
        {"the first pixel", [&] { ground.memory.write8(block.address, pixel_at(0, 0) ^ 0x80); }, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_EQ(exploration_frame_source_changed(session(), &state(), last.data(), last.size()),
                  row.answer);
    }
    // A buffer one byte short, a far shorter one, or a null one is refused with 2.
    EXPECT_EQ(exploration_frame_source_changed(session(), &state(), last.data(), kFrameSourceLength - 1), 2);
    EXPECT_EQ(exploration_frame_source_changed(session(), &state(), last.data(), 100), 2);
    EXPECT_EQ(exploration_frame_source_changed(session(), &state(), nullptr, last.size()), 2);
}

TEST_F(FrameCopyTest, NoSourceTestBeforeTheWindow) {
    std::vector<uint8_t> last(kFrameSourceLength, 0);
    EXPECT_EQ(exploration_frame_source_changed(session(), &state(), last.data(), last.size()), 2);
    EXPECT_EQ(exploration_frame_source_changed(nullptr, &state(), last.data(), last.size()), 2);
}

}  // namespace
