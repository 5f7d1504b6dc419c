/*
 * Drives one playback. create converts the first buffer into prepared_ and makes a player for its
 * format. start raises the generation and calls fillQueue, which takes, gives back and schedules
 * buffers until six are queued or the source ends. Each buffer's completion posts complete to the
 * main thread, which counts the buffer and refills the queue, or stops after the last buffer. fail
 * ends in stop, which raises the generation so that completions from earlier generations are
 * ignored.
 */
#include "app/audio/classic_audio_stream_driver.h"

#include <utility>

#include "app/audio/audio_main_thread.h"
#include "app/audio/classic_audio_convert.h"
#include "guest/game/game_graph.h"

ClassicAudioStreamDriver::ClassicAudioStreamDriver(std::shared_ptr<AudioEngine> engine, GuestState* state,
                                                   DoubleBufferStream* stream)
    : engine_(std::move(engine)), state_(state), stream_(stream) {}

ClassicAudioStreamDriver::~ClassicAudioStreamDriver() {
    stop();
}

std::shared_ptr<ClassicAudioStreamDriver> ClassicAudioStreamDriver::create(
    std::shared_ptr<AudioEngine> engine, GuestState* state, DoubleBufferStream* stream) {
    if (!audio_on_main_thread() || engine == nullptr || state == nullptr || stream == nullptr ||
        engine->isRunning()) {
        return nullptr;
    }
    std::shared_ptr<ClassicAudioStreamDriver> driver(
        new ClassicAudioStreamDriver(std::move(engine), state, stream));
    // The first buffer is taken here, so a stream with nothing to hand out yields no driver, and
    // the player's format comes from real data.
    driver->prepared_ = classic_audio_stream_next_pcm(stream, state);
    if (driver->prepared_ == nullptr) return nullptr;
    driver->player_ = driver->engine_->makePlayer(driver->prepared_->format());
    if (driver->player_ == nullptr) return nullptr;
    return driver;
}

bool ClassicAudioStreamDriver::start() {
    if (!audio_on_main_thread() || running_ || terminal_ || !engine_->isRunning() || prepared_ == nullptr)
        return false;
    running_ = true;
    ++generation_;
    fillQueue();
    // fillQueue may have called fail, which stops the driver and releases the player, so the
    // player must not be played.
    if (!running_) return false;
    player_->play();
    return true;
}

void ClassicAudioStreamDriver::fail(int32_t code) {
    failureCode_ = code;
    stop();
}

void ClassicAudioStreamDriver::fillQueue() {
    while (running_ && !sourceEnded_ && queued_ < kAudioQueueDepth) {
        // prepared_ is used only on the first pass; after that, each buffer comes straight from
        // the stream.
        AudioPcmBufferRef buffer =
            prepared_ != nullptr ? std::move(prepared_) : classic_audio_stream_next_pcm(stream_, state_);
        prepared_ = nullptr;
        if (buffer == nullptr) return fail(kAudioNoNextBuffer);
        // The copy no longer depends on guest memory: give the guest buffer
        // back now, so the game refills it while the copy waits its turn.
        RunControl refill{};
        const int status = classic_audio_stream_consumed(stream_, state_, &refill, mazzle_graph_program());
        // Status 0 is a normal give-back and 1 means the stream has ended. Any other status
        // becomes the failure code; 2 and 3 match kAudioGiveBackRefused and kAudioRefillFailed.
        if (status != 0 && status != 1) return fail(status);
        // After status 1 the loop ends, and this buffer is scheduled as the last.
        sourceEnded_ = status == 1;
        schedule(std::move(buffer), sourceEnded_);
    }
}

void ClassicAudioStreamDriver::schedule(AudioPcmBufferRef buffer, bool last) {
    if (player_ == nullptr || buffer == nullptr) return;
    const uint64_t generation = generation_;
    ++queued_;
    AudioCompletionType type = AudioCompletionType::DataConsumed;
    // Only the last buffer waits to be played back or rendered, so the driver stops after its
    // sound is out. The others complete once consumed, which frees a queue slot early.
    if (last) {
        type = engine_->isInManualRenderingMode() ? AudioCompletionType::DataRendered
                                                  : AudioCompletionType::DataPlayedBack;
    }
    // The completion may run on any thread: it only posts what it holds.
    std::weak_ptr<ClassicAudioStreamDriver> weak = weak_from_this();
    // held keeps the buffer alive for the posted call, which reads its length in seconds.
    AudioPcmBufferRef held = buffer;
    player_->schedule(std::move(buffer), type, [weak, held, generation, last]() {
        audio_post_to_main_thread([weak, held, generation, last]() {
            // The weak pointer lets a completion arrive after the driver is released without
            // touching it.
            if (std::shared_ptr<ClassicAudioStreamDriver> driver = weak.lock())
                driver->complete(*held, generation, last);
        });
    });
}

void ClassicAudioStreamDriver::complete(const AudioPcmBuffer& buffer, uint64_t generation, bool last) {
    // Completions from before a stop or restart are dropped, so queued_ and the counters are left
    // unchanged for them.
    if (!running_ || generation != generation_) return;
    --queued_;
    ++completedBlocks_;
    completedSeconds_ += buffer.seconds();
    // Stop leaves the counts in place so that the host can fold them.
    if (last) {
        finished_ = true;
        stop();
    } else {
        fillQueue();
    }
}

void ClassicAudioStreamDriver::stop() {
    // terminal_ makes stop run only once, although the destructor, fail and complete all call it.
    if (!audio_on_main_thread() || terminal_) return;
    running_ = false;
    terminal_ = true;
    ++generation_;
    if (stream_ != nullptr) {
        // Leaves the stream inactive with nothing out, so classic_audio_stream_next_pcm refuses it
        // from then on.
        stream_->active = 0;
        stream_->handedOut = 0;
    }
    if (player_ != nullptr) player_->stop();
    player_.reset();
    prepared_ = nullptr;
    queued_ = 0;
}
