// The audio hand-off with a fake host output: connecting, disconnecting,
// accepting playback starts and the hand-driven probe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guest/core/guest_memory.h"
#include "session/exploration.h"
#include "tests/session/audio_test_support.h"

namespace {

using session_test::AudioGround;
using session_test::FakeAudioHost;
using session_test::hex;

// Fixture pairing an AudioGround session with a FakeAudioHost that counts launch and stop calls
// and records the arguments it got. SetUp requires the session and a non-zero upp before any test
// body runs.
class AudioHandoffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(ground.session, nullptr);
        ASSERT_NE(ground.upp, 0u);
    }
    Exploration* session() { return ground.session; }
    GuestState& state() { return ground.state(); }
    DoubleBufferStream& stream() { return session()->stream; }

    // After a disconnect or a refused connect, all three hooks stored in the session must be null.
    void expect_disconnected() {
        EXPECT_EQ(session()->audioLaunch, nullptr);
        EXPECT_EQ(session()->audioStop, nullptr);
        EXPECT_EQ(session()->audioContext, nullptr);
    }

    AudioGround ground;
    FakeAudioHost host;
};

// ---- Connecting ----

TEST_F(AudioHandoffTest, ConnectStoresTheHooksAfterASuccessfulLaunch) {
    // Connecting launches the host output once with the host context, the guest state and the
    // session's own stream, and the session then keeps the launch hook, the stop hook and the
    // context.
    ASSERT_EQ(ground.start_stream(), 0);
    ASSERT_EQ(
        exploration_connect_audio(session(), &state(), FakeAudioHost::launch, FakeAudioHost::stop, &host), 0);
    EXPECT_EQ(host.launchCalls, 1);
    EXPECT_EQ(host.stopCalls, 0);
    EXPECT_EQ(host.launchContext, &host);
    EXPECT_EQ(host.launchState, &state());
    EXPECT_EQ(host.launchStream, &stream());
    EXPECT_EQ(session()->audioLaunch, FakeAudioHost::launch);
    EXPECT_EQ(session()->audioStop, FakeAudioHost::stop);
    EXPECT_EQ(session()->audioContext, &host);
}

// Every refusal answers 2, calls neither hook, leaves the stream byte-for-byte unchanged and
// stores no launch hook. The cases are no stream started, a buffer already handed out, a bound
// stream marked inactive, and each null argument in turn.
TEST_F(AudioHandoffTest, ConnectRefusalsCallNoHook) {
    struct Case {
        const char* name;
        std::function<void(AudioGround&)> prepare;
        bool nullState = false;
        bool nullLaunch = false;
        bool nullStop = false;
        bool nullContext = false;
    };
    const std::vector<Case> cases = {
        {"no stream bound", [](AudioGround&) {}},
        {"a buffer handed out to the host",
         [](AudioGround& g) {
             BufferEntry entry{};
             ASSERT_EQ(g.start_stream(), 0);
             // Taking one buffer with classic_audio_stream_next leaves it handed out to the host,
             // a state that connect must refuse.
             ASSERT_EQ(classic_audio_stream_next(&g.session->stream, &g.state(), &entry), 0);
         }},
        {"bound but the stream stopped",
         [](AudioGround& g) {
             ASSERT_EQ(g.start_stream(), 0);
             g.session->stream.active = 0;
         }},
        {"no guest state", [](AudioGround& g) { ASSERT_EQ(g.start_stream(), 0); }, true},
        {"no launch", [](AudioGround& g) { ASSERT_EQ(g.start_stream(), 0); }, false, true},
        {"no stop", [](AudioGround& g) { ASSERT_EQ(g.start_stream(), 0); }, false, false, true},
        {"no context", [](AudioGround& g) { ASSERT_EQ(g.start_stream(), 0); }, false, false, false, true},
    };
    for (const Case& c : cases) {
        // Each case builds its own ground and fake host, so a partial change made by one case
        // cannot leak into the next.
        AudioGround g;
        FakeAudioHost fake;
        c.prepare(g);
        const DoubleBufferStream before = g.session->stream;
        EXPECT_EQ(exploration_connect_audio(g.session, c.nullState ? nullptr : &g.state(),
                                            c.nullLaunch ? nullptr : FakeAudioHost::launch,
                                            c.nullStop ? nullptr : FakeAudioHost::stop,
                                            c.nullContext ? nullptr : &fake),
                  2)
            << c.name;
        EXPECT_EQ(fake.launchCalls, 0) << c.name;
        EXPECT_EQ(fake.stopCalls, 0) << c.name;
        EXPECT_EQ(std::memcmp(&before, &g.session->stream, sizeof before), 0) << c.name;
        EXPECT_EQ(g.session->audioLaunch, nullptr) << c.name;
    }
    // A null session is refused with the same code 2.
    EXPECT_EQ(exploration_connect_audio(nullptr, &state(), FakeAudioHost::launch, FakeAudioHost::stop, &host),
              2);
}

