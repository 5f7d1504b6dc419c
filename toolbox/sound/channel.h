// The session's one Sound Manager channel and the two stored output-volume
// words the game's volume queries read.
//
// The game plays all its sound through a single channel made with
// SndNewChannel; the runtime allocates the channel block itself (32 cleared
// bytes of zone C that nothing ever reads) and only remembers its address.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/memory/heap.h"

// The one channel of the session; all zero while none exists.
struct SoundChannelRecord {
    uint32_t channel;      // guest address of the channel block, 0 while none exists
    uint32_t initOptions;  // the init argument it was made with: 0, 0x80 (mono) or 0xC0 (stereo)
};

// The two volume words. Each holds the right volume in its high half and the
// left one in its low half, 0x0100 being full volume.
struct OutputVolumes {
    uint32_t firstVolume;   // written by the volume-setting call, read by the first query
    uint32_t secondVolume;  // read by the second query; never written after creation
};

inline constexpr uint32_t kFullStereoVolume = 0x01000100u;
inline constexpr uint32_t kSampledSynth = 5;  // sampledSynth, the only synthesizer the game uses
inline constexpr uint32_t kSoundChannelBlockSize = 32;
inline constexpr uint32_t kInitMono = 0x80;
inline constexpr uint32_t kInitStereo = 0xC0;

// Both volume words at full volume on both sides, as a new session has them.
OutputVolumes classic_sound_output_volumes();

// SndNewChannel(&chan r3, synth r4, init r5, userRoutine r6) over zone C.
// 2 for a second channel, another synthesizer, another init value, a user
// routine, a non-nil channel variable or a zone that cannot supply the block
// (r3 restored); 1 when the variable cannot be read or written (no block is
// left behind). On success the variable holds the block and r3 = 0.
int classic_sound_channel_create(SoundChannelRecord* record, ClassicHeap* zone, GuestState* state);

// Disposes the session's channel block. 2 unless `channel` is the record's
// non-zero channel and the zone disposes it cleanly; then the record is cleared.
int classic_sound_channel_dispose(SoundChannelRecord* record, ClassicHeap* zone, GuestState* state,
                                  uint32_t channel);

// The volume query: stores volume word `word_index` (0 or 1, else 2) at r3,
// which must be 4-aligned and inside guest memory (else 1); r3 = 0.
int classic_sound_get_volume(GuestState* state, const OutputVolumes* volumes, uint32_t word_index);
