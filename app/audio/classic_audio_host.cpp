/*
 * Holds one audio engine for the whole run and, for each playback, one stream driver that launch
 * makes and stop releases. Before dropping the driver, stop folds its block and second counts and
 * any failure code into the host's totals. The getters then add the live driver's counts on top of
 * those totals. The two hooks at the end cast the session's context pointer back to the host.
 */
#include "app/audio/classic_audio_host.h"

#include <cmath>
#include <utility>

#include "app/audio/audio_main_thread.h"

ClassicAudioHost::ClassicAudioHost(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {}

ClassicAudioHost::~ClassicAudioHost() {
    stop();
}

std::unique_ptr<ClassicAudioHost> ClassicAudioHost::create(std::shared_ptr<AudioEngine> engine) {
    if (!audio_on_main_thread() || engine == nullptr) return nullptr;
    return std::unique_ptr<ClassicAudioHost>(new ClassicAudioHost(std::move(engine)));
}

int32_t ClassicAudioHost::launch(GuestState* state, DoubleBufferStream* stream) {
    // Refusing while a driver is held or the engine runs keeps one playback at a time, so stop
    // must come before the next launch.
    if (!audio_on_main_thread() || state == nullptr || stream == nullptr || driver_ != nullptr ||
        engine_->isRunning()) {
        return 2;
    }
    driver_ = ClassicAudioStreamDriver::create(engine_, state, stream);
    if (driver_ == nullptr) return 2;
    // The engine starts first because the driver's start refuses when the engine is not running.
    if (engine_->start() && driver_->start()) {
        engine_->setOutputVolume(volume_);
        failure_ = kAudioNoFailure;
        return 0;
    }
    // A failed start can leave a driver or a running engine behind; stop folds the driver's counts
    // and stops both.
    stop();
    return 2;
}

void ClassicAudioHost::stop() {
    if (!audio_on_main_thread()) return;
    if (driver_ != nullptr) {
        // The counts are read before the driver is released, because the reset below would lose
        // them.
        completed_ += driver_->completedBlocks();
        completedSeconds_ += driver_->completedSeconds();
        if (driver_->failureCode() != kAudioNoFailure) failure_ = driver_->failureCode();
        driver_->stop();
        driver_.reset();
    }
    engine_->stop();
}

void ClassicAudioHost::setVolume(float volume) {
    // fmin and fmax answer the other operand for a NaN: NaN gives 1.
    volume_ = std::fmax(0.0f, std::fmin(1.0f, volume));
    engine_->setOutputVolume(volume_);
}

uint32_t ClassicAudioHost::completedBlocks() const {
    return completed_ + (driver_ != nullptr ? driver_->completedBlocks() : 0);
}

double ClassicAudioHost::completedSeconds() const {
    return completedSeconds_ + (driver_ != nullptr ? driver_->completedSeconds() : 0);
}

int32_t ClassicAudioHost::failureCode() const {
    if (driver_ != nullptr && driver_->failureCode() != kAudioNoFailure) return driver_->failureCode();
    return failure_;
}

int32_t classic_macos_audio_launch(void* context, GuestState* state, DoubleBufferStream* stream) {
    if (context == nullptr) return 2;
    return static_cast<ClassicAudioHost*>(context)->launch(state, stream);
}

void classic_macos_audio_stop(void* context) {
    if (context != nullptr) static_cast<ClassicAudioHost*>(context)->stop();
}
