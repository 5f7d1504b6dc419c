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

// Bytes of one encoded sample; formats without a size of their own are
// written as float.
int sample_bytes(QAudioFormat::SampleFormat format) {
    switch (format) {
        case QAudioFormat::UInt8:
            return 1;
        case QAudioFormat::Int16:
            return 2;
        default:
            return 4;
    }
}

// Makes room for `bytes` more at the end of `out` and answers where they go.
// An empty array gets exactly that much, so a queued piece holds no slack
// (Qt's own growth would round it up to twice its size); a growing one
// doubles, so appending buffer after buffer stays linear.
char* extend(QByteArray* out, qsizetype bytes) {
    const qsizetype start = out->size();
    const qsizetype needed = start + bytes;
    if (needed > out->capacity()) out->reserve(std::max(needed, 2 * out->capacity()));
    out->resize(needed);
    return out->data() + start;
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
      mixed_(static_cast<size_t>(std::max(1, target.channelCount())), 0.0f) {
    frameBytes_ = passThrough_ ? static_cast<int>(source.channels * sizeof(float))
                               : static_cast<int>(mixed_.size()) * sample_bytes(target.sampleFormat());
}

bool AudioOutputConverter::convert(const AudioPcmBuffer& buffer, uint32_t maxFrames, QByteArray* out) {
    maxFrames = std::max(maxFrames, 1u);
    return passThrough_ ? pass(buffer, maxFrames, out) : resample(buffer, maxFrames, out);
}

void AudioOutputConverter::convert(const AudioPcmBuffer& buffer, QByteArray* out) {
    // One piece as large as the buffer yields (two past 2^32 frames).
    while (!convert(buffer, UINT32_MAX, out)) {
    }
}

void AudioOutputConverter::restart() {
    position_ = 0;
    passed_ = 0;
}

bool AudioOutputConverter::pass(const AudioPcmBuffer& buffer, uint32_t maxFrames, QByteArray* out) {
    const uint32_t left = buffer.frameLength() > passed_ ? buffer.frameLength() - passed_ : 0;
    const uint32_t frames = std::min(left, maxFrames);
    const qsizetype bytes = static_cast<qsizetype>(frames) * frameBytes_;
    std::memcpy(extend(out, bytes), buffer.samples() + static_cast<size_t>(passed_) * source_.channels,
                static_cast<size_t>(bytes));
    passed_ += frames;
    if (frames < left) return false;
    passed_ = 0;
    return true;
}

const float* AudioOutputConverter::frame(const AudioPcmBuffer& buffer, int64_t i) const {
    if (i < 0) return previous_.data();
    return buffer.samples() + i * source_.channels;
}

bool AudioOutputConverter::resample(const AudioPcmBuffer& buffer, uint32_t maxFrames, QByteArray* out) {
    const int64_t frames = buffer.frameLength();
    if (frames == 0) return true;
    const auto last = static_cast<double>(frames - 1);
    const uint32_t from = source_.channels;
    const auto to = static_cast<uint32_t>(mixed_.size());
    // Room for this piece: the frames left in the buffer (one spare for
    // rounding) but no more than asked for. Should the estimate fall short
    // the piece simply ends early; the next one goes on from there.
    const double left = position_ < last ? std::ceil((last - position_) / step_) + 1 : 0;
    const auto room = static_cast<uint32_t>(std::min(left, static_cast<double>(maxFrames)));
    const qsizetype start = out->size();
    char* at = extend(out, static_cast<qsizetype>(room) * frameBytes_);
    uint32_t made = 0;
    // Interpolate between frame i and i + 1; the frame before the first is
    // the previous buffer's last, so the join is as smooth as any step.
    while (position_ < last && made < room) {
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
        at = encode(mixed_.data(), at);
        ++made;
        position_ += step_;
    }
    out->resize(start + static_cast<qsizetype>(made) * frameBytes_);
    if (position_ < last) return false;
    position_ -= static_cast<double>(frames);
    std::memcpy(previous_.data(), frame(buffer, frames - 1), from * sizeof(float));
    return true;
}

char* AudioOutputConverter::encode(const float* frame, char* at) const {
    for (size_t c = 0; c < mixed_.size(); ++c) {
        const double v = std::clamp(static_cast<double>(frame[c]), -1.0, 1.0);
        switch (target_.sampleFormat()) {
            case QAudioFormat::UInt8: {
                const auto byte = static_cast<uint8_t>(std::clamp(std::lround(v * 128.0 + 128.0), 0L, 255L));
                *at++ = static_cast<char>(byte);
                break;
            }
            case QAudioFormat::Int16: {
                const auto s = static_cast<int16_t>(std::lround(v * 32767.0));
                std::memcpy(at, &s, sizeof s);
                at += sizeof s;
                break;
            }
            case QAudioFormat::Int32: {
                const auto s = static_cast<int32_t>(std::llround(v * 2147483647.0));
                std::memcpy(at, &s, sizeof s);
                at += sizeof s;
                break;
            }
            default: {
                const auto f = static_cast<float>(v);
                std::memcpy(at, &f, sizeof f);
                at += sizeof f;
                break;
            }
        }
    }
    return at;
}
