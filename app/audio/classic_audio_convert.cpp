/*
 * Turns the guest's interleaved big-endian 8-bit or 16-bit samples into float samples in a fresh
 * engine buffer. classic_audio_stream_next_pcm first checks the stream's state, then converts the
 * selected buffer through classic_audio_copy_double_buffer, then passes the copy to
 * classic_audio_stream_hand_out. That function asks the stream for its next entry and keeps the
 * copy only when the frame counts match. A failed conversion or a frame mismatch sets the stream's
 * failed flag.
 */
#include "app/audio/classic_audio_convert.h"

#include <utility>

namespace {

void convert_8bit(const uint8_t* in, float* out, uint32_t count) {
    // Centres the unsigned byte on 128: 0 gives -1.0, 128 gives 0.0, and 255 gives 127/128, about
    // 0.992.
    for (uint32_t k = 0; k < count; ++k) out[k] = (static_cast<int>(in[k]) - 128) / 128.0f;
}

void convert_16bit(const uint8_t* in, float* out, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        // High byte first: the bytes 0xFF 0x00 make 0xFF00, which reads as int16 -256 and gives
        // -256/32768, about -0.0078.
        const auto value = static_cast<int16_t>(static_cast<uint16_t>((in[2 * k] << 8) | in[2 * k + 1]));
        out[k] = value / 32768.0f;
    }
}

}  // namespace

std::shared_ptr<AudioPcmBuffer> classic_audio_copy_double_buffer(const GuestState* state, uint32_t header,
                                                                 uint32_t index) {
    if (index >= 2) return nullptr;
    DoubleBufferSummary summary{};
    // A nonzero answer from the reader means the header or buffer did not read, so the summary is
    // not used.
    if (classic_double_buffer_read_selected(state, header, index, &summary) != 0) return nullptr;
    const BufferEntry& entry = summary.buffers[index];
    if (entry.samples == nullptr) return nullptr;
    const AudioFormat format{summary.channels, classic_audio_rate(summary.sampleRate)};
    std::shared_ptr<AudioPcmBuffer> buffer = AudioPcmBuffer::make(format, entry.frames);
    if (buffer == nullptr) return nullptr;
    buffer->setFrameLength(entry.frames);
    // Interleaved in, interleaved out: sample k is frame k / channels,
    // channel k % channels on both sides. The reader has checked that the
    // samples lie inside guest memory.
    const uint32_t count = entry.frames * summary.channels;
    // Every sample size except 8 goes through the 16-bit path.
    if (summary.sampleSize == 8) {
        convert_8bit(entry.samples, buffer->samples(), count);
    } else {
        convert_16bit(entry.samples, buffer->samples(), count);
    }
    return buffer;
}

std::shared_ptr<AudioPcmBuffer> classic_audio_stream_hand_out(DoubleBufferStream* stream, GuestState* state,
                                                              std::shared_ptr<AudioPcmBuffer> converted) {
    if (stream == nullptr || state == nullptr || converted == nullptr) return nullptr;
    BufferEntry entry{};
    if (classic_audio_stream_next(stream, state, &entry) != 0) return nullptr;
    // The copy was made from the summary read before the hand-out. If the entry the stream hands
    // out has a different frame count, the copy is not that buffer, so the stream is marked
    // failed.
    if (converted->frameLength() != entry.frames) {
        stream->failed = 1;
        return nullptr;
    }
    return converted;
}

std::shared_ptr<AudioPcmBuffer> classic_audio_stream_next_pcm(DoubleBufferStream* stream, GuestState* state) {
    if (stream == nullptr || state == nullptr || stream->active == 0 || stream->failed != 0 ||
        stream->handedOut != 0 || stream->selected >= 2) {
        return nullptr;
    }
    std::shared_ptr<AudioPcmBuffer> converted =
        classic_audio_copy_double_buffer(state, stream->header, stream->selected);
    // Marking the stream failed makes later calls stop at the guard above instead of trying the
    // same buffer again.
    if (converted == nullptr) {
        stream->failed = 1;
        return nullptr;
    }
    return classic_audio_stream_hand_out(stream, state, std::move(converted));
}
