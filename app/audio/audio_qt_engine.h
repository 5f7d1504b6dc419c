// The engine on Qt Multimedia: one QAudioSink per player, pulling float
// samples from the player's byte queue. The sink takes the stream's channels
// at its rate rounded to whole hertz, or the device's preferred format with
// the samples converted when the device refuses that one. The output volume
// is the sink's.
#pragma once

#include <QAudioDevice>
#include <memory>
#include <vector>

#include "app/audio/audio_engine.h"

class QtAudioPlayer;

class QtAudioEngine : public AudioEngine {
  public:
    explicit QtAudioEngine(QAudioDevice device);
    ~QtAudioEngine() override;

    // Starts every player's sink; false (and not running) when one refuses.
    bool start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    void setOutputVolume(float volume) override;
    float outputVolume() const override { return volume_; }
    bool isInManualRenderingMode() const override { return false; }
    std::unique_ptr<AudioPlayer> makePlayer(const AudioFormat& format) override;

  private:
    friend class QtAudioPlayer;
    void detach(QtAudioPlayer* player);

    QAudioDevice device_;
    bool running_ = false;
    float volume_ = 1.0f;
    std::vector<QtAudioPlayer*> players_;
};
