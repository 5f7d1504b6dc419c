// Fills and DrawPicture: exactly the bytes they write.
#include <gtest/gtest.h>

#include <functional>

#include "tests/toolbox/windows/window_test_support.h"
#include "toolbox/quickdraw/gworld_create.h"
#include "toolbox/quickdraw/region_rect.h"

namespace {

using namespace window_test;

// The screen is filled with a value that neither painting (255) nor an all-zero palette (index 0)
// produces, so every written pixel shows.
constexpr uint8_t kBackground = 7;
constexpr uint32_t kPictType = 0x50494354u;

// Every test starts with an open, live window as the current port and a screen of background
// pixels.
class Drawing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(guest.open_window());
        guest.window.liveStage = 1;
        std::memset(guest.screen(), kBackground, kScreenBytes);
    }

    // The screen expected when exactly the rectangle was filled with 255.
    std::vector<uint8_t> filled(int32_t top, int32_t left, int32_t bottom, int32_t right) const {
        // The screen is 640 pixels wide, row-major, with half-open bounds. For example, {2, 3, 5,
        // 7} sets rows 2 to 4 and columns 3 to 6, which is 12 pixels.
        std::vector<uint8_t> expected(kScreenBytes, kBackground);
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) expected[static_cast<size_t>(y) * 640 + x] = 255;
        }
        return expected;
    }

    // First differing pixel, for failure messages.
    std::string first_difference(const std::vector<uint8_t>& expected) {
        const uint8_t* actual = guest.screen();
        for (size_t i = 0; i < expected.size(); ++i) {
            if (actual[i] != expected[i]) {
                return "row " + std::to_string(i / 640) + " column " + std::to_string(i % 640) +
                       ": expected " + std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
            }
        }
        return "none";
    }

    bool screen_is(const std::vector<uint8_t>& expected) {
        return std::memcmp(guest.screen(), expected.data(), kScreenBytes) == 0;
    }

    // Sets the window's clip region to a single rectangle.
    void set_clip(int32_t top, int32_t left, int32_t bottom, int32_t right) {
        ASSERT_EQ(0, classic_region_set(guest.zone.get(), &guest.state(), guest.window.clipRgn,
                                        QdRect{top, left, bottom, right}));
    }

    WindowGuest guest;
};

// The painted area is the rectangle cut to the clip and to the 480 × 640 window. An empty result
// paints nothing.
TEST_F(Drawing, PaintRectFillsExactlyTheClippedRectangle) {
    struct Case {
        const char* name;
        QdRect rect;
        QdRect clip;
        QdRect painted;  // what ends up 255
    };
    const Case cases[] = {
        {"small", {2, 3, 5, 7}, {0, 0, 480, 640}, {2, 3, 5, 7}},
        {"whole window clipped", {0, 0, 480, 640}, {10, 10, 20, 20}, {10, 10, 20, 20}},
        {"bottom-right corner", {470, 630, 480, 640}, {0, 0, 480, 640}, {470, 630, 480, 640}},
        {"clip outside the window", {400, 600, 480, 640}, {-50, -50, 900, 900}, {400, 600, 480, 640}},
        {"clip leaves nothing", {0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}},
        {"empty rectangle", {5, 5, 5, 9}, {0, 0, 480, 640}, {0, 0, 0, 0}},
    };
    // Tracks the expected paintedCount across cases, because the fixture never resets it.
    uint32_t painted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(guest.screen(), kBackground, kScreenBytes);
        set_clip(c.clip.top, c.clip.left, c.clip.bottom, c.clip.right);
        guest.write_rect(kScratch, c.rect.top, c.rect.left, c.rect.bottom, c.rect.right);
        // r3 carries the guest address of the rectangle.
        guest.state().r[3] = kScratch;
        ASSERT_EQ(0, guest.bridge(window_stubs::kPaintRect));
        const std::vector<uint8_t> expected =
            filled(c.painted.top, c.painted.left, c.painted.bottom, c.painted.right);
        EXPECT_TRUE(screen_is(expected)) << first_difference(expected);
        // The counter advances even when the clip or an empty rectangle leaves nothing painted.
        EXPECT_EQ(++painted, guest.window.paintedCount) << "every fill counts";
    }
}

