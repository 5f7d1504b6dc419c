// Float buffers of the stream's format turned into the bytes a sound device
// takes. When the device accepts float samples at the stream's channel count
// and rate rounded to whole hertz (22,254.545 Hz plays at 22,255 Hz, 20 ppm
// fast) the samples pass unchanged; otherwise they are mapped to the
// device's channels, resampled linearly to its rate and encoded in its
// sample format, the resampling carried across buffers so joins stay smooth.
// A source frame becomes at most 192 target frames.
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

    // The buffer's samples as bytes of the target format, appended to `out`.
    void convert(const AudioPcmBuffer& buffer, QByteArray* out);
    // True when samples pass unchanged.
    bool passesThrough() const { return passThrough_; }

  private:
    void resample(const AudioPcmBuffer& buffer, QByteArray* out);
    void encode(const float* frame, QByteArray* out) const;
    // Source frame `i` of the buffer; -1 is the previous buffer's last frame.
    const float* frame(const AudioPcmBuffer& buffer, int64_t i) const;

    AudioFormat source_;
    QAudioFormat target_;
    bool passThrough_;
    double step_;          // source frames per target frame
    double position_ = 0;  // next target frame, in source frames from the buffer's start
    std::vector<float> previous_;
    std::vector<float> mixed_;  // one target frame before encoding
};
