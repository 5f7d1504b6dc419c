#include "app/audio/audio_output_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The most target frames one source frame may become: a 192 kHz device fed
// a 1 kHz stream, the slowest the stream reader takes. However odd a rate
// reaches the converter, one buffer of n frames then yields at most
// 192 n + 1 frames rather than an allocation of any size.
constexpr double kSmallestStep = 1.0 / 192.0;

double source_frames_per_target_frame(const AudioFormat& source, const QAudioFormat& target) {
    if (target.sampleRate() <= 0) return 1.0;
    const double step = source.sampleRate / target.sampleRate();
    return step >= kSmallestStep ? step : kSmallestStep;  // NaN too
}

}  // namespace

QAudioFormat audio_sink_format(const AudioFormat& format) {
    QAudioFormat sink;
    sink.setSampleFormat(QAudioFormat::Float);
    sink.setChannelCount(static_cast<int>(format.channels));
    sink.setSampleRate(static_cast<int>(std::lround(format.sampleRate)));
    return sink;
}

AudioOutputConverter::AudioOutputConverter(const AudioFormat& source, const QAudioFormat& target)
    : source_(source),
      target_(target),
      passThrough_(target == audio_sink_format(source)),
      step_(source_frames_per_target_frame(source, target)),
      previous_(source.channels, 0.0f),
      mixed_(static_cast<size_t>(std::max(1, target.channelCount())), 0.0f) {}

void AudioOutputConverter::convert(const AudioPcmBuffer& buffer, QByteArray* out) {
    if (passThrough_) {
        out->append(reinterpret_cast<const char*>(buffer.samples()),
                    static_cast<qsizetype>(buffer.frameLength()) * source_.channels * sizeof(float));
        return;
    }
    resample(buffer, out);
}

const float* AudioOutputConverter::frame(const AudioPcmBuffer& buffer, int64_t i) const {
    if (i < 0) return previous_.data();
    return buffer.samples() + i * source_.channels;
}

void AudioOutputConverter::resample(const AudioPcmBuffer& buffer, QByteArray* out) {
    const int64_t frames = buffer.frameLength();
    if (frames == 0) return;
    const uint32_t from = source_.channels;
    const auto to = static_cast<uint32_t>(mixed_.size());
    // Interpolate between frame i and i + 1; the frame before the first is
    // the previous buffer's last, so the join is as smooth as any step.
    while (position_ < static_cast<double>(frames - 1)) {
        const auto i = static_cast<int64_t>(std::floor(position_));
        const float t = static_cast<float>(position_ - static_cast<double>(i));
        const float* a = frame(buffer, i);
        const float* b = frame(buffer, i + 1);
        for (uint32_t c = 0; c < to; ++c) {
            float value = 0;
            if (from == to || from == 1) {
                const uint32_t s = from == 1 ? 0 : c;
                value = a[s] + (b[s] - a[s]) * t;
            } else if (to == 1) {
                for (uint32_t s = 0; s < from; ++s) value += a[s] + (b[s] - a[s]) * t;
                value /= static_cast<float>(from);
            } else if (c < from) {
                value = a[c] + (b[c] - a[c]) * t;
            }
            mixed_[c] = value;
        }
        encode(mixed_.data(), out);
        position_ += step_;
    }
    position_ -= static_cast<double>(frames);
    std::memcpy(previous_.data(), frame(buffer, frames - 1), from * sizeof(float));
}

void AudioOutputConverter::encode(const float* frame, QByteArray* out) const {
    for (size_t c = 0; c < mixed_.size(); ++c) {
        const double v = std::clamp(static_cast<double>(frame[c]), -1.0, 1.0);
        switch (target_.sampleFormat()) {
            case QAudioFormat::UInt8: {
                const auto byte = static_cast<uint8_t>(std::clamp(std::lround(v * 128.0 + 128.0), 0L, 255L));
                out->append(static_cast<char>(byte));
                break;
            }
            case QAudioFormat::Int16: {
                const auto s = static_cast<int16_t>(std::lround(v * 32767.0));
                out->append(reinterpret_cast<const char*>(&s), sizeof s);
                break;
            }
            case QAudioFormat::Int32: {
                const auto s = static_cast<int32_t>(std::llround(v * 2147483647.0));
                out->append(reinterpret_cast<const char*>(&s), sizeof s);
                break;
            }
            default: {
                const auto f = static_cast<float>(v);
                out->append(reinterpret_cast<const char*>(&f), sizeof f);
                break;
            }
        }
    }
}
