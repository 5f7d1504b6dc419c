// An audio engine for tests and benchmarks: plays nothing, records every
// buffer scheduled with its completion type and completion, and lets the
// test fire completions (from any thread) and decide what start answers.
#pragma once

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <vector>

#include "app/audio/audio_engine.h"

class FakeAudioEngine : public AudioEngine {
  public:
    struct Scheduled {
        AudioPcmBufferRef buffer;
        AudioCompletionType type;
        AudioCompletion completion;
    };

    bool start() override {
        ++starts;
        if (duringStart) duringStart();
        running = startAnswer;
        return startAnswer;
    }
    void stop() override {
        ++stops;
        running = false;
    }
    bool isRunning() const override { return running; }
    void setOutputVolume(float v) override {
        volume = v;
        ++volumeSets;
    }
    float outputVolume() const override { return volume; }
    bool isInManualRenderingMode() const override { return manualRendering; }
    std::unique_ptr<AudioPlayer> makePlayer(const AudioFormat& format) override;

    // Calls the completion of scheduled buffer i, then lets the main
    // thread's event loop turn so that the posted completion acts.
    void complete(size_t i) {
        scheduled.at(i).completion();
        QCoreApplication::sendPostedEvents();
    }

    bool startAnswer = true;
    bool running = false;
    bool manualRendering = false;
    float volume = -1;
    int volumeSets = 0;
    int starts = 0;
    int stops = 0;
    int playersMade = 0;
    int playersAlive = 0;
    int plays = 0;
    int playerStops = 0;
    AudioFormat lastFormat;
    std::function<void()> duringStart;
    std::vector<Scheduled> scheduled;
};

class FakeAudioPlayer : public AudioPlayer {
  public:
    explicit FakeAudioPlayer(FakeAudioEngine& engine) : engine_(engine) { ++engine_.playersAlive; }
    ~FakeAudioPlayer() override { --engine_.playersAlive; }
    void schedule(AudioPcmBufferRef buffer, AudioCompletionType type, AudioCompletion completion) override {
        engine_.scheduled.push_back({std::move(buffer), type, std::move(completion)});
    }
    void play() override { ++engine_.plays; }
    void stop() override { ++engine_.playerStops; }

  private:
    FakeAudioEngine& engine_;
};

inline std::unique_ptr<AudioPlayer> FakeAudioEngine::makePlayer(const AudioFormat& format) {
    ++playersMade;
    lastFormat = format;
    return std::make_unique<FakeAudioPlayer>(*this);
}
