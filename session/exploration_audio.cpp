// The hand-off of the double-buffer stream between the Sound Manager
// emulation and the host's audio output.
//
// The host's output takes the stream's buffers on the main thread through the
// stream handshake (next, then consumed). It is attached once in live play,
// told of every later playback start, and stopped before anything unbinds
// the stream, so no buffer is ever with the host when the binding goes.
#include <cstring>

#include "guest/game/game_graph.h"
#include "session/exploration.h"

namespace {

bool stream_running(const Exploration* session) {
    return session->streamBinding.active != 0 && session->stream.active != 0;
}

}  // namespace

int exploration_connect_audio(Exploration* session, GuestState* state, ExplorationAudioLaunch launch,
                              ExplorationAudioStop stop, void* context) {
    if (session == nullptr || state == nullptr || launch == nullptr || stop == nullptr || context == nullptr)
        return 2;
    if (session->audioLaunch != nullptr || !stream_running(session) || session->stream.handedOut != 0)
        return 2;

    // The launch may already take buffers through the handshake before it
    // fails; the stream is then put back as it stood.
    const DoubleBufferStream kept = session->stream;
    if (launch(context, state, &session->stream) != 0) {
        stop(context);
        session->stream = kept;
        return 2;
    }
    session->audioLaunch = launch;
    session->audioStop = stop;
    session->audioContext = context;
    return 0;
}

void exploration_disconnect_audio(Exploration* session) {
    if (session == nullptr) return;
    if (session->audioStop != nullptr) session->audioStop(session->audioContext);
    session->audioLaunch = nullptr;
    session->audioStop = nullptr;
    session->audioContext = nullptr;
}

int exploration_accept_audio(Exploration* session, GuestState* state, DoubleBufferStream* stream) {
    if (session == nullptr || state == nullptr || stream == nullptr || stream->active == 0 ||
        stream->channel != session->soundChannel.channel) {
        return 1;
    }
    DoubleBufferSummary summary;
    if (classic_double_buffer_read(state, stream->header, &summary) != 0) return 1;
    if (session->audioLaunch != nullptr && session->audioLaunch(session->audioContext, state, stream) != 0)
        return 2;
    ++session->audioLaunches;
    return 0;
}

int exploration_accept_audio_hook(void* session, GuestState* state, DoubleBufferStream* stream) {
    return exploration_accept_audio(static_cast<Exploration*>(session), state, stream);
}

int exploration_probe_audio(Exploration* session, GuestState* state, RunControl* refill, uint32_t* loud_bytes,
                            uint8_t* buffer, uint32_t capacity, uint32_t* length) {
    if (session == nullptr || state == nullptr || refill == nullptr || loud_bytes == nullptr ||
        buffer == nullptr || length == nullptr) {
        return 2;
    }
    DoubleBufferStream* stream = &session->stream;
    // Check size and readiness before taking the buffer, so a buffer that
    // cannot be copied is never handed out.
    DoubleBufferSummary summary;
    if (stream->selected > 1 ||
        classic_double_buffer_read_selected(state, stream->header, stream->selected, &summary) != 0 ||
        summary.buffers[stream->selected].byteLength > capacity) {
        return 2;
    }
    BufferEntry entry{};
    if (classic_audio_stream_next(stream, state, &entry) != 0) return 2;

    std::memcpy(buffer, entry.samples, entry.byteLength);
    *length = entry.byteLength;
    const uint8_t silence = stream->sampleSize == 8 ? 128 : 0;
    uint32_t loud = 0;
    for (uint32_t i = 0; i < entry.byteLength; ++i) loud += buffer[i] != silence ? 1u : 0u;
    *loud_bytes = loud;

    *refill = RunControl{};
    return classic_audio_stream_consumed(stream, state, refill, mazzle_graph_program());
}
