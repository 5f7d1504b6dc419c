// The stream's life: start and binding, stop, and the host's hand-over of
// each buffer (next, then consumed).
#include "toolbox/sound/double_buffer_stream.h"

#include <cstring>

#include "guest/core/guest_memory.h"

namespace {

// Marks the stream dead and answers `status`.
int fail_stream(DoubleBufferStream* stream, int status) {
    // failed is never cleared here: next and consumed refuse while it is set, and start refuses
    // while active is still 1.
    stream->failed = 1;
    return status;
}

bool ready_to_hand_out(const DoubleBufferStream* stream) {
    return stream->active != 0 && stream->failed == 0 && stream->handedOut == 0;
}

bool holding_a_buffer(const DoubleBufferStream* stream) {
    return stream->active != 0 && stream->failed == 0 && stream->handedOut != 0;
}

}  // namespace

int classic_audio_stream_start(DoubleBufferStream* stream, const GuestState* state, uint32_t header,
                               uint32_t channel, uint32_t stack, uint32_t upp, uint32_t procedure,
                               uint32_t budget) {
    if (stream == nullptr || state == nullptr) return 2;
    if (stream->active != 0 || budget == 0 || classic_double_back_code(procedure) == 0 || upp == 0) return 2;
    DoubleBufferSummary summary;
    // Both buffers must be ready at the start, and the header must name the same descriptor as upp
    // and two distinct buffers.
    if (classic_double_buffer_read(state, header, &summary) != 0) return 2;
    if (summary.doubleBack != upp || summary.buffers[0].address == summary.buffers[1].address) return 2;

    DoubleBufferStream fresh;
    // The record is built zeroed (selected 0, handedOut 0, failed 0) and stored whole, so a
    // refusal above leaves the old stream untouched.
    std::memset(&fresh, 0, sizeof fresh);
    fresh.header = header;
    fresh.channel = channel;
    fresh.callbackStack = stack;
    fresh.procedure = procedure;
    fresh.upp = upp;
    fresh.callbackBudget = budget;
    fresh.active = 1;
    fresh.buffers[0] = summary.buffers[0].address;
    fresh.buffers[1] = summary.buffers[1].address;
    fresh.sampleRate = summary.sampleRate;
    fresh.channels = summary.channels;
    fresh.sampleSize = summary.sampleSize;
    *stream = fresh;
    return 0;
}

int classic_audio_upp_start(StreamBinding* binding, RoutineDescriptorEntry* table, DoubleBufferStream* stream,
                            const GuestState* state, uint32_t header, uint32_t channel, uint32_t stack,
                            uint32_t budget) {
    if (binding == nullptr || table == nullptr || stream == nullptr || state == nullptr) return 2;
    // The descriptor field is the four bytes at header + 20; from 0xFFFFFFEC onward that address
    // would wrap past the end of the 32-bit space.
    if (binding->active != 0 || header >= 0xFFFFFFECu) return 2;
    uint32_t upp = 0;
    if (ppc_load32_unaligned(state, header + 20, &upp) != 0) return 1;

    uint32_t procedure = 0;
    if (classic_upp_pin_audio(table, upp, &procedure) != 0) return 2;
    const int status =
        classic_audio_stream_start(stream, state, header, channel, stack, upp, procedure, budget);
    // A failed start releases the pin taken above, so no descriptor stays pinned.
    if (status != 0) {
        classic_upp_unpin_audio(table, upp);
        return status;
    }
    *binding = StreamBinding{table, stream, upp, 1};
    return 0;
}

int classic_audio_upp_stop(StreamBinding* binding) {
    if (binding == nullptr || binding->active == 0 || binding->boundStream == nullptr) return 2;
    // The stream stops before the unpin; if the unpin is refused, the stream stays stopped while
    // the binding remains active.
    binding->boundStream->active = 0;
    if (classic_upp_unpin_audio(binding->descriptors, binding->upp) != 0) return 2;
    *binding = StreamBinding{nullptr, nullptr, 0, 0};
    return 0;
}

int classic_audio_stream_next(DoubleBufferStream* stream, const GuestState* state, BufferEntry* out) {
    if (stream == nullptr || state == nullptr || out == nullptr || !ready_to_hand_out(stream)) return 2;
    const uint32_t selected = stream->selected;
    DoubleBufferSummary summary;
    // Only the selected buffer must be ready; matching confirms the header still describes the
    // stream that was started.
    if (classic_double_buffer_read_selected(state, stream->header, selected, &summary) != 0 ||
        !classic_double_buffer_matches(summary, *stream)) {
        return fail_stream(stream, 2);
    }
    *out = summary.buffers[selected];
    // Frames and flags are remembered so consumed can detect that the game changed the buffer
    // while the host held it.
    stream->pendingFrames = out->frames;
    stream->pendingFlags = out->flags;
    stream->handedOut = 1;
    return 0;
}

int classic_audio_stream_consumed(DoubleBufferStream* stream, GuestState* state, RunControl* refill,
                                  const GuestProgram* program) {
    if (stream == nullptr || state == nullptr || refill == nullptr || !holding_a_buffer(stream)) return 2;
    const uint32_t selected = stream->selected;
    DoubleBufferSummary summary;
    if (classic_double_buffer_read_selected(state, stream->header, selected, &summary) != 0 ||
        !classic_double_buffer_matches(summary, *stream)) {
        return fail_stream(stream, 2);
    }
    // The game must not touch a buffer while the host holds it.
    const BufferEntry& played = summary.buffers[selected];
    if (played.frames != stream->pendingFrames || played.flags != stream->pendingFlags)
        return fail_stream(stream, 2);

    // Clearing the ready bit in dbFlags (buffer address + 4) hands the buffer back to the game.
    if (ppc_store32_unaligned(state, played.address + 4, played.flags & ~kBufferReady) != 0) {
        return fail_stream(stream, 2);
    }
    stream->handedOut = 0;
    // A buffer flagged last ends the stream with 1, and no refill runs.
    if ((played.flags & kBufferLast) != 0) {
        stream->active = 0;
        return 1;
    }
    // The other buffer is the last one: play it out without refilling this one.
    if ((summary.buffers[selected ^ 1u].flags & kBufferLast) != 0) {
        stream->selected = selected ^ 1u;
        return 0;
    }

    const int result =
        classic_audio_callback_run(program, state, stream->procedure, stream->channel, played.address,
                                   stream->callbackStack, stream->callbackBudget, refill);
    if (result != 0) return fail_stream(stream, 3);
    // A full read requires both buffers to be ready again, so the refill routine must have set the
    // played buffer's ready flag.
    if (classic_double_buffer_read(state, stream->header, &summary) != 0 ||
        !classic_double_buffer_matches(summary, *stream)) {
        return fail_stream(stream, 3);
    }
    // Selection moves to the other buffer only after a refill succeeds.
    stream->selected = selected ^ 1u;
    return 0;
}
