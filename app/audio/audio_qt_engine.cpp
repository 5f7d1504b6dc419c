/*
 * Plays each player through its own QAudioSink that pulls from a byte queue. A player builds its
 * members in order: the chosen device format, the queue, the feed that converts scheduled buffers
 * into that queue, the sink and a 10 ms poll timer. The poll runs on the main thread: it tells the
 * queue how far the sink has played and tops up the feed. The engine keeps raw pointers to live
 * players, starts or stops all their sinks together and hands its volume to each. A player removes
 * itself from that list when destroyed.
 */
#include "app/audio/audio_qt_engine.h"

#include <QAudioSink>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/audio/audio_output_feed.h"
#include "app/audio/audio_queue_device.h"

namespace {

// How often a player compares the sink's processed time with the ends of
// the buffers waiting to be played back.
constexpr int kPlaybackPollMs = 10;

QAudioFormat choose_format(const QAudioDevice& device, const AudioFormat& format) {
    const QAudioFormat wanted = audio_sink_format(format);
    // When the device refuses float at the stream's format, its preferred format is used and the
    // feed's converter resamples and re-encodes into it.
    return device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
}

}  // namespace

class QtAudioPlayer : public AudioPlayer {
  public:
    QtAudioPlayer(QtAudioEngine* engine, const AudioFormat& format)
        : engine_(engine),
          target_(choose_format(engine->device_, format)),
          queue_(target_.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0)),
          feed_(format, target_, &queue_),
          sink_(engine->device_, target_) {
        sink_.setVolume(engine->volume_);
        queue_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        poll_.setInterval(kPlaybackPollMs);
        QObject::connect(&poll_, &QTimer::timeout, [this]() {
            // processedUSecs is turned into bytes of the device format so it can be compared with
            // the queue's byte positions. Played-back completions fire first, then the feed
            // refills what the sink took.
            queue_.notePlayed(static_cast<uint64_t>(target_.bytesForDuration(sink_.processedUSecs())));
            feed_.topUp();
        });
        QObject::connect(&sink_, &QAudioSink::stateChanged, [this](QAudio::State state) {
            // An idle sink has played everything it was given, so every buffer still waiting for
            // playback completes.
            if (state == QAudio::IdleState) queue_.noteIdle();
        });
    }
    ~QtAudioPlayer() override {
        stopSink();
        engine_->detach(this);
    }

    void schedule(AudioPcmBufferRef buffer, AudioCompletionType type, AudioCompletion completion) override {
        feed_.schedule(std::move(buffer), type, std::move(completion));
    }
    void play() override { queue_.setPlaying(true); }
    void stop() override {
        queue_.setPlaying(false);
        feed_.clear();
    }

    bool startSink() {
        sink_.start(&queue_);
        // A sink can fail by reporting an error or by staying stopped; the poll starts only on
        // success, so a failed player never tops up.
        if (sink_.error() != QAudio::NoError || sink_.state() == QAudio::StoppedState) return false;
        poll_.start();
        return true;
    }
    void stopSink() {
        poll_.stop();
        sink_.stop();
    }
    void setVolume(float volume) { sink_.setVolume(volume); }

  private:
    QtAudioEngine* engine_;
    QAudioFormat target_;
    AudioQueueDevice queue_;
    AudioOutputFeed feed_;
    QAudioSink sink_;
    QTimer poll_;
};

QtAudioEngine::QtAudioEngine(QAudioDevice device) : device_(std::move(device)) {}

QtAudioEngine::~QtAudioEngine() = default;

bool QtAudioEngine::start() {
    if (running_) return true;
    for (QtAudioPlayer* player : players_) {
        if (!player->startSink()) {
            // This stops every player's sink, including any not yet started, so a failed start
            // leaves none playing.
            for (QtAudioPlayer* started : players_) started->stopSink();
            return false;
        }
    }
    running_ = true;
    return true;
}

void QtAudioEngine::stop() {
    for (QtAudioPlayer* player : players_) player->stopSink();
    running_ = false;
}

void QtAudioEngine::setOutputVolume(float volume) {
    // Stored as well as applied, because the player constructor reads volume_ and a later player
    // starts at this level.
    volume_ = volume;
    for (QtAudioPlayer* player : players_) player->setVolume(volume);
}

std::unique_ptr<AudioPlayer> QtAudioEngine::makePlayer(const AudioFormat& format) {
    if (!audio_format_valid(format) || device_.isNull()) return nullptr;
    auto player = std::make_unique<QtAudioPlayer>(this, format);
    // A player made while running starts its sink at once. On failure it is dropped unlisted, and
    // its destructor's detach finds nothing to remove.
    if (running_ && !player->startSink()) return nullptr;
    players_.push_back(player.get());
    return player;
}

void QtAudioEngine::detach(QtAudioPlayer* player) {
    players_.erase(std::remove(players_.begin(), players_.end(), player), players_.end());
}
