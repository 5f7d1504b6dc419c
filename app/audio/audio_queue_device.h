// The byte queue a QAudioSink pulls from. Each chunk is a piece of device
// bytes with its completion (none for a piece that does not end a buffer):
// a data-consumed chunk completes as soon as the sink has taken its last
// byte; any other completes once the sink has played past its last byte (or
// has gone idle). When the queue is empty the sink is fed silence, so an
// underrun is a short gap rather than a stopped sink, and the byte count
// stays the sink's timeline.
//
// Reads may come from the sink's thread; the queue is locked, and
// completions are called outside the lock.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "app/audio/audio_engine.h"

class AudioQueueDevice : public QIODevice {
  public:
    // `silence` is the byte that fills gaps (0x80 for unsigned 8-bit samples).
    explicit AudioQueueDevice(char silence = 0);

    void enqueue(QByteArray bytes, AudioCompletionType type, AudioCompletion completion);
    // Until play, the sink is fed silence and the queue waits.
    void setPlaying(bool playing);
    // Drops every chunk, awaiting or not, without completing it.
    void clear();

    // The sink has played `bytes` bytes since it started: completes the
    // chunks that end there or before.
    void notePlayed(uint64_t bytes);
    // The sink is idle: everything it took has been played.
    void noteIdle();

    uint64_t bytesOut() const;
    // Bytes queued and not yet taken by the sink.
    qint64 queuedBytes() const;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    struct Chunk {
        QByteArray bytes;
        qsizetype offset = 0;
        AudioCompletionType type = AudioCompletionType::DataConsumed;
        AudioCompletion completion;
        uint64_t endByte = 0;  // bytesOut_ once its last byte was taken
    };
    static void run(std::vector<AudioCompletion>& completions);

    mutable std::mutex lock_;
    char silence_;
    bool playing_ = false;
    uint64_t bytesOut_ = 0;
    std::deque<Chunk> queue_;
    std::deque<Chunk> awaiting_;  // taken, completing once played back
};
