// A session with a running double-buffer stream, and a fake host audio
// output whose launch and stop hooks count their calls.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "session/exploration.h"
#include "tests/session/session_test_support.h"
#include "toolbox/sound/routine_descriptor.h"

namespace session_test {

// The host side of the hand-off: counts calls, remembers the arguments and
// answers what the test sets. `during_launch` lets a launch work on the
// stream (take a buffer, change fields) before it answers.
struct FakeAudioHost {
    int launchCalls = 0;
    int stopCalls = 0;
    int32_t launchAnswer = 0;
    void* launchContext = nullptr;
    GuestState* launchState = nullptr;
    DoubleBufferStream* launchStream = nullptr;
    std::function<void(GuestState*, DoubleBufferStream*)> during_launch;
    std::function<void()> during_stop;

    static int32_t launch(void* context, GuestState* state, DoubleBufferStream* stream) {
        auto* host = static_cast<FakeAudioHost*>(context);
        ++host->launchCalls;
        host->launchContext = context;
        host->launchState = state;
        host->launchStream = stream;
        if (host->during_launch) host->during_launch(state, stream);
        return host->launchAnswer;
    }
    static void stop(void* context) {
        auto* host = static_cast<FakeAudioHost*>(context);
        ++host->stopCalls;
        if (host->during_stop) host->during_stop();
    }
};

// Guest layout of the stream: one channel, a header with two 8-bit mono
// buffers of 16 frames, the game's double-back vector and its descriptor.
inline constexpr uint32_t kChannel = 0x10300000u;
inline constexpr uint32_t kHeader = 0x10300100u;
inline constexpr uint32_t kBuffers[2] = {0x10300200u, 0x10300300u};
inline constexpr uint32_t kFrames = 16;
inline constexpr uint32_t kRate = 0x56EE8BA3u;  // 22,254.5454 Hz

class AudioGround : public SessionGround {
  public:
    AudioGround() {
        create();
        if (session == nullptr) return;
        memory.write32(kDoubleBackVectorA, kDoubleBackCodeA);
        memory.write32(kDoubleBackVectorA + 4, kGameToc);
        GuestState& s = state();
        const uint32_t r[3] = {s.r[3], s.r[4], s.r[5]};
        s.r[3] = kDoubleBackVectorA;
        s.r[4] = kDoubleBackProcInfo;
        s.r[5] = kInstructionSetPowerPC;
        if (classic_upp_new_audio(session->routineDescriptors, &session->zoneA, &s) == 0) upp = s.r[3];
        s.r[3] = r[0];
        s.r[4] = r[1];
        s.r[5] = r[2];
        session->soundChannel.channel = kChannel;
        write_header();
    }

    void write_header() {
        memory.write16(kHeader, 1);      // channels
        memory.write16(kHeader + 2, 8);  // sample size
        memory.write16(kHeader + 4, 0);  // compression
        memory.write16(kHeader + 6, 0);
        memory.write32(kHeader + 8, kRate);
        memory.write32(kHeader + 12, kBuffers[0]);
        memory.write32(kHeader + 16, kBuffers[1]);
        memory.write32(kHeader + 20, upp);
        for (uint32_t b = 0; b < 2; ++b) write_buffer(b, kBufferReady, 0x80);
    }

    // Buffer b with its flags and 16 samples of value `sample`.
    void write_buffer(uint32_t b, uint32_t flags, uint8_t sample) {
        memory.write32(kBuffers[b], kFrames);
        memory.write32(kBuffers[b] + 4, flags);
        for (uint32_t i = 0; i < kFrames; ++i) memory.write8(kBuffers[b] + 16 + i, sample);
    }

    // Starts and binds the stream as SndPlayDoubleBuffer does. 0 on success.
    int start_stream() {
        return classic_audio_upp_start(&session->streamBinding, session->routineDescriptors, &session->stream,
                                       &state(), kHeader, kChannel, kSoundCallbackStack,
                                       kSoundCallbackBudget);
    }

    uint32_t upp = 0;
};

}  // namespace session_test
