// One playback of the game's double-buffer stream on the audio engine.
//
// The driver takes each ready guest buffer as soon as the stream hands it
// out, converts it, gives the guest buffer back at once (which runs the
// game's own refill routine for it) and schedules the converted copy on its
// player, keeping up to six copies queued. Each completion is posted to the
// main thread, where it is counted and the queue is topped up again; the
// game's refill therefore always runs on the main thread.
//
// A driver runs once: created with its first buffer converted, running
// after start(), stopped for good when its last buffer has played, when a
// failure stops it, or when the host stops it. A generation number, raised
// at every start and stop, makes completions still in flight across a stop
// harmless.
#pragma once

#include <cstdint>
#include <memory>

#include "app/audio/audio_engine.h"
#include "guest/core/guest_state.h"
#include "toolbox/sound/double_buffer_stream.h"

// Failure codes of the driver and of the audio host.
enum ClassicAudioFailure : int32_t {
    kAudioNoFailure = 0,
    kAudioGiveBackRefused = 2,  // the stream refused a buffer back (consumed answered 2)
    kAudioRefillFailed = 3,     // the game's refill failed or broke the header (consumed answered 3)
    kAudioNoNextBuffer = 4,     // no next buffer could be handed out and converted
};

// Buffers kept scheduled ahead of the one playing.
inline constexpr uint32_t kAudioQueueDepth = 6;

class ClassicAudioStreamDriver : public std::enable_shared_from_this<ClassicAudioStreamDriver> {
  public:
    // None off the main thread, without engine, state or stream, while the
    // engine runs, when the first buffer cannot be taken (the stream may
    // then be left with it out, and the released driver stops the stream)
    // or when the engine makes no player for its format.
    static std::shared_ptr<ClassicAudioStreamDriver> create(std::shared_ptr<AudioEngine> engine,
                                                            GuestState* state, DoubleBufferStream* stream);
    ~ClassicAudioStreamDriver();
    ClassicAudioStreamDriver(const ClassicAudioStreamDriver&) = delete;
    ClassicAudioStreamDriver& operator=(const ClassicAudioStreamDriver&) = delete;

    // Fills the queue and plays. False off the main thread, when running or
    // stopped, when the engine is not running, without a first buffer, or
    // when filling the queue failed and stopped the driver.
    bool start();
    // Main thread only, once: the stream is made inactive with nothing out,
    // the player stopped and released, the queue forgotten.
    void stop();
    // Takes, gives back and schedules buffers while running, the source has
    // not ended and fewer than six are queued.
    void fillQueue();
    // Schedules a converted buffer; the last one completes when played back.
    void schedule(AudioPcmBufferRef buffer, bool last);

    uint32_t completedBlocks() const { return completedBlocks_; }
    double completedSeconds() const { return completedSeconds_; }
    int32_t failureCode() const { return failureCode_; }
    bool isFinished() const { return finished_; }
    bool isRunning() const { return running_; }
    uint32_t queued() const { return queued_; }

  private:
    ClassicAudioStreamDriver(std::shared_ptr<AudioEngine> engine, GuestState* state,
                             DoubleBufferStream* stream);
    // On the main thread, for a buffer scheduled in `generation`.
    void complete(const AudioPcmBuffer& buffer, uint64_t generation, bool last);
    void fail(int32_t code);

    std::shared_ptr<AudioEngine> engine_;
    std::unique_ptr<AudioPlayer> player_;
    AudioPcmBufferRef prepared_;
    GuestState* state_;
    DoubleBufferStream* stream_;
    uint64_t generation_ = 0;
    bool running_ = false;
    bool terminal_ = false;
    uint32_t queued_ = 0;
    bool sourceEnded_ = false;
    uint32_t completedBlocks_ = 0;
    double completedSeconds_ = 0;
    int32_t failureCode_ = kAudioNoFailure;
    bool finished_ = false;
};
