// Presentation over the scripted runtime and a fake clock: the pace of due
// frames under the timer's 8, 8, 9 ms ticks and of the timer itself, and
// which due frames reach the view (only those whose picture can differ from
// the last one's).
#include <gtest/gtest.h>

#include "tests/app/host/probe_test_support.h"

namespace {

using namespace probe_loop;

// The next due frame: two ticks, 8 and 9 ms apart.
void two_ticks(TestHost& h) {
    // Advances the fake clock 17 ms in total, so a due frame on the previous tick is followed by
    // exactly one more due frame, on the second of these ticks.
    for (const uint64_t us : {8000, 9000}) {
        h.now += us;
        h.host->tick();
    }
}

class PresentationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        t.open();
        // A non-empty picture of exactly kFrameBytes makes frameRgba copy it and
        // frameSourceChanged compare it with the last one looked at; an empty picture would count
        // as a change on every look.
        t.runtime.picture.assign(kFrameBytes, 0x40);
    }
    void tickAfter(uint64_t us) {
        t.now += us;
        t.host->tick();
    }
    uint64_t presented() const { return t.host->_presentedFrames; }
    TestHost t;
};

TEST_F(PresentationTest, TimerTicksOf8And8And9MsGiveAFrameEvery16Or17Ms) {
    const uint64_t intervals[] = {8000, 8000, 9000};
    std::vector<uint64_t> due;  // the clock at each look at the game's frame
    int looks = t.runtime.looks;
    // Each 8, 8, 9 cycle is 25 ms, so 360 ticks are 120 cycles, or 3,000 ms of clock.
    for (int i = 0; i < 360; ++i) {  // three seconds of ticks
        tickAfter(intervals[i % 3]);
        // The host looks at the frame's source once for each due frame, so a change in the look
        // count marks the clock time of a due frame.
        if (t.runtime.looks != looks) due.push_back(t.now);
        looks = t.runtime.looks;
    }
    ASSERT_GE(due.size(), 2u);
    for (size_t i = 1; i < due.size(); ++i) {
        const uint64_t gap = due[i] - due[i - 1];
        // A frame two ticks after the last is 8+8 = 16 ms or 8+9 / 9+8 = 17 ms later.
        EXPECT_TRUE(gap == 16000 || gap == 17000) << "frame " << i << " came " << gap << " us after the last";
    }
    EXPECT_EQ(due.size(), 180u) << "60 frames a second";
}

