// Reading a SndDoubleBufferHeader and its two SndDoubleBuffers from guest
// memory into a host summary.
//
// Header (24 bytes, even address): u16 channels, u16 sample size, u16
// compression ID, u16 packet size (unread), 16.16 rate, two buffer pointers,
// the double-back descriptor. Each buffer: u32 frames, u32 flags, 8 bytes of
// user info, then the interleaved samples.
#include <cstring>

#include "guest/core/guest_memory.h"
#include "toolbox/sound/double_buffer_stream.h"

namespace {

constexpr uint32_t kKnownFlagBits = kBufferReady | kBufferLast;

// The lowest rate taken, 1 kHz in 16.16: below it no sound device plays the
// stream, and resampling it to a device's rate would turn each of its frames
// into thousands. A 16.16 rate stays below 65,536 Hz, which every device
// plays, so there is no upper bound to check.
constexpr uint32_t kLowestSampleRate = 1000u << 16;

uint32_t load16(const GuestState* state, uint32_t address) {
    uint32_t value = 0;
    ppc_load16_signed(state, address, &value);  // the header range was checked beforehand
    return value & 0xFFFFu;
}

uint32_t load32(const GuestState* state, uint32_t address) {
    uint32_t value = 0;
    ppc_load32_unaligned(state, address, &value);
    return value;
}

// Reads one buffer. `must_be_ready` is true when the caller needs its samples.
int read_buffer(const GuestState* state, uint32_t address, bool must_be_ready,
                const DoubleBufferSummary& summary, BufferEntry* entry) {
    if ((address & 1u) != 0) return 1;
    if (guest_range(state, address, kDoubleBufferHeadSize) == nullptr) return 1;
    if (address > 0xFFFFFFFFu - kDoubleBufferHeadSize) return 1;
    const uint32_t frames = load32(state, address);
    const uint32_t flags = load32(state, address + 4);
    if ((flags & ~kKnownFlagBits) != 0) return 1;

    if ((flags & kBufferReady) == 0) {
        // A buffer that is not ready may wait for its refill, but never as the
        // buffer the host needs, and never as the end of the stream.
        if (must_be_ready || (flags & kBufferLast) != 0) return 1;
        *entry = BufferEntry{address, frames, flags, 0, nullptr};
        return 0;
    }
    if (frames == 0) return 1;
    const uint64_t length = uint64_t{frames} * summary.channels * summary.sampleSize / 8;
    if (length > 0xFFFFFFFFu) return 1;
    const uint32_t byte_length = static_cast<uint32_t>(length);
    const uint8_t* samples = guest_range(state, address + kDoubleBufferHeadSize, byte_length);
    if (samples == nullptr) return 1;
    *entry = BufferEntry{address, frames, flags, byte_length, samples};
    return 0;
}

// `selected` < 2 names the one buffer that must be ready; 2 requires both.
int read_header(const GuestState* state, uint32_t header, uint32_t selected, DoubleBufferSummary* out) {
    if (out == nullptr || state == nullptr || state->bytes == nullptr) return 1;
    if ((header & 1u) != 0 || guest_range(state, header, kDoubleBufferHeaderSize) == nullptr) return 1;

    const uint32_t channels = load16(state, header);
    const uint32_t sample_size = load16(state, header + 2);
    const uint32_t compression = load16(state, header + 4);
    if ((channels != 1 && channels != 2) || (sample_size != 8 && sample_size != 16) || compression != 0)
        return 2;

    const uint32_t rate = load32(state, header + 8);
    const uint32_t descriptor = load32(state, header + 20);
    if (rate == 0 || descriptor == 0) return 1;
    if (rate < kLowestSampleRate) return 2;

    DoubleBufferSummary summary;
    std::memset(&summary, 0, sizeof summary);
    summary.channels = static_cast<uint16_t>(channels);
    summary.sampleSize = static_cast<uint16_t>(sample_size);
    summary.sampleRate = rate;
    summary.doubleBack = descriptor;
    for (uint32_t i = 0; i < 2; ++i) {
        const bool must_be_ready = selected == 2 || selected == i;
        const int status = read_buffer(state, load32(state, header + 12 + 4 * i), must_be_ready, summary,
                                       &summary.buffers[i]);
        if (status != 0) return status;
    }
    *out = summary;
    return 0;
}

}  // namespace

int classic_double_buffer_read(const GuestState* state, uint32_t header, DoubleBufferSummary* out) {
    return read_header(state, header, 2, out);
}

int classic_double_buffer_read_selected(const GuestState* state, uint32_t header, uint32_t selected,
                                        DoubleBufferSummary* out) {
    if (selected > 1) return 1;
    return read_header(state, header, selected, out);
}

bool classic_double_buffer_matches(const DoubleBufferSummary& summary, const DoubleBufferStream& stream) {
    return summary.doubleBack == stream.upp && summary.sampleRate == stream.sampleRate &&
           summary.channels == stream.channels && summary.sampleSize == stream.sampleSize &&
           summary.buffers[0].address == stream.buffers[0] && summary.buffers[1].address == stream.buffers[1];
}
