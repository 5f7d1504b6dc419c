// SndNewChannel, the channel's disposal and the volume queries.
#include "toolbox/sound/channel.h"

#include "guest/core/guest_memory.h"

namespace {

// Init 0 is taken alongside the mono and stereo values.
bool init_option_accepted(uint32_t init) {
    return init == 0 || init == kInitMono || init == kInitStereo;
}

}  // namespace

OutputVolumes classic_sound_output_volumes() {
    return OutputVolumes{kFullStereoVolume, kFullStereoVolume};
}

int classic_sound_channel_create(SoundChannelRecord* record, ClassicHeap* zone, GuestState* state) {
    if (record == nullptr || zone == nullptr || state == nullptr) return 2;
    // SndNewChannel's arguments arrive in r3 to r6: the channel variable's address, synth, init
    // and user routine.
    const uint32_t variable = state->r[3];
    const uint32_t synth = state->r[4];
    const uint32_t init = state->r[5];
    const uint32_t user_routine = state->r[6];
    // A second channel is refused while the record still holds one.
    if (record->channel != 0 || synth != kSampledSynth || !init_option_accepted(init) || user_routine != 0)
        return 2;

    // The runtime always makes the channel itself, so the caller's variable must be nil.
    uint32_t existing = 0;
    if (ppc_load32_unaligned(state, variable, &existing) != 0) return 1;
    if (existing != 0) return 2;

    const int status = classic_new_ptr(zone, state, kSoundChannelBlockSize, 1);
    const uint32_t block = state->r[3];
    // r3 is set back to the variable's address before the status is checked, so a zone failure
    // returns with r3 as the caller passed it.
    state->r[3] = variable;
    if (status != 0 || block == 0) return 2;

    // If the variable cannot be written, the new block is disposed so none is left behind, and r3
    // is set back afterwards.
    if (ppc_store32_unaligned(state, variable, block) != 0) {
        classic_dispose_ptr(zone, state, block);
        state->r[3] = variable;
        return 1;
    }
    record->channel = block;
    record->initOptions = init;
    // r3 = 0 is the success result the guest sees.
    state->r[3] = 0;
    return 0;
}

int classic_sound_channel_dispose(SoundChannelRecord* record, ClassicHeap* zone, GuestState* state,
                                  uint32_t channel) {
    if (record == nullptr || zone == nullptr || state == nullptr) return 2;
    if (channel == 0 || channel != record->channel) return 2;
    // A dispose that reports an error through zone->memError is refused too, and the record keeps
    // its channel.
    if (classic_dispose_ptr(zone, state, channel) != 0 || zone->memError != 0) return 2;
    record->channel = 0;
    record->initOptions = 0;
    return 0;
}

int classic_sound_get_volume(GuestState* state, const OutputVolumes* volumes, uint32_t word_index) {
    if (state == nullptr || state->bytes == nullptr || volumes == nullptr || word_index > 1) return 2;
    const uint32_t level = word_index == 0 ? volumes->firstVolume : volumes->secondVolume;
    // ppc_store32, not the unaligned form, is used; the header requires r3 to be 4-aligned.
    if (ppc_store32(state, state->r[3], level) != 0) return 1;
    state->r[3] = 0;
    return 0;
}
