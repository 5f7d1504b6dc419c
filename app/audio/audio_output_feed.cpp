#include "app/audio/audio_output_feed.h"

#include <utility>

AudioOutputFeed::AudioOutputFeed(const AudioFormat& source, const QAudioFormat& target,
                                 AudioQueueDevice* queue)
    : converter_(source, target), queue_(queue) {}

void AudioOutputFeed::schedule(AudioPcmBufferRef buffer, AudioCompletionType type,
                               AudioCompletion completion) {
    QByteArray bytes;
    converter_.convert(*buffer, &bytes);
    queue_->enqueue(std::move(bytes), type, std::move(completion));
}

void AudioOutputFeed::topUp() {}

void AudioOutputFeed::clear() {
    queue_->clear();
}
