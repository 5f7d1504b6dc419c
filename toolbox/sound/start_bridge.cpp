// SndPlayDoubleBuffer: starts and binds the stream, then lets the session
// accept it (which starts host audio), completing the import call itself.
#include "guest/core/import_call.h"
#include "toolbox/sound/double_buffer_stream.h"

// Channel comes from r3 and the sound header from r4. The stream is started and bound before
// accept sees it. Only after accept succeeds does r3 become 0 and the caller resume.
int classic_sound_start_bridge(StreamBinding* binding, RoutineDescriptorEntry* table,
                               DoubleBufferStream* stream, GuestState* state, uint32_t* pc, uint32_t stack,
                               uint32_t budget, AudioAcceptCallback accept, void* context) {
    if (binding == nullptr || table == nullptr || stream == nullptr || state == nullptr ||
        state->bytes == nullptr || pc == nullptr) {
        return 2;
    }
    if (*pc != kSndPlayDoubleBufferStub || accept == nullptr) return 2;
    if (ppc_store_caller_toc(state) != 0) return 1;
    const uint32_t channel = state->r[3];
    const uint32_t header = state->r[4];
    const int status = classic_audio_upp_start(binding, table, stream, state, header, channel, stack, budget);
    if (status != 0) return status;
    // A refused accept undoes the start with classic_audio_upp_stop, so no binding outlives a
    // failed call. The call then answers 2.
    if (accept(context, state, stream) != 0) {
        classic_audio_upp_stop(binding);
        return 2;
    }
    state->r[3] = 0;
    ppc_return_to_caller(state, pc);
    return 0;
}
