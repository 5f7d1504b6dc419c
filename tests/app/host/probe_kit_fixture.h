// The kit game's bundle for the host's tests: a bundle folder written by the
// kit's bundle writer, the user's caches in a temporary folder, and services
// over that bundle whose audio output is a double that connects to the
// session like the real one.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/host/probe_application.h"
#include "session/exploration.h"
#include "tests/app/host/probe_test_support.h"
#include "tests/app/runtime_root/runtime_root_fixture.h"
#include "tests/kit/bundle/kit_bundle.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/temp_folder.h"

// Connects to the session with hooks that accept every playback.
struct SessionAudio : ProbeAudio {
    int refuse = 0;
    float volume = -1;
    int launches = 0;
    int connect(Exploration* session, GuestState* state) override {
        if (refuse) return refuse;
        return exploration_connect_audio(session, state, &SessionAudio::launch, &SessionAudio::stop, this);
    }
    void setVolume(float value) override { volume = value; }
    int32_t failureCode() const override { return 0; }
    static int32_t launch(void* context, GuestState*, DoubleBufferStream*) {
        ++static_cast<SessionAudio*>(context)->launches;
        return 0;
    }
    static void stop(void*) {}
};

// The bundle's services with the audio double and digests a test may override.
struct KitServices : ProbeServices {
    explicit KitServices(const QString& bundle) : inner(probe_bundle_services(bundle)) {}
    std::unique_ptr<ProbeServices> inner;
    std::map<std::string, QString> digests;
    int refuseAudio = 0;
    SessionAudio* audio = nullptr;

    QString iconPath() const override { return inner->iconPath(); }
    std::unique_ptr<ProbeRenderer> makeRenderer() override { return inner->makeRenderer(); }
    QString runtimeRoot(QString* error) override { return inner->runtimeRoot(error); }
    QString userDataDirectory(QString* error) override { return inner->userDataDirectory(error); }
    QString dataDigest(const char* path) const override {
        const auto found = digests.find(path);
        return found != digests.end() ? found->second : inner->dataDigest(path);
    }
    std::unique_ptr<ProbeAudio> makeAudio() override {
        auto made = std::make_unique<SessionAudio>();
        made->refuse = refuseAudio;
        audio = made.get();
        return made;
    }
};

class HostKitTest : public ::testing::Test {
  protected:
    HostKitTest()
        : caches_("XDG_CACHE_HOME", folder_.at("cache").c_str()),
          data_("XDG_DATA_HOME", folder_.at("share").c_str()) {
        folder_.make_folder("bundle");
        kit_bundle::write_bundle(folder_.at("bundle"), kit_geometry_json());
    }

    QString bundle() const { return QString::fromStdString(folder_.at("bundle")); }

    // The unpacked runtime root, made before the host asks for it, so a test can change it.
    std::string unpack() {
        QString error;
        const QString root = classic_runtime_root(Bundle(bundle()), &error);
        EXPECT_FALSE(root.isEmpty()) << error.toStdString();
        return root.toStdString();
    }

    // A host over the kit's bundle (launch aside), with the data folder given.
    std::unique_ptr<RecordingProbeHost> host(VerifyMode mode, std::optional<QString> data,
                                             KitServices** services = nullptr) {
        auto made = std::make_unique<KitServices>(bundle());
        if (services) *services = made.get();
        return std::make_unique<RecordingProbeHost>(mode, data, std::nullopt, std::move(made),
                                                    std::make_unique<RecordingPrompter>());
    }

    // prepare's failure message, or "" when it succeeded.
    static std::string prepared(ProbeHost& host) {
        try {
            host.prepare();
            return "";
        } catch (const MazzleProbe& failure) {
            return failure.reason().toStdString();
        }
    }

    TempFolder folder_;
    ScopedEnvironment caches_;
    ScopedEnvironment data_;
};
