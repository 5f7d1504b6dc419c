// A player's scheduled buffers on their way into its byte queue: each is
// converted to the device's format on the main thread, and its completion
// travels with its bytes.
#pragma once

#include <QAudioFormat>

#include "app/audio/audio_engine.h"
#include "app/audio/audio_output_conversion.h"
#include "app/audio/audio_queue_device.h"

class AudioOutputFeed {
  public:
    // `queue` outlives the feed.
    AudioOutputFeed(const AudioFormat& source, const QAudioFormat& target, AudioQueueDevice* queue);

    // Queues the buffer after those already scheduled.
    void schedule(AudioPcmBufferRef buffer, AudioCompletionType type, AudioCompletion completion);
    // Moves what waits into the queue as it drains; called on the main
    // thread while the sink plays.
    void topUp();
    // Drops every buffer, queued or waiting, without completing it.
    void clear();
    bool passesThrough() const { return converter_.passesThrough(); }

  private:
    AudioOutputConverter converter_;
    AudioQueueDevice* queue_;
};