// A connect while already connected answers 2 without launching the new host or stopping the old
// one, and the first context stays stored.
TEST_F(AudioHandoffTest, SecondConnectWhileConnectedCallsNoHook) {
    ASSERT_EQ(ground.start_stream(), 0);
    ASSERT_EQ(
        exploration_connect_audio(session(), &state(), FakeAudioHost::launch, FakeAudioHost::stop, &host), 0);
    FakeAudioHost other;
    EXPECT_EQ(
        exploration_connect_audio(session(), &state(), FakeAudioHost::launch, FakeAudioHost::stop, &other),
        2);
    EXPECT_EQ(other.launchCalls + other.stopCalls, 0);
    EXPECT_EQ(host.launchCalls, 1);
    EXPECT_EQ(host.stopCalls, 0);
    EXPECT_EQ(session()->audioContext, &host);
}

// When launch fails, connect calls stop once, puts the stream back exactly as it was before the
// launch and keeps no hooks, whatever the launch changed in between.
TEST_F(AudioHandoffTest, FailingLaunchStopsOnceAndRestoresTheStreamByteForByte) {
    ASSERT_EQ(ground.start_stream(), 0);
    const DoubleBufferStream before = stream();
    // The launch takes a buffer through the handshake and scribbles on the
    // record before it fails, as a host driver that dies half way would.
    host.launchAnswer = 2;
    host.during_launch = [](GuestState* s, DoubleBufferStream* st) {
        BufferEntry entry{};
        ASSERT_EQ(classic_audio_stream_next(st, s, &entry), 0);
        st->selected = 1;
        st->failed = 1;
        st->sampleRate = 0x1234;
    };
    EXPECT_EQ(
        exploration_connect_audio(session(), &state(), FakeAudioHost::launch, FakeAudioHost::stop, &host), 2);
    EXPECT_EQ(host.launchCalls, 1);
    EXPECT_EQ(host.stopCalls, 1);
    EXPECT_EQ(std::memcmp(&before, &stream(), sizeof before), 0)
        << "handedOut " << stream().handedOut << " selected " << stream().selected << " failed "
        << stream().failed << " rate " << hex(stream().sampleRate);
    expect_disconnected();
}

// ---- Disconnecting ----

TEST_F(AudioHandoffTest, DisconnectStopsOnceAndClearsTheHooks) {
    ASSERT_EQ(ground.start_stream(), 0);
    ASSERT_EQ(
        exploration_connect_audio(session(), &state(), FakeAudioHost::launch, FakeAudioHost::stop, &host), 0);
    exploration_disconnect_audio(session());
    EXPECT_EQ(host.stopCalls, 1);
    expect_disconnected();
    exploration_disconnect_audio(session());
    EXPECT_EQ(host.stopCalls, 1) << "a second disconnect called stop again";
    exploration_disconnect_audio(nullptr);
}

// On a session that never connected, disconnect finds no stop hook to call and changes nothing.
TEST_F(AudioHandoffTest, DisconnectWithoutHooksCallsNothing) {
    exploration_disconnect_audio(session());
    expect_disconnected();
    EXPECT_EQ(host.stopCalls, 0);
}

// ---- Accepting playback starts ----

