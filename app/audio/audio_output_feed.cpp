/*
 * Moves one player's scheduled float buffers into its byte queue. schedule appends the buffer to
 * waiting_ and tops up at once. topUp converts the front buffer one piece at a time, keeping the
 * completion for its final piece only, until the queue is full enough. The player's poll calls
 * topUp again as the sink drains the queue.
 */
#include "app/audio/audio_output_feed.h"

#include <utility>

AudioOutputFeed::AudioOutputFeed(const AudioFormat& source, const QAudioFormat& target,
                                 AudioQueueDevice* queue)
    : converter_(source, target), queue_(queue) {}

void AudioOutputFeed::schedule(AudioPcmBufferRef buffer, AudioCompletionType type,
                               AudioCompletion completion) {
    if (buffer == nullptr) return;
    waiting_.push_back({std::move(buffer), type, std::move(completion)});
    topUp();
}

void AudioOutputFeed::topUp() {
    // For stereo float (8 bytes a frame) this is 32768 × 8 = 262,144 bytes. The test runs before
    // each piece, so the queue may end up to one piece past it.
    const qint64 ahead = static_cast<qint64>(kAudioFeedAheadFrames) * converter_.frameBytes();
    while (!waiting_.empty() && queue_->queuedBytes() < ahead) {
        Waiting& next = waiting_.front();
        QByteArray piece;
        if (!converter_.convert(*next.buffer, kAudioFeedPieceFrames, &piece)) {
            // Not the buffer's end: nothing completes with this piece.
            queue_->enqueue(std::move(piece), AudioCompletionType::DataConsumed, nullptr);
            continue;
        }
        queue_->enqueue(std::move(piece), next.type, std::move(next.completion));
        waiting_.pop_front();
    }
}

void AudioOutputFeed::clear() {
    waiting_.clear();
    converter_.restart();
    queue_->clear();
}
