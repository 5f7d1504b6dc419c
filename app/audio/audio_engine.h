// The host's audio engine: the one boundary between the game's sound stream
// and whatever plays it.
//
// The stream driver (classic_audio_stream_driver.h) makes one player per
// playback for the stream's format, starts the engine, schedules converted
// buffers on the player in order and tells it to play. An engine plays the
// buffers of a player gaplessly at the format's rate and channel count,
// through an output volume, and reports each buffer's completion.
//
// Threads: every method is called on the main thread. Completions may be
// called on any thread (the Qt engine's come from the sink's feed, a real
// device's could come from its own thread); their receiver posts them to the
// main thread before doing anything with them.
//
// Implementations: QtAudioEngine (a QAudioSink per player, audio_qt_engine.h)
// and NullAudioEngine (paced by the monotonic clock, for machines without a
// sound device, audio_null_engine.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The stream's format as the engine plays it: interleaved 32-bit float
// samples, `channels` per frame, at `sampleRate` frames per second (kept as
// the double the game's 16.16 fixed-point rate gives: 22,254.545 Hz).
struct AudioFormat {
    uint32_t channels = 0;
    double sampleRate = 0;
};

// The largest channel count a format may have; the game uses 1 or 2.
inline constexpr uint32_t kAudioMaxChannels = 8;

// True for 1 to kAudioMaxChannels channels and a finite positive rate.
bool audio_format_valid(const AudioFormat& format);

// A buffer of float samples, interleaved: frame i of channel c is
// samples()[i * channels + c]. Made once by the converter, then only read.
class AudioPcmBuffer {
  public:
    // None for an invalid format or a capacity of 0.
    static std::shared_ptr<AudioPcmBuffer> make(const AudioFormat& format, uint32_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    uint32_t frameCapacity() const { return frameCapacity_; }
    uint32_t frameLength() const { return frameLength_; }
    // False (nothing changed) for a length above the capacity.
    bool setFrameLength(uint32_t frames);

    float* samples() { return samples_.data(); }
    const float* samples() const { return samples_.data(); }
    float sample(uint32_t frame, uint32_t channel) const {
        return samples_[frame * format_.channels + channel];
    }
    // The buffer's duration: frameLength / sampleRate.
    double seconds() const { return frameLength_ / format_.sampleRate; }

  private:
    AudioPcmBuffer(const AudioFormat& format, uint32_t frameCapacity);

    AudioFormat format_;
    uint32_t frameCapacity_;
    uint32_t frameLength_ = 0;
    std::vector<float> samples_;
};

using AudioPcmBufferRef = std::shared_ptr<const AudioPcmBuffer>;

// When a scheduled buffer counts as complete.
enum class AudioCompletionType : int {
    DataConsumed = 0,    // the engine has taken all its samples
    DataRendered = 1,    // rendered in manual rendering mode
    DataPlayedBack = 2,  // its last sample has been played
};

// Called once per scheduled buffer, on any thread. Not called for buffers
// that a stop() dropped.
using AudioCompletion = std::function<void()>;

// A player bound to one format: takes buffers in order and plays them one
// after the other without gaps. Releasing a player stops it and detaches it
// from its engine; an engine must outlive its players.
class AudioPlayer {
  public:
    virtual ~AudioPlayer() = default;
    // Queues the buffer after those already scheduled. The buffer's format
    // is the player's.
    virtual void schedule(AudioPcmBufferRef buffer, AudioCompletionType type, AudioCompletion completion) = 0;
    // Starts (or resumes) playing the queued buffers; later buffers follow
    // on as they are scheduled.
    virtual void play() = 0;
    // Stops and drops every queued buffer without calling its completion.
    virtual void stop() = 0;
};

class AudioEngine {
  public:
    virtual ~AudioEngine() = default;
    // Starts output; false when the device refuses. Players made before the
    // start begin with it.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The main mixer's output volume, 0 to 1; applies at once, also while
    // nothing plays.
    virtual void setOutputVolume(float volume) = 0;
    virtual float outputVolume() const = 0;
    // True when the engine renders into memory instead of a device.
    virtual bool isInManualRenderingMode() const = 0;
    // A player attached to the engine and connected to its mixer with the
    // format; none when the format cannot be played.
    virtual std::unique_ptr<AudioPlayer> makePlayer(const AudioFormat& format) = 0;
};
