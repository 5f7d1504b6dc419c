// Float buffers of the stream's format turned into the bytes a sound device
// takes. When the device accepts float samples at the stream's channel count
// and rate rounded to whole hertz (22,254.545 Hz plays at 22,255 Hz, 20 ppm
// fast) the samples pass unchanged; otherwise they are mapped to the
// device's channels, resampled linearly to its rate and encoded in its
// sample format, the resampling carried across buffers so joins stay smooth.
// A source frame becomes at most 192 target frames.
//
// A buffer is converted a bounded piece at a time: a long buffer of a slow
// stream may yield gigabytes for a fast many-channel device, and only the
// part the device is about to take need exist.
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <cstdint>
#include <vector>

#include "app/audio/audio_engine.h"

// The device format for a stream format: float, the same channels, the rate
// rounded to whole hertz.
QAudioFormat audio_sink_format(const AudioFormat& format);

class AudioOutputConverter {
  public:
    AudioOutputConverter(const AudioFormat& source, const QAudioFormat& target);

    // Appends to `out` the next target frames of `buffer`, at most
    // `maxFrames` of them (at least 1). True once the buffer is used up;
    // false when more remains, to be asked for with the same buffer. The
    // pieces join into exactly the bytes one whole conversion gives.
    bool convert(const AudioPcmBuffer& buffer, uint32_t maxFrames, QByteArray* out);
    // The whole buffer at once, however large that is.
    void convert(const AudioPcmBuffer& buffer, QByteArray* out);
    // Forgets a buffer left part-way (dropped by a stop): the next buffer
    // starts afresh.
    void restart();

    // True when samples pass unchanged.
    bool passesThrough() const { return passThrough_; }
    // Bytes of one target frame.
    int frameBytes() const { return frameBytes_; }

  private:
    bool pass(const AudioPcmBuffer& buffer, uint32_t maxFrames, QByteArray* out);
    bool resample(const AudioPcmBuffer& buffer, uint32_t maxFrames, QByteArray* out);
    // Writes one target frame at `at`; answers the byte after it.
    char* encode(const float* frame, char* at) const;
    // Source frame `i` of the buffer; -1 is the previous buffer's last frame.
    const float* frame(const AudioPcmBuffer& buffer, int64_t i) const;

    AudioFormat source_;
    QAudioFormat target_;
    bool passThrough_;
    int frameBytes_;
    double step_;          // source frames per target frame
    double position_ = 0;  // next target frame, in source frames from the buffer's start
    uint32_t passed_ = 0;  // frames of the buffer already passed unchanged
    std::vector<float> previous_;
    std::vector<float> mixed_;  // one target frame before encoding
};
