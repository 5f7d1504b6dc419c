// The game's sample buffers as float buffers for the audio engine.
//
// The game's double-buffer stream holds interleaved big-endian samples in
// guest memory: 8-bit unsigned (128 is silence) or 16-bit signed, one or two
// channels, at a 16.16 fixed-point rate. Each buffer is converted once, on
// the main thread, before the guest buffer is given back to the game.
#pragma once

#include <cstdint>
#include <memory>

#include "app/audio/audio_engine.h"
#include "guest/core/guest_state.h"
#include "toolbox/sound/double_buffer_stream.h"

// The engine's rate for a 16.16 fixed-point rate: whole hertz in the high
// half, the fraction in the low half (0x56EE8BA3 is 22,254.545 Hz).
inline double classic_audio_rate(uint32_t fixed) {
    return fixed / 65536.0;
}

// Buffer `index` (0 or 1) of the header at `header`, which must be ready,
// as float samples: 8-bit (b - 128) / 128, 16-bit s / 32768. None for an
// index of 2 or more, a header or buffer that does not read (not ready,
// outside guest memory, an unknown format) or a format the engine cannot take.
std::shared_ptr<AudioPcmBuffer> classic_audio_copy_double_buffer(const GuestState* state, uint32_t header,
                                                                 uint32_t index);

// Hands out the stream's selected buffer, whose converted copy is
// `converted`: none when the stream refuses the hand-out, or (setting
// `failed`) when the copy's frame count is not the one handed out.
std::shared_ptr<AudioPcmBuffer> classic_audio_stream_hand_out(DoubleBufferStream* stream, GuestState* state,
                                                              std::shared_ptr<AudioPcmBuffer> converted);

// The next buffer of the stream, converted and handed out. None unless both
// pointers are given and the stream is active, not failed, has nothing out
// and a selected index below 2; none with `failed` set when the selected
// buffer does not convert; otherwise what the hand-out gives.
std::shared_ptr<AudioPcmBuffer> classic_audio_stream_next_pcm(DoubleBufferStream* stream, GuestState* state);
