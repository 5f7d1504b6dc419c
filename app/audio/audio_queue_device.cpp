/*
 * Serves the sink a byte stream made from queued chunks, guarded by a mutex because the sink may
 * read on another thread. The feed enqueues pieces on the main thread. readData copies them out
 * and counts every byte it hands over, silence included, in bytesOut_. It completes DataConsumed
 * chunks at once and sets the others aside in awaiting_, marked with the byte where they end.
 * notePlayed, given the sink's played byte count, completes those once playback passes their end.
 * Completions always run after the lock is released.
 */
#include "app/audio/audio_queue_device.h"

#include <algorithm>
#include <cstring>
#include <utility>

AudioQueueDevice::AudioQueueDevice(char silence) : silence_(silence) {}

void AudioQueueDevice::enqueue(QByteArray bytes, AudioCompletionType type, AudioCompletion completion) {
    std::lock_guard<std::mutex> guard(lock_);
    Chunk chunk;
    chunk.bytes = std::move(bytes);
    chunk.type = type;
    chunk.completion = std::move(completion);
    queue_.push_back(std::move(chunk));
}

void AudioQueueDevice::setPlaying(bool playing) {
    std::lock_guard<std::mutex> guard(lock_);
    playing_ = playing;
}

void AudioQueueDevice::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.clear();
    awaiting_.clear();
}

uint64_t AudioQueueDevice::bytesOut() const {
    std::lock_guard<std::mutex> guard(lock_);
    return bytesOut_;
}

qint64 AudioQueueDevice::queuedBytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    qint64 queued = 0;
    for (const Chunk& chunk : queue_) queued += chunk.bytes.size() - chunk.offset;
    return queued;
}

qint64 AudioQueueDevice::bytesAvailable() const {
    // Silence fills any gap, so there is always something to read.
    return std::max<qint64>(queuedBytes(), 4096) + QIODevice::bytesAvailable();
}

void AudioQueueDevice::run(std::vector<AudioCompletion>& completions) {
    for (AudioCompletion& completion : completions) {
        if (completion) completion();
    }
}

qint64 AudioQueueDevice::readData(char* data, qint64 maxSize) {
    std::vector<AudioCompletion> done;
    {
        std::lock_guard<std::mutex> guard(lock_);
        qint64 filled = 0;
        // While not playing, chunks stay queued and the whole request becomes silence.
        while (playing_ && filled < maxSize && !queue_.empty()) {
            Chunk& chunk = queue_.front();
            const qint64 n = std::min<qint64>(maxSize - filled, chunk.bytes.size() - chunk.offset);
            std::memcpy(data + filled, chunk.bytes.constData() + chunk.offset, static_cast<size_t>(n));
            chunk.offset += n;
            filled += n;
            bytesOut_ += static_cast<uint64_t>(n);
            if (chunk.offset < chunk.bytes.size()) break;
            // bytesOut_ only grows, so end bytes in awaiting_ rise in order. The bytes are freed
            // now, since only the position is needed to wait for playback.
            chunk.endByte = bytesOut_;
            chunk.bytes = QByteArray();
            if (chunk.type == AudioCompletionType::DataConsumed) {
                done.push_back(std::move(chunk.completion));
            } else {
                awaiting_.push_back(std::move(chunk));
            }
            queue_.pop_front();
        }
        // For example, with maxSize 4096 and only 1000 queued bytes, 3096 bytes of silence follow.
        // bytesOut_ still grows by 4096, keeping it in step with the bytes the sink plays.
        if (filled < maxSize) {
            std::memset(data + filled, silence_, static_cast<size_t>(maxSize - filled));
            bytesOut_ += static_cast<uint64_t>(maxSize - filled);
        }
    }
    // This runs outside the guard's scope: a completion that calls enqueue or clear would
    // otherwise lock the non-recursive mutex twice.
    run(done);
    return maxSize;
}

void AudioQueueDevice::notePlayed(uint64_t bytes) {
    std::vector<AudioCompletion> done;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Chunks are completed strictly in order; the first one whose end lies beyond `bytes`
        // stops the loop.
        while (!awaiting_.empty() && awaiting_.front().endByte <= bytes) {
            done.push_back(std::move(awaiting_.front().completion));
            awaiting_.pop_front();
        }
    }
    run(done);
}

void AudioQueueDevice::noteIdle() {
    // UINT64_MAX is at or past every end byte, so all waiting chunks complete.
    notePlayed(UINT64_MAX);
}
