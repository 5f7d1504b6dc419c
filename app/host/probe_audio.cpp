/*
 * Builds the probe's classic audio: a host over the chosen engine, and a connection that gives the
 * session the host's two hooks, with the host as their context.
 */
#include "app/host/probe_audio.h"

#include "app/audio/audio_engine_choice.h"
#include "session/exploration.h"

std::unique_ptr<ProbeAudio> ProbeClassicAudio::make() {
    std::unique_ptr<ClassicAudioHost> host = ClassicAudioHost::create(make_audio_engine());
    if (!host) return nullptr;
    return std::make_unique<ProbeClassicAudio>(std::move(host));
}

int ProbeClassicAudio::connect(Exploration* session, GuestState* state) {
    return exploration_connect_audio(session, state, &classic_macos_audio_launch, &classic_macos_audio_stop,
                                     host_.get());
}
