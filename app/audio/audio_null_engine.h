// The silent engine, for machines without a sound device (CI, a desktop
// without a sound server): it plays nothing but keeps real time, so the
// game's refills, the completion counters and the frame loop behave as with
// a device. Each player consumes its buffers at the stream's rate by the
// monotonic clock and completes each buffer once the clock passes its end.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/audio/audio_engine.h"
#include "app/host/probe_clock.h"

class NullAudioPlayer;

class NullAudioEngine : public AudioEngine {
  public:
    using Clock = std::function<uint64_t()>;
    // How often the main-thread timer looks at the clock.
    static constexpr int kTickMs = 10;

    // `runTimer` false leaves ticking to the caller (tests under a fake clock).
    explicit NullAudioEngine(Clock clock = monotonicUS, bool runTimer = true);
    ~NullAudioEngine() override;

    bool start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    void setOutputVolume(float volume) override { volume_ = volume; }
    float outputVolume() const override { return volume_; }
    bool isInManualRenderingMode() const override { return false; }
    std::unique_ptr<AudioPlayer> makePlayer(const AudioFormat& format) override;

    // Completes every buffer whose end the clock has passed.
    void tick();
    uint64_t now() const { return clock_(); }

  private:
    friend class NullAudioPlayer;
    void detach(NullAudioPlayer* player);

    Clock clock_;
    bool runTimer_;
    QTimer timer_;
    bool running_ = false;
    float volume_ = 1.0f;
    std::vector<NullAudioPlayer*> players_;
};