// A rectangle is refused when it is out of order or outside 0..480 and 0..640, when its 8 bytes
// are unreadable or start at an odd address, or when the window is not the current port. Each
// refusal returns 2 with pc still at the stub, and nothing is drawn or counted.
TEST_F(Drawing, PaintRectRefusals) {
    struct Case {
        const char* name;
        QdRect rect;
        uint32_t address;
        bool other_port;
    };
    const Case cases[] = {
        {"top -1", {-1, 0, 10, 10}, kScratch, false},
        {"left -1", {0, -1, 10, 10}, kScratch, false},
        {"bottom above top", {10, 0, 9, 10}, kScratch, false},
        {"right before left", {0, 10, 10, 9}, kScratch, false},
        {"bottom 481", {0, 0, 481, 10}, kScratch, false},
        {"right 641", {0, 0, 10, 641}, kScratch, false},
        {"unreadable", {0, 0, 1, 1}, kGuestBase + kGuestSize - 6, false},
        {"odd address", {0, 0, 1, 1}, kScratch + 1, false},
        {"window not the current port", {0, 0, 1, 1}, kScratch, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guest.write_rect(kScratch, c.rect.top, c.rect.left, c.rect.bottom, c.rect.right);
        guest.gworld.currentPort = c.other_port ? 0 : guest.window.windowPort;
        guest.state().r[3] = c.address;
        uint32_t pc = 0;
        EXPECT_EQ(2, guest.bridge(window_stubs::kPaintRect, &pc));
        EXPECT_EQ(window_stubs::kPaintRect, pc);
        EXPECT_EQ(0u, guest.window.paintedCount);
        EXPECT_TRUE(screen_is(std::vector<uint8_t>(kScreenBytes, kBackground)));
    }
}

// PaintRgn fills the region's bounding box. An address 4 bytes into the region is refused with 2.
TEST_F(Drawing, PaintRgnFillsTheRegionsBox) {
    ASSERT_EQ(0, classic_region_new(guest.zone.get(), &guest.state()));
    const uint32_t region = guest.state().r[3];
    ASSERT_EQ(0, classic_region_set(guest.zone.get(), &guest.state(), region, QdRect{100, 200, 103, 260}));
    guest.state().r[3] = region;
    ASSERT_EQ(0, guest.bridge(window_stubs::kPaintRgn));
    const std::vector<uint8_t> expected = filled(100, 200, 103, 260);
    EXPECT_TRUE(screen_is(expected)) << first_difference(expected);
    EXPECT_EQ(1u, guest.window.paintedCount);
    guest.state().r[3] = region + 4;  // not a region
    EXPECT_EQ(2, guest.bridge(window_stubs::kPaintRgn));
}

// The loading preview is a 298 × 144 RGBA image with opaque alpha and varied colours. The handle
// is registered as picture ID 1 in loaded slot 10.
class DrawPicture : public Drawing {
  protected:
    void SetUp() override {
        Drawing::SetUp();
        loading_image.assign(298 * 144 * 4, 0);
        for (size_t i = 0; i < 298 * 144; ++i) {
            loading_image[4 * i] = static_cast<uint8_t>(i * 31);
            loading_image[4 * i + 1] = static_cast<uint8_t>(i * 17);
            loading_image[4 * i + 2] = static_cast<uint8_t>(i * 5);
            loading_image[4 * i + 3] = 255;
        }
        guest.window.loadingPreview = loading_image.data();
        guest.window.loadingPreviewLength = loading_image.size();
        picture_handle = 0x10301000u;
        add_loaded(10, picture_handle, 1);
    }

    void add_loaded(uint32_t slot, uint32_t handle, int16_t id) {
        // The LoadedResource fields are given in order as type, handle, ID, reference number, and
        // 1 for live (the Refusals case turns live off).
        guest.resources->loaded[slot] = LoadedResource{kPictType, handle, id, kResRefGame, 1};
    }

    // r3 carries the picture handle and r4 the address of the destination rectangle.
    int draw(uint32_t handle, int32_t top, int32_t left, int32_t bottom, int32_t right) {
        guest.write_rect(kScratch, top, left, bottom, right);
        guest.state().r[3] = handle;
        guest.state().r[4] = kScratch;
        return guest.bridge(window_stubs::kDrawPicture);
    }

    std::vector<uint8_t> loading_image;
    uint32_t picture_handle = 0;
};

// The fixture's palette is all zero, so every colour maps to index 0. Only the 298 × 144 area at
// the origin changes.
TEST_F(DrawPicture, AllZeroPaletteGivesIndexZeroEverywhere) {
    ASSERT_EQ(0, draw(picture_handle, 0, 0, 144, 298));
    std::vector<uint8_t> expected(kScreenBytes, kBackground);
    for (int y = 0; y < 144; ++y) std::memset(expected.data() + y * 640, 0, 298);
    EXPECT_TRUE(screen_is(expected)) << first_difference(expected);
    EXPECT_EQ(1u, guest.window.pictureCount);
}

// Each pixel takes the palette entry nearest in RGB, with the lowest index winning a tie, and
// palette alpha is ignored. For example, (200, 200, 200) is 50 away per channel from the 250 greys
// but much farther from (40, 80, 120) and black, so it takes grey entry 0.
TEST_F(DrawPicture, NearestColourWithTheLowestIndexOnATie) {
    DisplayPalette& palette = *guest.palette;
    for (int i = 0; i < 256; ++i) {
        palette.rgba[i][0] = palette.rgba[i][1] = palette.rgba[i][2] = 250;  // far from everything below
        palette.rgba[i][3] = 255;
    }
    const uint8_t shared[3] = {40, 80, 120};
    for (int index : {3, 7}) {
        palette.rgba[index][0] = shared[0];
        palette.rgba[index][1] = shared[1];
        palette.rgba[index][2] = shared[2];
    }
    palette.rgba[9][0] = 0;
    palette.rgba[9][1] = 0;
    palette.rgba[9][2] = 0;
    palette.rgba[9][3] = 0;  // palette alpha does not count
    struct Pixel {
        uint8_t r, g, b;
        uint8_t index;
    };
    const Pixel pixels[] = {
        {40, 80, 120, 3},    // exact, tie between 3 and 7
        {42, 79, 118, 3},    // near, tie again
        {250, 250, 250, 0},  // exact match of many entries: the first
        {1, 2, 0, 9},        // nearest to black
        {200, 200, 200, 0},  // nearest to the grey entries, the first of them
    };
    for (size_t i = 0; i < 298 * 144; ++i) {
        const Pixel& p = pixels[i % 5];
        loading_image[4 * i] = p.r;
        loading_image[4 * i + 1] = p.g;
        loading_image[4 * i + 2] = p.b;
    }
    // The 298 × 144 image is placed at row 10, column 20. The three checks after the loop confirm
    // that the pixels just outside it stay as they were.
    ASSERT_EQ(0, draw(picture_handle, 10, 20, 154, 318));
    const uint8_t* screen = guest.screen();
    for (size_t i = 0; i < 298 * 144; ++i) {
        const size_t y = i / 298;
        const size_t x = i % 298;
        ASSERT_EQ(pixels[i % 5].index, screen[(10 + y) * 640 + 20 + x]) << "pixel " << i;
    }
    EXPECT_EQ(kBackground, screen[9 * 640 + 20]);
    EXPECT_EQ(kBackground, screen[10 * 640 + 19]);
    EXPECT_EQ(kBackground, screen[10 * 640 + 318]);
}

// Pixels are written in row-major order and each must have alpha 255. The pixel with alpha 254 at
// row 2, column 5 stops the draw with status 2. Pixels already written stay at index 0, and
// pictureCount does not advance.
TEST_F(DrawPicture, RefusedAlphaLeavesThePixelsWrittenBeforeIt) {
    const size_t refused = 298 * 2 + 5;  // row 2, column 5
    loading_image[4 * refused + 3] = 254;
    EXPECT_EQ(2, draw(picture_handle, 0, 0, 144, 298));
    const uint8_t* screen = guest.screen();
    for (size_t i = 0; i < refused; ++i) ASSERT_EQ(0, screen[(i / 298) * 640 + i % 298]) << i;
    for (size_t i = refused; i < 298 * 144; ++i)
        ASSERT_EQ(kBackground, screen[(i / 298) * 640 + i % 298]) << i;
    EXPECT_EQ(0u, guest.window.pictureCount);
}

// The rectangle must lie on the screen and match the image size exactly. The loaded entry must be
// live, the preview must exist with the exact length, the picture ID must have an image, and the
// window must be current. Each failure returns 2 and draws nothing.
TEST_F(DrawPicture, Refusals) {
    struct Case {
        const char* name;
        std::function<void()> change;
        QdRect rect;
    };
    const Case cases[] = {
        {"right edge 641", [] {}, {0, 343, 144, 641}},
        {"bottom 481", [] {}, {337, 0, 481, 298}},
        {"one row short", [] {}, {0, 0, 143, 298}},
        {"negative top", [] {}, {-1, 0, 143, 298}},
        {"unknown handle", [this] { guest.resources->loaded[10].live = 0; }, {0, 0, 144, 298}},
        {"no image", [this] { guest.window.loadingPreview = nullptr; }, {0, 0, 144, 298}},
        {"image of the wrong length", [this] { guest.window.loadingPreviewLength -= 4; }, {0, 0, 144, 298}},
        {"picture without an image", [this] { guest.resources->loaded[10].id = 2; }, {0, 0, 144, 298}},
        {"window not current", [this] { guest.gworld.currentPort = 0; }, {0, 0, 144, 298}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State is restored before each change, so one case's change does not carry into the next.
        add_loaded(10, picture_handle, 1);
        guest.window.loadingPreview = loading_image.data();
        guest.window.loadingPreviewLength = loading_image.size();
        guest.gworld.currentPort = guest.window.windowPort;
        c.change();
        EXPECT_EQ(2, draw(picture_handle, c.rect.top, c.rect.left, c.rect.bottom, c.rect.right));
        EXPECT_EQ(0u, guest.window.pictureCount);
        EXPECT_TRUE(screen_is(std::vector<uint8_t>(kScreenBytes, kBackground)));
    }
}

// For the same handle, the later slot 900 names PICT 1000. Its 198 × 113 preview then sets the
// size, and the 298 × 144 rectangle is refused.
TEST_F(DrawPicture, TheLastMatchingLoadedEntryNamesThePicture) {
    std::vector<uint8_t> preview(198 * 113 * 4, 255);
    guest.window.picturePreview = preview.data();
    guest.window.picturePreviewLength = preview.size();
    add_loaded(900, picture_handle, 1000);  // a later entry for the same handle wins
    EXPECT_EQ(2, draw(picture_handle, 0, 0, 144, 298)) << "now PICT 1000, 198 x 113";
    ASSERT_EQ(0, draw(picture_handle, 0, 0, 113, 198));
    EXPECT_EQ(1u, guest.window.pictureCount);
}

// Picture ID 0 uses the 372 × 112 title preview, which has RGB 0 and alpha 255. Once the GWorld is
// the current port, the drawing goes into its pixels and must fit its 200 × 400 block, even where
// the screen would have room.
TEST_F(DrawPicture, TitleGoesIntoTheGWorldAndMustFitItsBlock) {
    std::vector<uint8_t> title(372 * 112 * 4, 0);
    for (size_t i = 3; i < title.size(); i += 4) title[i] = 255;
    guest.window.titlePreview = title.data();
    guest.window.titlePreviewLength = title.size();
    add_loaded(11, 0x10302000u, 0);
    // r3 is restored after classic_gworld_create, so whatever that call leaves in it does not
    // carry into the draws below.
    const uint32_t saved_r3 = guest.state().r[3];
    ASSERT_EQ(0, classic_gworld_create(&guest.gworld, guest.zone.get(), &guest.state(), 0, 0, 200, 400,
                                       guest.window.clutHandle));
    guest.state().r[3] = saved_r3;

    // Not the current port yet.
    EXPECT_EQ(2, draw(0x10302000u, 0, 0, 112, 372));
    guest.gworld.currentPort = guest.gworld.port;
    PixelView view{};
    ASSERT_EQ(0, classic_gworld_pixels_view(&guest.gworld.pixels, guest.zone.get(), &guest.state(), &view));
    std::memset(view.pixels, kBackground, view.size);
    // Inside the screen's 480 x 640 but past the GWorld's 200 x 400 block.
    EXPECT_EQ(2, draw(0x10302000u, 100, 0, 212, 372));
    EXPECT_EQ(2, draw(0x10302000u, 0, 100, 112, 472));
    for (uint64_t i = 0; i < view.size; ++i) ASSERT_EQ(kBackground, view.pixels[i]) << i;
    // Row 88 plus 112 gives 200, and column 28 plus 372 gives 400, so the title exactly reaches
    // the block's bottom-right corner.
    ASSERT_EQ(0, draw(0x10302000u, 88, 28, 200, 400));
    EXPECT_EQ(0, view.pixels[88 * view.rowBytes + 28]);
    EXPECT_EQ(0, view.pixels[199 * view.rowBytes + 399]);
    EXPECT_EQ(kBackground, view.pixels[87 * view.rowBytes + 28]);
    EXPECT_EQ(kBackground, view.pixels[88 * view.rowBytes + 27]);
    EXPECT_TRUE(screen_is(std::vector<uint8_t>(kScreenBytes, kBackground))) << "the window is not drawn into";
}

}  // namespace
