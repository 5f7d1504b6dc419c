// Sound arms of the continuation stage: the quiet and flush commands, the
// double-buffer playback with its restart, the double-back descriptors, the
// channel, the Gestalt 'snd ' answer and BitTst.
#include "guest/core/guest_memory.h"
#include "session/dispatch/arms.h"
#include "session/exploration.h"
#include "toolbox/sound/double_buffer_stream.h"
#include "toolbox/sound/routine_descriptor.h"
#include "toolbox/sound/channel.h"

namespace dispatch_arm {

namespace {

// SndCommand.cmd values the game sends without waiting.
constexpr int16_t kQuietCmd = 3;
constexpr int16_t kFlushCmd = 4;

// Stops the running playback: host output first, so that no buffer is with
// the host when the stream is unbound. 2 when a buffer stays handed out or
// the unbinding is refused; host output stays stopped in that case.
uint32_t stop_playback(Exploration& s) {
    if (s.streamBinding.active == 0) return 0;
    if (s.audioStop != nullptr) s.audioStop(s.audioContext);
    if (s.stream.handedOut != 0) return 2;
    return classic_audio_upp_stop(&s.streamBinding) != 0 ? 2 : 0;
}

}  // namespace

uint32_t check_sound_command(const Exploration& s, const GuestState& g, uint32_t) {
    uint32_t command = 0;
    if (g.r[3] != s.soundChannel.channel || ppc_load16_signed(&g, g.r[4], &command) != 0) return 2;
    const int16_t cmd = static_cast<int16_t>(command);
    return cmd == kQuietCmd || cmd == kFlushCmd ? 0 : 2;
}

uint32_t sound_command(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    uint32_t command = 0;
    if (ppc_load16_signed(&g, g.r[4], &command) != 0) return 2;
    // Flush has nothing queued to drop: playback runs from the stream alone.
    if (static_cast<int16_t>(command) == kQuietCmd && stop_playback(s) != 0) return 2;
    g.r[3] = 0;
    return 0;
}

uint32_t check_double_buffer(const Exploration& s, const GuestState& g, uint32_t) {
    if (g.r[3] != s.soundChannel.channel) return 2;
    // A running stream may only be restarted by the music player, with the same header on the same channel.
    if (s.streamBinding.active != 0 &&
        (s.audioRestartEnabled == 0 || g.r[4] != s.stream.header || g.r[3] != s.stream.channel)) {
        return 2;
    }
    return 0;
}

uint32_t play_double_buffer(Exploration& s, GuestState& g, uint32_t, uint32_t* pc) {
    if (stop_playback(s) != 0) return 2;
    return static_cast<uint32_t>(classic_sound_start_bridge(&s.streamBinding, s.routineDescriptors, &s.stream,
                                                            &g, pc, kSoundCallbackStack, kSoundCallbackBudget,
                                                            exploration_accept_audio_hook, &s));
}

uint32_t sound_descriptor(Exploration& s, GuestState& g, uint32_t, uint32_t* pc) {
    return static_cast<uint32_t>(classic_upp_bridge(s.routineDescriptors, &s.zoneC, &g, pc));
}

uint32_t new_sound_channel(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_sound_channel_create(&s.soundChannel, &s.zoneC, &g));
}

uint32_t sound_gestalt(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    // No Sound Manager attribute bit is set.
    if (ppc_store32_unaligned(&g, g.r[4], 0) != 0) return 1;
    g.r[3] = 0;
    return 0;
}

uint32_t bit_test(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    return ppc_bit_tst(&g, g.r[3], g.r[4]);
}

}  // namespace dispatch_arm

uint32_t ppc_bit_tst(GuestState* state, uint32_t address, uint32_t bit) {
    if (state == nullptr || state->bytes == nullptr || bit > 0x7FFFFFFFu) return 1;
    const uint32_t offset = bit / 8;
    if (address > 0xFFFFFFFFu - offset) return 1;
    uint32_t byte = 0;
    if (ppc_load8(state, address + offset, &byte) != 0) return 1;
    state->r[3] = (byte >> (7 - (bit & 7u))) & 1u;
    return 0;
}
