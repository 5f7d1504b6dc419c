// The digest of the HD frame model: every value of the model the scene is
// drawn from, so the frame loop can tell a frame that would draw the same
// scene again. FNV-1a over the values in a fixed order.
#include <QString>
#include <cstring>
#include <type_traits>

#include "app/host/probe_hd_renderer.h"

namespace {

class Digest {
  public:
    void bytes(const void* data, size_t length) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < length; ++i) value_ = (value_ ^ p[i]) * kPrime;
    }
    template <typename T>
    Digest& operator<<(const T& value) {
        static_assert(std::is_arithmetic_v<T>);
        bytes(&value, sizeof value);
        return *this;
    }
    Digest& operator<<(const QString& text) {
        *this << text.size();
        bytes(text.constData(), sizeof(QChar) * size_t(text.size()));
        return *this;
    }
    uint64_t value() const { return value_; }

  private:
    static constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t value_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::optional<uint64_t> ProbeHDRenderer::sceneDigest() const {
    const MazzleHDRenderer& r = *renderer_;
    Digest d;
    d << r.enabled() << r.supportedFrame() << r.screen() << r.page() << r.level() << r.ready() << r.gameOver()
      << r.nameEntry() << r.paused() << r.completed() << r.mazeReady() << r.originX() << r.originY()
      << r.tileSize() << r.lives() << r.food() << r.score();
    d << r.music() << r.transitionText() << r.playerName() << r.hudLevel() << r.hudFood() << r.hudLives()
      << r.hudScore();
    d.bytes(r.board().data(), r.board().size());
    for (const HDActor& a : r.actors())
        d << a.x << a.y << a.direction << a.dead << a.flag << a.base << a.frame << a.eyeFrame;
    d << r.records().size();
    for (const HDHighScore& record : r.records())
        d << record.name << record.score << record.levels << record.date << record.mode;
    return d.value();
}
