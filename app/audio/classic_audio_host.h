// The audio output of the whole run: the engine, the volume, and the
// counters and failure code that survive the game's playback restarts.
//
// The session reaches it only through the two hooks below, which it calls on
// the main thread: launch at connection and at every later playback start of
// the game, stop before a restart, before the game's quiet command, after a
// refused launch, at disconnection and when the session is destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "app/audio/audio_engine.h"
#include "app/audio/classic_audio_stream_driver.h"
#include "guest/core/guest_state.h"
#include "toolbox/sound/double_buffer_stream.h"

class ClassicAudioHost {
  public:
    // None off the main thread or without an engine. The volume starts at 1.
    static std::unique_ptr<ClassicAudioHost> create(std::shared_ptr<AudioEngine> engine);
    ~ClassicAudioHost();
    ClassicAudioHost(const ClassicAudioHost&) = delete;
    ClassicAudioHost& operator=(const ClassicAudioHost&) = delete;

    // Plays the stream with a new driver: 0 started, 2 refused (off the main
    // thread, a missing pointer, a driver held, the engine running, no
    // driver could be made, or the engine or the driver did not start; the
    // last two stop the host as stop() does).
    int32_t launch(GuestState* state, DoubleBufferStream* stream);
    // Main thread only: folds the driver's counts and failure into the
    // host's, stops and releases the driver, stops the engine. Any time, twice too.
    void stop();

    // Clamped to 0..1 (NaN gives 1) and applied at once, playing or not.
    void setVolume(float volume);
    float volume() const { return volume_; }

    uint32_t completedBlocks() const;
    double completedSeconds() const;
    // The current driver's failure when it has one, else the one kept from
    // an earlier driver; 0 after every successful launch.
    int32_t failureCode() const;

    const ClassicAudioStreamDriver* driver() const { return driver_.get(); }
    AudioEngine& engine() { return *engine_; }

  private:
    explicit ClassicAudioHost(std::shared_ptr<AudioEngine> engine);

    std::shared_ptr<AudioEngine> engine_;
    std::shared_ptr<ClassicAudioStreamDriver> driver_;
    uint32_t completed_ = 0;
    double completedSeconds_ = 0;
    int32_t failure_ = kAudioNoFailure;
    float volume_ = 1.0f;
};

// The session's audio hooks; the context is the ClassicAudioHost.
// 2 without a context, else the host's launch answer.
int32_t classic_macos_audio_launch(void* context, GuestState* state, DoubleBufferStream* stream);
// The host's stop; nothing without a context.
void classic_macos_audio_stop(void* context);
