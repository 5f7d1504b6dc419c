// The loading progress control and the exact bytes of its bar.
#include <gtest/gtest.h>

#include <functional>

#include "tests/toolbox/windows/window_test_support.h"

namespace {

using namespace window_test;

// Neither 0, the bar's ink, nor 255, its paper, so a pixel the control never touched stays
// recognisable.
constexpr uint8_t kBackground = 9;
constexpr QdRect kBar{300, 220, 312, 420};  // 200 wide, 12 high

// Each test starts with an open window whose screen is all background, and with NewControl's
// arguments already staged in registers and memory.
class LoadingBar : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(guest.open_window());
        guest.window.liveStage = 1;
        // Painting the whole screen makes any stray write outside the bar show up in the
        // full-screen comparison.
        std::memset(guest.screen(), kBackground, kScreenBytes);
        new_control_arguments(kBar);
    }

    // Stages NewControl: r3 owner port, r4 bounds, r5 an empty Pascal title, r6 visible, r7 value,
    // r8 minimum, r9 maximum, r10 procID; the ninth argument, refCon, lies in the caller's
    // parameter area at stack plus 56.
    void new_control_arguments(const QdRect& bounds) {
        guest.write_rect(kScratch, bounds.top, bounds.left, bounds.bottom, bounds.right);
        guest.memory.write8(kScratch + 8, 0);
        guest.memory.write32(kCallerStack + 56, 0);  // refCon
        GuestState& s = guest.state();
        s.r[3] = guest.window.windowPort;
        s.r[4] = kScratch;
        s.r[5] = kScratch + 8;
        s.r[6] = 1;
        s.r[7] = 0;
        s.r[8] = 0;
        // The maximum 489 and procID 17728 are accepted here; the refusal cases show that 488 and
        // 0 are not.
        s.r[9] = 489;
        s.r[10] = 17728;
    }

    // Passes the current control handle in r3 and the optional argument in r4, as the control
    // calls expect.
    int control_call(uint32_t stub, uint32_t r4 = 0) {
        guest.state().r[3] = guest.window.progressControl;
        guest.state().r[4] = r4;
        return guest.bridge(stub);
    }

    // The screen expected with the bar drawn at `filled` columns.
    std::vector<uint8_t> bar_screen(const QdRect& bar, int32_t filled) const {
        // Background everywhere except the bar, whose one-pixel border is 0 and whose interior is
        // 0 where x - left is at most `filled`, 255 elsewhere; filled 40 inks columns 221 to 260
        // and leaves 261 to 418 as paper.
        std::vector<uint8_t> expected(kScreenBytes, kBackground);
        for (int32_t y = bar.top; y < bar.bottom; ++y) {
            for (int32_t x = bar.left; x < bar.right; ++x) {
                const bool border =
                    y == bar.top || y == bar.bottom - 1 || x == bar.left || x == bar.right - 1;
                expected[static_cast<size_t>(y) * 640 + x] = border || x - bar.left <= filled ? 0 : 255;
            }
        }
        return expected;
    }

    // Names the first mismatching pixel by row and column, which reads better than a bare memcmp
    // result; "none" means the screens are equal.
    std::string first_difference(const std::vector<uint8_t>& expected) {
        for (size_t i = 0; i < expected.size(); ++i) {
            if (guest.screen()[i] != expected[i]) {
                return "row " + std::to_string(i / 640) + " column " + std::to_string(i % 640) +
                       ": expected " + std::to_string(expected[i]) + ", got " +
                       std::to_string(guest.screen()[i]);
            }
        }
        return "none";
    }

    WindowGuest guest;
};

TEST_F(LoadingBar, NewControlDrawsAnEmptyFrame) {
    ASSERT_EQ(0, guest.bridge(window_stubs::kNewControl));
    const ClassicWindowState& w = guest.window;
    EXPECT_NE(0u, w.progressControl);
    // The new control handle is also returned in r3.
    EXPECT_EQ(w.progressControl, guest.state().r[3]);
    EXPECT_EQ(0, w.progressValue);
    EXPECT_EQ(489, w.progressMaximum);
    EXPECT_EQ(kBar.top, w.progressRect[0]);
    EXPECT_EQ(kBar.left, w.progressRect[1]);
    EXPECT_EQ(kBar.bottom, w.progressRect[2]);
    EXPECT_EQ(kBar.right, w.progressRect[3]);
    const std::vector<uint8_t> expected = bar_screen(kBar, 0);
    EXPECT_EQ(0, std::memcmp(guest.screen(), expected.data(), kScreenBytes)) << first_difference(expected);
    // Inside the frame everything is still paper.
    EXPECT_EQ(255, guest.screen()[(kBar.top + 1) * 640 + kBar.left + 1]);
}

