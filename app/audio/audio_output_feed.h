// A player's scheduled buffers on their way into its byte queue, converted
// to the device's format on the main thread a piece at a time: only about
// kAudioFeedAheadFrames device frames wait in the queue, however long a
// buffer is, and the rest of the buffer waits as the float copy it already
// is. A buffer's completion travels with its last piece, so it completes
// once, when the whole buffer has been taken (or played back).
#pragma once

#include <QAudioFormat>
#include <cstdint>
#include <deque>

#include "app/audio/audio_engine.h"
#include "app/audio/audio_output_conversion.h"
#include "app/audio/audio_queue_device.h"

// Device frames converted at a time, and the device frames the queue is
// topped up to: 0.17 s at 192 kHz, 0.68 s at 48 kHz, well ahead of the
// player's top-up every 10 ms; 1 MiB at the most for 8 float channels.
inline constexpr uint32_t kAudioFeedPieceFrames = 4096;
inline constexpr uint32_t kAudioFeedAheadFrames = 32768;

class AudioOutputFeed {
  public:
    // `queue` outlives the feed.
    AudioOutputFeed(const AudioFormat& source, const QAudioFormat& target, AudioQueueDevice* queue);

    // Queues the buffer after those already scheduled.
    void schedule(AudioPcmBufferRef buffer, AudioCompletionType type, AudioCompletion completion);
    // Converts what waits into the queue until it holds
    // kAudioFeedAheadFrames frames or nothing waits; called on the main
    // thread while the sink plays.
    void topUp();
    // Drops every buffer, queued or waiting, without completing it.
    void clear();

  private:
    struct Waiting {
        AudioPcmBufferRef buffer;
        AudioCompletionType type;
        AudioCompletion completion;
    };

    AudioOutputConverter converter_;
    AudioQueueDevice* queue_;
    std::deque<Waiting> waiting_;  // the front one may be part-way converted
};