TEST_F(AudioHandoffTest, AcceptAnswersOneForAStartThatIsNotTheSessions) {
    ASSERT_EQ(ground.start_stream(), 0);
    DoubleBufferStream other = stream();
    other.channel = session_test::kChannel + 32;
    DoubleBufferStream stopped = stream();
    stopped.active = 0;
    DoubleBufferStream unreadable = stream();
    unreadable.header = 0x0FFFFFF0u;  // below guest memory
    struct Case {
        const char* name;
        Exploration* session;
        GuestState* state;
        DoubleBufferStream* stream;
    };
    const Case cases[] = {
        {"wrong channel", session(), &state(), &other},
        {"stream not active", session(), &state(), &stopped},
        {"header outside guest memory", session(), &state(), &unreadable},
        {"no stream", session(), &state(), nullptr},
        {"no guest state", session(), nullptr, &stream()},
        {"no session", nullptr, &state(), &stream()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exploration_accept_audio(c.session, c.state, c.stream), 1) << c.name;
    }
    // A buffer that is no longer ready fails the header read as well.
    ground.write_buffer(1, 0, 0x80);
    EXPECT_EQ(exploration_accept_audio(session(), &state(), &stream()), 1) << "buffer 1 not ready";
    EXPECT_EQ(exploration_audio_launches(session()), 0u);
}

// With no host hooks a valid start is still accepted with 0, and each acceptance adds one launch:
// two accepts give a count of 2.
TEST_F(AudioHandoffTest, AcceptWithoutHooksCountsTheStart) {
    ASSERT_EQ(ground.start_stream(), 0);
    EXPECT_EQ(exploration_accept_audio(session(), &state(), &stream()), 0);
    EXPECT_EQ(exploration_accept_audio(session(), &state(), &stream()), 0);
    EXPECT_EQ(exploration_audio_launches(session()), 2u);
}

// With hooks connected, accept launches the host output again, so launchCalls goes from 1 after
// connect to 2. The session count rises only when that launch succeeds: a launch answer of 1 makes
// accept answer 2, and the count stays at 1.
TEST_F(AudioHandoffTest, AcceptLaunchesConnectedOutputAndCountsOnlyItsSuccess) {
    ASSERT_EQ(ground.start_stream(), 0);
    ASSERT_EQ(
        exploration_connect_audio(session(), &state(), FakeAudioHost::launch, FakeAudioHost::stop, &host), 0);
    EXPECT_EQ(exploration_accept_audio(session(), &state(), &stream()), 0);
    EXPECT_EQ(host.launchCalls, 2);
    EXPECT_EQ(exploration_audio_launches(session()), 1u);
    host.launchAnswer = 1;
    EXPECT_EQ(exploration_accept_audio(session(), &state(), &stream()), 2);
    EXPECT_EQ(host.launchCalls, 3);
    EXPECT_EQ(exploration_audio_launches(session()), 1u);
}

// Drives the SndPlayDoubleBuffer stub through the sound start bridge with the channel in r3 and
// the header in r4. The bridge binds the stream and calls exploration_accept_audio_hook, which
// counts the launch. The format accessor then gives the rate for 0, one channel for 1, and 8 for
// both 2 and 7.
TEST_F(AudioHandoffTest, SndPlayDoubleBufferStartGoesThroughTheAcceptHook) {
    GuestState& s = state();
    uint32_t pc = kSndPlayDoubleBufferStub;
    s.r[3] = session_test::kChannel;
    s.r[4] = session_test::kHeader;
    ASSERT_EQ(classic_sound_start_bridge(&session()->streamBinding, session()->routineDescriptors, &stream(),
                                         &s, &pc, kSoundCallbackStack, kSoundCallbackBudget,
                                         exploration_accept_audio_hook, session()),
              0);
    EXPECT_EQ(exploration_audio_launches(session()), 1u);
    EXPECT_EQ(session()->streamBinding.active, 1u);
    EXPECT_EQ(exploration_audio_format(session(), 0), session_test::kRate);
    EXPECT_EQ(exploration_audio_format(session(), 1), 1u);
    EXPECT_EQ(exploration_audio_format(session(), 2), 8u);
    EXPECT_EQ(exploration_audio_format(session(), 7), 8u);
    EXPECT_EQ(exploration_current_audio_stream(session()), &stream());

    // On another channel the hook refuses and the service unbinds the stream again.
    ASSERT_EQ(classic_audio_upp_stop(&session()->streamBinding), 0);
    session()->soundChannel.channel = session_test::kChannel + 32;
    pc = kSndPlayDoubleBufferStub;
    EXPECT_NE(classic_sound_start_bridge(&session()->streamBinding, session()->routineDescriptors, &stream(),
                                         &s, &pc, kSoundCallbackStack, kSoundCallbackBudget,
                                         exploration_accept_audio_hook, session()),
              0);
    EXPECT_EQ(session()->streamBinding.active, 0u);
    EXPECT_EQ(exploration_audio_launches(session()), 1u);
}

