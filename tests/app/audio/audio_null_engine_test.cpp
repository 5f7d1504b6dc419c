// The silent engine under a fake clock.
#include "app/audio/audio_null_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/audio/classic_audio_convert.h"

namespace {

const double kRate = classic_audio_rate(0x56EE8BA3u);  // 22,254.545 Hz

class NullEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine.start());
        player = engine.makePlayer({1, kRate});
        ASSERT_NE(player, nullptr);
    }

    // Schedules `frames` frames that record their completion's order.
    void schedule(uint32_t frames) {
        auto buffer = AudioPcmBuffer::make({1, kRate}, frames);
        buffer->setFrameLength(frames);
        // Ids count up from 0 in scheduling order, so `done` shows the order in which the
        // completions fired.
        const int id = scheduled++;
        player->schedule(buffer, AudioCompletionType::DataConsumed, [this, id]() { done.push_back(id); });
    }
    // Moves the fake clock to `us` microseconds and runs one tick, where completions fire. Returns
    // how many have fired so far.
    size_t at(uint64_t us) {
        now = us;
        engine.tick();
        return done.size();
    }

    // Declared before the engine, so it is initialised before the engine that reads it is built.
    uint64_t now = 0;
    NullAudioEngine engine{[this]() { return now; }, false};
    // Declared after the engine, so it is destroyed before it.
    std::unique_ptr<AudioPlayer> player;
    int scheduled = 0;
    std::vector<int> done;
};

TEST_F(NullEngineTest, ABufferCompletesWhenTheClockPassesItsEnd) {
    schedule(1000);
    player->play();
    EXPECT_EQ(at(44934), 0u) << "1,000 frames last 44.9346 ms";
    EXPECT_EQ(at(44935), 1u);
    EXPECT_EQ(at(1000000), 1u) << "completed once";
}

TEST_F(NullEngineTest, ConsecutiveBuffersLeaveNoGap) {
    schedule(1000);
    player->play();
    EXPECT_EQ(at(30000), 0u);
    schedule(1000);  // scheduled while the first plays: starts at its end
    EXPECT_EQ(at(44935), 1u);
    // At kRate, 2,000 frames take 89,869.3 µs. The second buffer ends there only if it began
    // exactly where the first one ended.
    EXPECT_EQ(at(89869), 1u);
    EXPECT_EQ(at(89870), 2u) << "2,000 frames end at 89.8693 ms";
    // A late tick completes every buffer it passed, in order.
    schedule(1000);
    schedule(1000);
    schedule(1000);
    // The five buffers run back to back to 224,673.2 µs. At 224,673 the fifth is still a fraction
    // of a microsecond short, while the fourth ended at 179,738.6.
    EXPECT_EQ(at(224673), 4u);
    EXPECT_EQ(at(224674), 5u);
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(NullEngineTest, ABufferScheduledUpToTenTicksLateStillFollowsOn) {
    schedule(1000);
    player->play();
    EXPECT_EQ(at(144934), 1u);
    schedule(1000);  // 99.9 ms after the first one's end: its answer came late
    // Following on, the second buffer runs from 44,934.6 to 89,869.3 µs, which is already behind
    // the clock, so the next tick completes it. Had it started when scheduled, it would end near
    // 189,869 µs.
    EXPECT_EQ(at(144935), 2u) << "ends 2,000 frames after play";
}

TEST_F(NullEngineTest, AfterAnUnderrunTheNextBufferStartsWhenScheduled) {
    schedule(1000);
    player->play();
    EXPECT_EQ(at(50000), 1u);
    now = 500000;
    schedule(1000);
    // The first buffer ended at 44,934.6 µs, long before 500,000. So the second starts at 500,000
    // and ends at 544,934.6 µs.
    EXPECT_EQ(at(544934), 1u);
    EXPECT_EQ(at(544935), 2u);
}

TEST_F(NullEngineTest, NothingCompletesBeforePlayAfterStopOrWhileTheEngineIsStopped) {
    schedule(1000);
    EXPECT_EQ(at(100000), 0u) << "before play";
    player->play();  // the clock of play is the start
    EXPECT_EQ(at(144934), 0u);
    engine.stop();
    EXPECT_EQ(at(200000), 0u) << "engine stopped";
    ASSERT_TRUE(engine.start());
    // The buffer's end has already passed, so the first tick after the restart completes it.
    EXPECT_EQ(at(200001), 1u);
    schedule(1000);
    player->stop();
    EXPECT_EQ(at(10000000), 1u) << "a stop drops the queue without completing it";
}

TEST_F(NullEngineTest, AReleasedPlayerIsForgotten) {
    schedule(1000);
    player->play();
    player.reset();
    EXPECT_EQ(at(100000), 0u);
    // A player with zero channels is refused with a null pointer.
    EXPECT_EQ(engine.makePlayer({0, kRate}), nullptr);
    EXPECT_FALSE(engine.isInManualRenderingMode());
    engine.setOutputVolume(0.25f);
    EXPECT_EQ(engine.outputVolume(), 0.25f);
}

}  // namespace