TEST_F(LoadingBar, SetControlValueClampsAndDrawsExactly) {
    ASSERT_EQ(0, guest.bridge(window_stubs::kNewControl));
    struct Case {
        uint32_t r4;
        int16_t stored;
        int32_t filled;  // (200 - 2) x value / 489
    };
    // The fill is truncated: 198 x 244 = 48312, which divided by 489 is 98.8 and is drawn as 98;
    // 198 x 100 / 489 = 40.5 becomes 40.
    const Case cases[] = {
        {0xFFFFFFFBu, 0, 0},                                                     // -5
        {600, 489, 198},                                                         // above the maximum
        {0x12340064u, 100, 40},                                                  // only the low 16 bits: 100
        {489, 489, 198},        {244, 244, 98}, {0, 0, 0}, {0x0000FFFFu, 0, 0},  // -1 in the low half
    };
    // loadingUpdates counts every SetControlValue, clamped ones included.
    uint32_t updates = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r4);
        ASSERT_EQ(0, control_call(window_stubs::kSetControlValue, c.r4));
        EXPECT_EQ(c.stored, guest.window.progressValue);
        EXPECT_EQ(++updates, guest.window.loadingUpdates);
        const std::vector<uint8_t> expected = bar_screen(kBar, c.filled);
        EXPECT_EQ(0, std::memcmp(guest.screen(), expected.data(), kScreenBytes))
            << first_difference(expected);
        ASSERT_EQ(0, control_call(window_stubs::kGetControlValue));
        // GetControlValue returns the stored value sign-extended to 32 bits in r3.
        EXPECT_EQ(static_cast<uint32_t>(int32_t{c.stored}), guest.state().r[3]);
    }
    // At the maximum the whole rectangle is index 0.
    ASSERT_EQ(0, control_call(window_stubs::kSetControlValue, 489));
    for (int32_t y = kBar.top; y < kBar.bottom; ++y) {
        for (int32_t x = kBar.left; x < kBar.right; ++x)
            ASSERT_EQ(0, guest.screen()[y * 640 + x]) << y << "," << x;
    }
    ASSERT_EQ(0, control_call(window_stubs::kGetControlMaximum));
    EXPECT_EQ(489u, guest.state().r[3]);
}

// Status 2 marks arguments the control does not accept, status 1 guest memory that cannot be read;
// in both cases nothing is created, drawn or allocated.
TEST_F(LoadingBar, NewControlRefusals) {
    struct Case {
        const char* name;
        std::function<void()> change;
        int status;
    };
    const Case cases[] = {
        {"procID 0", [this] { guest.state().r[10] = 0; }, 2},
        {"maximum 488", [this] { guest.state().r[9] = 488; }, 2},
        {"another port", [this] { guest.state().r[3] = 0x10301000u; }, 2},
        {"invisible", [this] { guest.state().r[6] = 0; }, 2},
        {"value 1", [this] { guest.state().r[7] = 1; }, 2},
        {"minimum 1", [this] { guest.state().r[8] = 1; }, 2},
        {"title", [this] { guest.memory.write8(kScratch + 8, 3); }, 2},
        {"refCon", [this] { guest.memory.write32(kCallerStack + 56, 1); }, 2},
        {"two pixels high", [this] { guest.write_rect(kScratch, 10, 10, 12, 100); }, 2},
        {"two pixels wide", [this] { guest.write_rect(kScratch, 10, 10, 20, 12); }, 2},
        {"past the right edge", [this] { guest.write_rect(kScratch, 10, 600, 20, 641); }, 2},
        {"negative left", [this] { guest.write_rect(kScratch, 10, -1, 20, 100); }, 2},
        {"bounds unreadable", [this] { guest.state().r[4] = kGuestBase + kGuestSize - 2; }, 1},
        {"title unreadable", [this] { guest.state().r[5] = kGuestBase - 1; }, 1},
        {"refCon unreadable", [this] { guest.state().r[1] = 0x0FFFFF00u; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_control_arguments(kBar);
        // Restores the stack pointer, which the refCon case moves onto unreadable memory.
        guest.state().r[1] = kCallerStack;
        c.change();
        // Counted after the change, since the window already owns handles.
        const int handles = guest.live_handles();
        EXPECT_EQ(c.status, guest.bridge(window_stubs::kNewControl));
        EXPECT_EQ(0u, guest.window.progressControl);
        EXPECT_EQ(handles, guest.live_handles());
        EXPECT_EQ(kBackground, guest.screen()[kBar.top * 640 + kBar.left]);
    }
}

// Only one control may exist: a second NewControl and a call naming a different handle are
// refused, DisposeControl frees its handle, and the old handle stops working until a new control
// is made.
TEST_F(LoadingBar, OneControlAtATimeAndDisposal) {
    ASSERT_EQ(0, guest.bridge(window_stubs::kNewControl));
    const uint32_t control = guest.window.progressControl;
    // Restaged because the previous bridge call left the control handle in r3.
    new_control_arguments(kBar);
    EXPECT_EQ(2, guest.bridge(window_stubs::kNewControl)) << "a second control";
    guest.state().r[3] = control + 4;
    EXPECT_EQ(2, guest.bridge(window_stubs::kGetControlValue)) << "another handle";
    const int handles = guest.live_handles();
    ASSERT_EQ(0, control_call(window_stubs::kDisposeControl));
    EXPECT_EQ(0u, guest.window.progressControl);
    EXPECT_EQ(handles - 1, guest.live_handles());
    guest.state().r[3] = control;
    EXPECT_EQ(2, guest.bridge(window_stubs::kSetControlValue)) << "no control any more";
    new_control_arguments(kBar);
    EXPECT_EQ(0, guest.bridge(window_stubs::kNewControl)) << "a new one after disposal";
}

}  // namespace
