// The host's audio output over ClassicAudioHost: the session reaches it
// through the two hooks, the frame loop through its failure code.
#pragma once

#include <memory>

#include "app/audio/classic_audio_host.h"
#include "app/host/probe_services.h"

class ProbeClassicAudio : public ProbeAudio {
  public:
    explicit ProbeClassicAudio(std::unique_ptr<ClassicAudioHost> host) : host_(std::move(host)) {}

    // A new output over the engine the machine offers (the silent one without a device), or none.
    static std::unique_ptr<ProbeAudio> make();

    int connect(Exploration* session, GuestState* state) override;
    void setVolume(float volume) override { host_->setVolume(volume); }
    int32_t failureCode() const override { return host_->failureCode(); }

    ClassicAudioHost& host() { return *host_; }

  private:
    std::unique_ptr<ClassicAudioHost> host_;
};
