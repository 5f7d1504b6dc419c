// The float sample buffers every engine plays.
#include "app/audio/audio_engine.h"

#include <cmath>

// The isfinite test keeps out an infinite rate; a NaN rate also fails the > 0 test, so it is
// rejected too.
bool audio_format_valid(const AudioFormat& format) {
    return format.channels >= 1 && format.channels <= kAudioMaxChannels && std::isfinite(format.sampleRate) &&
           format.sampleRate > 0;
}

// The size_t cast comes before the multiply, so capacity times channels cannot wrap in 32 bits.
// frameLength_ starts at 0, so a new buffer holds nothing playable until setFrameLength.
AudioPcmBuffer::AudioPcmBuffer(const AudioFormat& format, uint32_t frameCapacity)
    : format_(format),
      frameCapacity_(frameCapacity),
      samples_(static_cast<size_t>(frameCapacity) * format.channels) {}

std::shared_ptr<AudioPcmBuffer> AudioPcmBuffer::make(const AudioFormat& format, uint32_t frameCapacity) {
    if (!audio_format_valid(format) || frameCapacity == 0) return nullptr;
    return std::shared_ptr<AudioPcmBuffer>(new AudioPcmBuffer(format, frameCapacity));
}

bool AudioPcmBuffer::setFrameLength(uint32_t frames) {
    if (frames > frameCapacity_) return false;
    frameLength_ = frames;
    return true;
}
