// The stream driver over the kit game's real stream and refill routine, with
// a fake engine whose completions the test fires.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>
#include <thread>

#include "app/audio/classic_audio_host.h"
#include "tests/app/audio/audio_kit_ground.h"

namespace {

namespace game = synthetic_game;

// One buffer's duration: each copy holds kPatternLength frames played at 22,050 Hz, so completed
// seconds grow by this much per completed block.
constexpr double kBufferSeconds = game::kPatternLength / 22050.0;

// Each test gets a prepared kit ground. complete(i) fires the completion of the i-th scheduled
// buffer and runs posted events, so it acts at once.
class AudioDriverTest : public ::testing::Test, protected AudioKitGround {
  protected:
    void SetUp() override { ASSERT_TRUE(prepare()); }
    void TearDown() override { tear_down(); }
    void complete(size_t i) { engine->complete(i); }
};

TEST_F(AudioDriverTest, LaunchQueuesSixBuffersAndTheGameRefillsEach) {
    ASSERT_EQ(connect(), 0);
    ASSERT_NE(host->driver(), nullptr);
    // Launch keeps six buffers queued. Each hand-out is given back to the game, which refills it,
    // hence six refills.
    EXPECT_EQ(engine->scheduled.size(), 6u);
    EXPECT_EQ(host->driver()->queued(), 6u);
    EXPECT_EQ(refills(), 6u) << "one refill per buffer given back";
    EXPECT_TRUE(engine->running);
    EXPECT_EQ(engine->plays, 1);
    EXPECT_EQ(engine->volume, 1.0f) << "the host's volume set at launch";
    EXPECT_EQ(engine->lastFormat.channels, 1u);
    EXPECT_DOUBLE_EQ(engine->lastFormat.sampleRate, 22050.0);
    EXPECT_EQ(stream().handedOut, 0u);
    EXPECT_EQ(stream().active, 1u);
    EXPECT_EQ(stream().selected, 0u) << "six buffers alternate back to buffer 0";
    for (const auto& s : engine->scheduled) EXPECT_EQ(s.type, AudioCompletionType::DataConsumed);
    // The first two copies hold the boot pattern, the later ones the refill pattern.
    const auto boot = game::boot_pattern();
    const auto refill = game::refill_pattern();
    for (size_t i = 0; i < 6; ++i) {
        const AudioPcmBuffer& b = *engine->scheduled[i].buffer;
        ASSERT_EQ(b.frameLength(), game::kPatternLength) << i;
        const auto& pattern = i < 2 ? boot : refill;
        // Unsigned 8-bit mono: a pattern byte p becomes (p - 128) / 128, checked at three frames
        // of each copy.
        for (uint32_t f : {0u, 7u, 255u})
            EXPECT_FLOAT_EQ(b.sample(f, 0), (pattern[f] - 128) / 128.0f) << "buffer " << i << " frame " << f;
    }
    EXPECT_EQ(host->completedBlocks(), 0u);
    EXPECT_EQ(host->failureCode(), 0);
}

TEST_F(AudioDriverTest, EachCompletionTopsTheQueueUpAgain) {
    ASSERT_EQ(connect(), 0);
    complete(0);
    complete(1);
    // Two completions add two schedules (6 + 2 = 8) and two refills, so the queue stays at six
    // while the host counts two blocks.
    EXPECT_EQ(engine->scheduled.size(), 8u);
    EXPECT_EQ(refills(), 8u);
    EXPECT_EQ(host->driver()->queued(), 6u);
    EXPECT_EQ(host->completedBlocks(), 2u);
    EXPECT_NEAR(host->completedSeconds(), 2 * kBufferSeconds, 1e-12);
}

TEST_F(AudioDriverTest, TheLastBufferIsPlayedBackAndEndsTheDriver) {
    struct Case {
        bool manualRendering;
        AudioCompletionType lastType;
    };
    // Each engine mode builds its own ground, with manual rendering set before connect. A normal
    // engine gets the last buffer as DataPlayedBack, a manually rendering one as DataRendered.
    for (const Case c :
         {Case{false, AudioCompletionType::DataPlayedBack}, Case{true, AudioCompletionType::DataRendered}}) {
        AudioKitGround g;
        ASSERT_TRUE(g.prepare());
        g.engine->manualRendering = c.manualRendering;
        ASSERT_EQ(g.connect(), 0);
        // The game marks the next buffer (buffer 0 again) as its last.
        const uint32_t next = g.buffer_address(g.stream().selected);
        g.memory.write32(next + 4, kBufferReady | kBufferLast);
        // Completion 0 makes the driver take the next buffer. Seeing kBufferLast, it schedules
        // that buffer with the final type, asks for no refill, ends the stream and clears only the
        // ready bit.
        g.engine->complete(0);
        ASSERT_EQ(g.engine->scheduled.size(), 7u);
        EXPECT_EQ(g.engine->scheduled[6].type, c.lastType);
        EXPECT_EQ(g.refills(), 6u) << "no refill for the last buffer";
        EXPECT_EQ(g.stream().active, 0u) << "the stream ended";
        EXPECT_EQ(g.memory.read32(next + 4), kBufferLast) << "ready flag cleared";
        // The five earlier buffers finishing schedule nothing more. The driver runs on until the
        // last buffer itself, index 6, completes; then it is finished and its player released.
        for (size_t i = 1; i < 6; ++i) g.engine->complete(i);
        EXPECT_EQ(g.engine->scheduled.size(), 7u) << "nothing follows the last buffer";
        EXPECT_FALSE(g.host->driver()->isFinished());
        EXPECT_TRUE(g.host->driver()->isRunning());
        g.engine->complete(6);
        EXPECT_TRUE(g.host->driver()->isFinished());
        EXPECT_FALSE(g.host->driver()->isRunning());
        EXPECT_EQ(g.host->completedBlocks(), 7u);
        EXPECT_NEAR(g.host->completedSeconds(), 7 * kBufferSeconds, 1e-12);
        EXPECT_EQ(g.host->failureCode(), 0);
        EXPECT_EQ(g.engine->playersAlive, 0) << "the player was released";
        g.tear_down();
    }
}

TEST_F(AudioDriverTest, CompletionsAfterStopOrOfAReplacedDriverChangeNothing) {
    ASSERT_EQ(connect(), 0);
    complete(0);
    // Stop comes after one completion: the stream goes inactive with nothing handed out, the
    // engine stops and the player is released, so the late completion 1 is neither counted nor
    // refilled.
    classic_macos_audio_stop(host.get());
    EXPECT_EQ(stream().active, 0u);
    EXPECT_EQ(stream().handedOut, 0u);
    EXPECT_FALSE(engine->running);
    EXPECT_EQ(engine->playersAlive, 0);
    const uint32_t refillsBefore = refills();
    complete(1);
    EXPECT_EQ(host->completedBlocks(), 1u);
    EXPECT_EQ(refills(), refillsBefore);

    // A new driver for the restarted playback; the old one's completions stay dead.
    ASSERT_EQ(restart_playback(), 0);
    // Seven earlier schedules (six at launch plus one after completion 0) and six from the new
    // driver make 13; indices 7 to 12 belong to the new driver.
    ASSERT_EQ(engine->scheduled.size(), 13u);
    complete(2);
    complete(3);
    // Completions 2 and 3 belong to the replaced driver, so neither the host nor the new driver
    // counts them, and nothing new is scheduled.
    EXPECT_EQ(host->completedBlocks(), 1u);
    EXPECT_EQ(host->driver()->completedBlocks(), 0u);
    EXPECT_EQ(engine->scheduled.size(), 13u);
    // The host's count is a total over drivers, while driver()->completedBlocks starts at 0 with
    // each new driver. Completion 7, the new driver's first, moves the host from 1 to 2.
    complete(7);
    EXPECT_EQ(host->completedBlocks(), 2u) << "counts grow across the restart";
    EXPECT_NEAR(host->completedSeconds(), 2 * kBufferSeconds, 1e-12);
}

TEST_F(AudioDriverTest, PlaybackFailuresStopTheDriverWithTheirCode) {
    struct Case {
        const char* name;
        void (*breakGame)(AudioKitGround&);
        int32_t code;
        uint32_t streamFailed;
    };
    // Each case breaks the game after a good launch. The next completion still counts as a block,
    // then fails the refill or the next hand-out and stops the driver with that case's code.
    const Case cases[] = {
        // The double-back vector no longer names the game's routine.
        {"refill fails", [](AudioKitGround& g) { g.memory.write32(game::kDoubleBackVectorA, 0x10000000u); },
         kAudioRefillFailed, 1},
        {"next buffer has an unknown flag",
         [](AudioKitGround& g) {
             // Sets an unknown flag bit on the buffer the stream will take next.
             g.memory.write32(g.buffer_address(g.stream().selected) + 4, kBufferReady | 2);
         },
         kAudioNoNextBuffer, 1},
        {"header says three channels", [](AudioKitGround& g) { g.memory.write16(game::kHeader, 3); },
         kAudioNoNextBuffer, 1},
    };
    for (const Case& c : cases) {
        AudioKitGround g;
        ASSERT_TRUE(g.prepare());
        ASSERT_EQ(g.connect(), 0) << c.name;
        c.breakGame(g);
        g.engine->complete(0);
        EXPECT_EQ(g.host->failureCode(), c.code) << c.name;
        EXPECT_FALSE(g.host->driver()->isRunning()) << c.name;
        EXPECT_EQ(g.stream().failed, c.streamFailed) << c.name;
        EXPECT_EQ(g.stream().active, 0u) << c.name;
        EXPECT_EQ(g.stream().handedOut, 0u) << c.name;
        EXPECT_EQ(g.host->completedBlocks(), 1u) << c.name;
        const size_t scheduled = g.engine->scheduled.size();
        g.engine->complete(1);
        EXPECT_EQ(g.engine->scheduled.size(), scheduled) << c.name << ": nothing taken after the failure";
        EXPECT_EQ(g.host->completedBlocks(), 1u) << c.name;
        g.tear_down();
    }
}

TEST_F(AudioDriverTest, ARefusedGiveBackRefusesTheLaunch) {
    // Between the driver's first hand-out and its start, the game changes
    // the buffer the host holds: the give-back is refused.
    engine->duringStart = [this]() { memory.write32(buffer_address(0), 17); };
    const DoubleBufferStream before = stream();
    // A refused launch is rolled back completely, down to the stream's bytes and the session's
    // launch record.
    EXPECT_EQ(connect(), 2);
    EXPECT_EQ(host->failureCode(), kAudioGiveBackRefused);
    EXPECT_EQ(host->driver(), nullptr);
    EXPECT_FALSE(engine->running);
    EXPECT_EQ(engine->playersAlive, 0);
    EXPECT_EQ(refills(), 0u);
    EXPECT_EQ(std::memcmp(&before, &stream(), sizeof before), 0) << "the session restores its stream";
    EXPECT_EQ(session->audioLaunch, nullptr);
}

TEST_F(AudioDriverTest, AnEngineThatDoesNotStartRefusesTheLaunch) {
    engine->startAnswer = false;
    // The engine's start runs before any buffer is scheduled, so a refusal leaves nothing queued
    // and nothing refilled.
    EXPECT_EQ(connect(), 2);
    EXPECT_EQ(host->driver(), nullptr);
    EXPECT_EQ(engine->scheduled.size(), 0u);
    EXPECT_EQ(refills(), 0u);
    EXPECT_EQ(host->failureCode(), 0) << "an engine refusal is only the answer 2";
}

TEST_F(AudioDriverTest, LaunchWhileADriverIsHeldOrTheEngineRunsChangesNothing) {
    ASSERT_EQ(connect(), 0);
    DoubleBufferStream before = stream();
    // A second launch while a driver is held returns 2 and leaves the stream, the queue, the
    // refills and the player count as they were.
    EXPECT_EQ(host->launch(&g(), &stream()), 2);
    EXPECT_EQ(std::memcmp(&before, &stream(), sizeof before), 0);
    EXPECT_EQ(engine->scheduled.size(), 6u);
    EXPECT_EQ(refills(), 6u);
    EXPECT_EQ(engine->playersMade, 1);

    // Another host over an engine already running.
    auto running = std::make_shared<FakeAudioEngine>();
    running->running = true;
    auto other = ClassicAudioHost::create(running);
    ASSERT_NE(other, nullptr);
    // The first host is stopped and the stream's binding restarted, so the stream is active again.
    // Only the other host's already-running engine can then refuse the launch.
    classic_macos_audio_stop(host.get());
    ASSERT_EQ(classic_audio_upp_stop(&session->streamBinding), 0);
    ASSERT_EQ(classic_audio_upp_start(&session->streamBinding, session->routineDescriptors, &session->stream,
                                      &g(), game::kHeader, memory.read32(game::kChannel), kSoundCallbackStack,
                                      kSoundCallbackBudget),
              0);
    before = stream();
    EXPECT_EQ(classic_macos_audio_launch(other.get(), &g(), &stream()), 2);
    EXPECT_EQ(std::memcmp(&before, &stream(), sizeof before), 0);
    EXPECT_EQ(running->playersMade, 0);
    EXPECT_TRUE(running->running);

    // A null host, game or stream each make launch return 2, and stopping a null host does
    // nothing.
    EXPECT_EQ(classic_macos_audio_launch(nullptr, &g(), &stream()), 2);
    EXPECT_EQ(other->launch(nullptr, &stream()), 2);
    EXPECT_EQ(other->launch(&g(), nullptr), 2);
    classic_macos_audio_stop(nullptr);
}

TEST_F(AudioDriverTest, AFailureStaysReadableUntilTheNextSuccessfulLaunch) {
    ASSERT_EQ(connect(), 0);
    // Points the double-back vector away from the refill routine, so the next refill fails.
    memory.write32(game::kDoubleBackVectorA, 0x10000000u);
    complete(0);
    ASSERT_EQ(host->failureCode(), kAudioRefillFailed);
    classic_macos_audio_stop(host.get());
    EXPECT_EQ(host->driver(), nullptr);
    EXPECT_EQ(host->failureCode(), kAudioRefillFailed) << "kept from the stopped driver";
    classic_macos_audio_stop(host.get());
    EXPECT_EQ(host->failureCode(), kAudioRefillFailed) << "a second stop keeps it";
    // The game mends its routine and readies both buffers before it plays again.
    memory.write32(game::kDoubleBackVectorA, game::kRefillRoutine);
    for (uint32_t b = 0; b < 2; ++b) memory.write32(buffer_address(b) + 4, kBufferReady);
    // Only a successful launch clears the failure code. The host's block count carries over from
    // before, so it stays at 1.
    ASSERT_EQ(restart_playback(), 0);
    EXPECT_EQ(host->failureCode(), 0);
    EXPECT_EQ(host->completedBlocks(), 1u);
}

TEST_F(AudioDriverTest, CompletionsFromAnotherThreadActOnlyOnTheMainThread) {
    ASSERT_EQ(connect(), 0);
    // The completions are called directly, not through complete(), so no posted events run on the
    // way. They only act when the main thread's event loop turns.
    std::thread audio([this]() {
        engine->scheduled[0].completion();
        engine->scheduled[1].completion();
    });
    audio.join();
    EXPECT_EQ(host->completedBlocks(), 0u) << "acted before the event loop turned";
    EXPECT_EQ(refills(), 6u);
    EXPECT_EQ(engine->scheduled.size(), 6u);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->completedBlocks(), 2u);
    EXPECT_EQ(refills(), 8u);
    EXPECT_EQ(engine->scheduled.size(), 8u);
}

TEST_F(AudioDriverTest, NothingIsMadeStartedOrStoppedOffTheMainThread) {
    ASSERT_EQ(connect(), 0);
    const DoubleBufferStream before = stream();
    bool hostMade = true;
    int32_t launched = 0;
    // From another thread, create returns null, stop leaves the driver running and launch returns
    // 2, all without touching the stream.
    std::thread other([&]() {
        hostMade = ClassicAudioHost::create(std::make_shared<FakeAudioEngine>()) != nullptr;
        classic_macos_audio_stop(host.get());
        launched = host->launch(&g(), &stream());
    });
    other.join();
    EXPECT_FALSE(hostMade);
    EXPECT_EQ(launched, 2);
    ASSERT_NE(host->driver(), nullptr) << "stopped off the main thread";
    EXPECT_TRUE(host->driver()->isRunning());
    EXPECT_TRUE(engine->running);
    EXPECT_EQ(std::memcmp(&before, &stream(), sizeof before), 0);
    EXPECT_EQ(ClassicAudioHost::create(nullptr), nullptr) << "no engine";
}

}  // namespace