// Qt's timer starts each tick somewhat late; the schedule keeps 120 ticks a
// second on average all the same, and picks up after a stall without hurrying.
TEST(PulseScheduleTest, LateTicksDoNotAddUp) {
    for (const uint64_t lateUS : {0, 300, 900}) {
        SCOPED_TRACE(lateUS);
        ProbePulseSchedule schedule;
        uint64_t now = 5'000'000;
        const uint64_t start = now;
        int interval = schedule.start(now);
        for (int i = 0; i < 1200; ++i) {
            // Each tick arrives lateUS after the interval the schedule asked for; if lateness
            // added up, 900 us over 1,200 ticks would add 1.08 s, far outside the 2 ms allowed.
            now += uint64_t(interval) * 1000 + lateUS;
            interval = schedule.tick(now);
            ASSERT_GE(interval, 1);
            ASSERT_LE(interval, 9);
        }
        const double seconds = double(now - start) / 1e6;
        EXPECT_NEAR(seconds, 10.0, 0.002) << "1,200 ticks";
    }
    ProbePulseSchedule schedule;
    schedule.start(0);
    // After 500 ms without a tick, the next interval is a normal 8 ms rather than a run of short
    // ones to catch up.
    EXPECT_EQ(schedule.tick(500'000), 8) << "after a stall the grid starts again";
}

TEST_F(PresentationTest, ADueFrameReachesTheViewOnlyWhenItsPictureCanHaveChanged) {
    struct Row {
        const char* name;
        std::function<void(TestHost&)> change;
        bool presented;
    };
    // Each row's change is made after the second due frame, and the row says whether the third due
    // frame is presented.
    const Row rows[] = {
        {"nothing changed", [](TestHost&) {}, false},
        {"one byte of the game's frame", [](TestHost& h) { h.runtime.picture[640 * 4 * 479 + 6] ^= 1; },
         true},
        {"the scene's model", [](TestHost& h) { h.renderer->digest = 42; }, true},
        {"a renderer that keeps no digest", [](TestHost& h) { h.renderer->digest.reset(); }, true},
        {"a cross-fade in progress", [](TestHost& h) { h.renderer->moving = true; }, true},
        {"the pointer over a drawn scene", [](TestHost& h) { h.view().pointer = QPointF(100, 80); }, true},
        {"the pointer over the game's own picture",
         [](TestHost& h) {
             // Without a supported renderer the view shows the game's picture, so the pointer
             // alone does not make the frame differ.
             h.renderer->supported = false;
             h.view().pointer = QPointF(100, 80);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh host for each row, so every counter starts from zero.
        TestHost h;
        h.open();
        h.runtime.picture.assign(kFrameBytes, 0x40);
        h.now += 8000;
        h.host->tick();
        // The host's last time is the clock at open, so the first 8 ms tick makes a frame due.
        ASSERT_EQ(h.host->_presentedFrames, 1u) << "the first due frame always reaches the view";
        two_ticks(h);
        ASSERT_EQ(h.host->_presentedFrames, 1u) << "an unchanged frame does not";
        row.change(h);
        const int preserves = h.renderer->preserves;
        two_ticks(h);
        EXPECT_EQ(h.runtime.looks, 3) << "every due frame is looked at";
        // Only the row that changes a byte makes the source differ, so only it copies the frame
        // again; the other presenting rows present the frame already copied.
        EXPECT_EQ(h.runtime.frames, row.name == std::string("one byte of the game's frame") ? 2 : 1)
            << "and copied out when its source changed";
        EXPECT_EQ(h.host->_presentedFrames, row.presented ? 2u : 1u);
        // The renderer preserves art from the bitmap once for each presented frame.
        EXPECT_EQ(h.renderer->preserves, preserves + (row.presented ? 1 : 0));
        // Byte 6 of the last row is the blue byte of its second pixel; the view's bitmap matches
        // the game's frame whether or not the byte was flipped.
        EXPECT_EQ(h.view().bitmap.constBits()[640 * 4 * 479 + 6], h.runtime.picture[640 * 4 * 479 + 6]);
    }
}

TEST_F(PresentationTest, TheViewDrawsTheFrameTakenInAndOnlyItsChanges) {
    t.runtime.picture[0] = 0x12;  // red, green, blue, alpha of the first pixel
    t.runtime.picture[1] = 0x34;
    t.runtime.picture[2] = 0x56;
    tickAfter(8000);
    EXPECT_EQ(t.view().picture().format(), QImage::Format_RGB32);
    // RGB32 gives every pixel an alpha of 0xFF over its red, green and blue; the untouched last
    // pixel keeps the 0x40 fill.
    EXPECT_EQ(t.view().picture().pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(t.view().picture().pixel(639, 479), 0xFF404040u);
    // Grabbing renders the widget, so this checks the colour actually drawn and not only the
    // stored picture.
    const QImage shown = t.view().grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0x12, 0x34, 0x56));
    // A cache key that stays the same shows that no new image was made from the unchanged frame.
    const qint64 key = t.view().picture().cacheKey();
    two_ticks(t);
    EXPECT_EQ(t.runtime.looks, 2);
    EXPECT_EQ(t.view().picture().cacheKey(), key) << "an equal frame is not converted again";
}

TEST_F(PresentationTest, AStorageCheckStopPresentsEvenAnUnchangedFrame) {
    // Mode 2; the second tick is only 8 ms after the first frame, and its run is scripted to stop
    // with kRunStopped.
    TestHost check(2);
    check.open();
    check.runtime.picture.assign(kFrameBytes, 0x40);
    check.now += 8000;
    check.host->tick();
    check.runtime.runs = {{kRunStopped, 0x10001000u}};
    check.now += 8000;
    check.host->tick();
    EXPECT_EQ(check.host->_presentedFrames, 2u);
}

}  // namespace
