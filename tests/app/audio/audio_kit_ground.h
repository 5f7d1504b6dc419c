// The kit game booted and live, with an audio host over a fake engine that
// the test connects to the game's running stream as preparation does.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/audio/classic_audio_host.h"
#include "session/exploration.h"
#include "tests/app/audio/audio_fake_engine.h"
#include "tests/kit/synthetic_game_session.h"

class AudioKitGround : public synthetic_game::KitSession {
  public:
    ::testing::AssertionResult prepare() {
        ::testing::AssertionResult live = start_live();
        if (!live) return live;
        host = ClassicAudioHost::create(engine);
        if (host == nullptr) return ::testing::AssertionFailure() << "no audio host";
        return ::testing::AssertionSuccess();
    }

    // exploration_connect_audio with the host's hooks.
    int connect() {
        return exploration_connect_audio(session, &g(), classic_macos_audio_launch, classic_macos_audio_stop,
                                         host.get());
    }

    // The game's playback restart as the dispatcher serves it: the stop
    // hook, the stream unbound and started anew from buffer 0, then the
    // launch hook through the session's acceptance. The acceptance's answer.
    int restart_playback() {
        classic_macos_audio_stop(host.get());
        if (classic_audio_upp_stop(&session->streamBinding) != 0) return -1;
        if (classic_audio_upp_start(&session->streamBinding, session->routineDescriptors, &session->stream,
                                    &g(), synthetic_game::kHeader, memory.read32(synthetic_game::kChannel),
                                    kSoundCallbackStack, kSoundCallbackBudget) != 0)
            return -2;
        return exploration_accept_audio(session, &g(), &session->stream);
    }

    uint32_t refills() const { return memory.read32(synthetic_game::kRefills); }
    uint32_t buffer_address(uint32_t b) const {
        return memory.read32(b == 0 ? synthetic_game::kBuffer0 : synthetic_game::kBuffer1);
    }
    DoubleBufferStream& stream() { return session->stream; }

    // The session goes first: its destruction calls the host's stop hook.
    void tear_down() {
        close();
        host.reset();
    }

    std::shared_ptr<FakeAudioEngine> engine = std::make_shared<FakeAudioEngine>();
    std::unique_ptr<ClassicAudioHost> host;
};
