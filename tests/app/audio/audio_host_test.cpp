// The audio host's volume, and its counts over the silent engine in real
// (fake-clock) time with the kit game refilling.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <limits>

#include "app/audio/audio_null_engine.h"
#include "app/audio/classic_audio_host.h"
#include "tests/app/audio/audio_fake_engine.h"
#include "tests/app/audio/audio_kit_ground.h"

namespace {

TEST(AudioHostTest, VolumeIsClampedAndAppliedWhetherOrNotAnythingPlays) {
    struct Case {
        float set;
        float expected;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {-0.5f, 0.0f}, {1.5f, 1.0f}, {0.328125f, 0.328125f},
        {-std::numeric_limits<float>::infinity(), 0.0f}, {0.0f, 0.0f}};
    auto engine = std::make_shared<FakeAudioEngine>();
    auto host = ClassicAudioHost::create(engine);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->volume(), 1.0f);
    for (const Case& c : cases) {
        host->setVolume(c.set);
        EXPECT_EQ(host->volume(), c.expected) << c.set;
        EXPECT_EQ(engine->volume, c.expected) << c.set << ": not applied while idle";
    }
    EXPECT_EQ(engine->volumeSets, 6);
    EXPECT_FALSE(engine->running);
}

TEST(AudioHostTest, LaunchAppliesTheStoredVolume) {
    AudioKitGround g;
    ASSERT_TRUE(g.prepare());
    g.host->setVolume(0.328125f);
    g.engine->volume = -1;
    ASSERT_EQ(g.connect(), 0);
    EXPECT_EQ(g.engine->volume, 0.328125f);
    g.host->setVolume(0.75f);
    EXPECT_EQ(g.engine->volume, 0.75f) << "applied while playing";
    g.tear_down();
}

// The silent engine keeps real time: buffers complete as the clock passes
// their ends, each one refilled by the game, with the queue kept full.
TEST(AudioHostTest, SilentEngineCompletesBuffersAtTheStreamsRate) {
    uint64_t now = 1000000;
    AudioKitGround g;
    auto engine = std::make_shared<NullAudioEngine>([&now]() { return now; }, false);
    ASSERT_TRUE(g.start_live());
    g.host = ClassicAudioHost::create(engine);
    ASSERT_NE(g.host, nullptr);
    ASSERT_EQ(g.connect(), 0);
    EXPECT_EQ(g.refills(), 6u);
    // 256 frames at 22,050 Hz: 11,609.98 µs each.
    struct Step {
        uint64_t atUS;  // from the launch
        uint32_t completed;
    };
    const Step steps[] = {{11609, 0},  {11610, 1},  {23219, 1},  {23220, 2},
                          {100000, 8}, {116099, 9}, {116100, 10}};
    for (const Step& s : steps) {
        now = 1000000 + s.atUS;
        engine->tick();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(g.host->completedBlocks(), s.completed) << "at " << s.atUS << " us";
        EXPECT_EQ(g.refills(), 6u + s.completed) << "at " << s.atUS << " us";
    }
    EXPECT_NEAR(g.host->completedSeconds(), 10 * 256 / 22050.0, 1e-12);
    EXPECT_EQ(g.host->driver()->queued(), 6u);
    g.tear_down();
}

}  // namespace
