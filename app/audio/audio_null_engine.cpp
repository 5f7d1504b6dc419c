#include "app/audio/audio_null_engine.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

// A player's timeline: each buffer ends its length after the previous one's
// end, so consecutive buffers leave no gap. A buffer scheduled a little
// after the previous one's end still follows on: completions are only seen
// at the engine's ticks, so the driver's answer to them comes up to a tick
// late, which a device's own buffering would absorb. After a longer dry
// spell (a real underrun) the buffer starts when it is scheduled, so later
// buffers do not complete in a burst.
class NullAudioPlayer : public AudioPlayer {
  public:
    // How late a buffer may come and still follow on: ten ticks.
    static constexpr double kLateToleranceUS = 10.0 * NullAudioEngine::kTickMs * 1000.0;

    NullAudioPlayer(NullAudioEngine* engine, const AudioFormat& format) : engine_(engine), format_(format) {}
    ~NullAudioPlayer() override { engine_->detach(this); }

    void schedule(AudioPcmBufferRef buffer, AudioCompletionType, AudioCompletion completion) override {
        pending_.push_back({std::move(buffer), std::move(completion), 0});
        if (playing_) place(pending_.back());
    }
    void play() override {
        if (playing_) return;
        playing_ = true;
        cursorUS_ = static_cast<double>(engine_->now());
        for (Pending& p : pending_) place(p);
    }
    void stop() override {
        playing_ = false;
        pending_.clear();
    }

    // Completes, in order, the buffers that end at or before `nowUS`. The
    // completions run last, as one of them may release this player.
    void advance(uint64_t nowUS) {
        std::vector<AudioCompletion> due;
        while (playing_ && engine_->isRunning() && !pending_.empty() &&
               static_cast<double>(nowUS) >= pending_.front().endUS) {
            due.push_back(std::move(pending_.front().completion));
            pending_.pop_front();
        }
        for (AudioCompletion& completion : due) {
            if (completion) completion();
        }
    }

  private:
    struct Pending {
        AudioPcmBufferRef buffer;
        AudioCompletion completion;
        double endUS;
    };

    void place(Pending& p) {
        const auto nowUS = static_cast<double>(engine_->now());
        if (cursorUS_ < nowUS - kLateToleranceUS) cursorUS_ = nowUS;
        cursorUS_ += p.buffer->frameLength() * 1e6 / format_.sampleRate;
        p.endUS = cursorUS_;
    }

    NullAudioEngine* engine_;
    AudioFormat format_;
    bool playing_ = false;
    double cursorUS_ = 0;
    std::deque<Pending> pending_;
};

NullAudioEngine::NullAudioEngine(Clock clock, bool runTimer) : clock_(std::move(clock)), runTimer_(runTimer) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { tick(); });
}

NullAudioEngine::~NullAudioEngine() = default;

bool NullAudioEngine::start() {
    running_ = true;
    if (runTimer_) timer_.start();
    return true;
}

void NullAudioEngine::stop() {
    running_ = false;
    timer_.stop();
}

std::unique_ptr<AudioPlayer> NullAudioEngine::makePlayer(const AudioFormat& format) {
    if (!audio_format_valid(format)) return nullptr;
    auto player = std::make_unique<NullAudioPlayer>(this, format);
    players_.push_back(player.get());
    return player;
}

void NullAudioEngine::tick() {
    if (!running_) return;
    const uint64_t nowUS = clock_();
    // A completion may release a player (a driver stopping at its last
    // buffer), so walk a copy and skip players gone meanwhile.
    const std::vector<NullAudioPlayer*> players = players_;
    for (NullAudioPlayer* player : players) {
        if (std::find(players_.begin(), players_.end(), player) != players_.end()) player->advance(nowUS);
    }
}

void NullAudioEngine::detach(NullAudioPlayer* player) {
    players_.erase(std::remove(players_.begin(), players_.end(), player), players_.end());
}