// ---- The probe ----

TEST_F(AudioHandoffTest, ProbeCopiesTheSelectedBufferAndCountsLoudBytes) {
    ground.write_buffer(0, kBufferReady, 0x80);
    ground.write_buffer(1, kBufferReady | kBufferLast, 0x80);
    // Five bytes of buffer 0 differ from 8-bit silence.
    for (uint32_t i = 0; i < 5; ++i) ground.memory.write8(session_test::kBuffers[0] + 16 + 3 * i, 0x90 + i);
    ASSERT_EQ(ground.start_stream(), 0);
    RunControl refill{0xDEAD, 0, 0, 0};
    // The sentinels show what the probe writes: loud and length must be replaced, and bytes past
    // kFrames must keep 0xEE.
    uint32_t loud = 0xFFFF, length = 0xFFFF;
    std::vector<uint8_t> buffer(64, 0xEE);
    // Buffer 1 is the last one, so consuming buffer 0 needs no refill run.
    EXPECT_EQ(exploration_probe_audio(session(), &state(), &refill, &loud, buffer.data(), 64, &length), 0);
    EXPECT_EQ(length, session_test::kFrames);
    EXPECT_EQ(loud, 5u);
    EXPECT_EQ(buffer[3], 0x91);
    EXPECT_EQ(buffer[session_test::kFrames], 0xEE) << "copied past the samples";
    EXPECT_EQ(stream().handedOut, 0u);
    EXPECT_EQ(stream().selected, 1u);
    // The word at offset 4 of the buffer is the flag word written by write_buffer, and the probe
    // must leave it zero once the buffer is returned.
    EXPECT_EQ(ground.memory.read32(session_test::kBuffers[0] + 4), 0u) << "buffer 0 still flagged ready";
}

// A capacity one short of kFrames is refused with 2 before any buffer is taken, so handedOut stays
// 0 and the caller's bytes keep 0xEE. Each null argument and a stopped stream are refused the same
// way.
TEST_F(AudioHandoffTest, ProbeRefusesABufferThatDoesNotFit) {
    ASSERT_EQ(ground.start_stream(), 0);
    RunControl refill{};
    uint32_t loud = 0, length = 0;
    std::vector<uint8_t> buffer(64, 0xEE);
    EXPECT_EQ(exploration_probe_audio(session(), &state(), &refill, &loud, buffer.data(),
                                      session_test::kFrames - 1, &length),
              2);
    EXPECT_EQ(stream().handedOut, 0u) << "a buffer that cannot be copied was handed out";
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(exploration_probe_audio(session(), &state(), nullptr, &loud, buffer.data(), 64, &length), 2);
    EXPECT_EQ(exploration_probe_audio(session(), &state(), &refill, nullptr, buffer.data(), 64, &length), 2);
    EXPECT_EQ(exploration_probe_audio(session(), &state(), &refill, &loud, nullptr, 64, &length), 2);
    EXPECT_EQ(exploration_probe_audio(session(), &state(), &refill, &loud, buffer.data(), 64, nullptr), 2);
    EXPECT_EQ(exploration_probe_audio(nullptr, &state(), &refill, &loud, buffer.data(), 64, &length), 2);
    // With no stream running there is nothing to take.
    ASSERT_EQ(classic_audio_upp_stop(&session()->streamBinding), 0);
    EXPECT_EQ(exploration_probe_audio(session(), &state(), &refill, &loud, buffer.data(), 64, &length), 2);
}

}  // namespace
