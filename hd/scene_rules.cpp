#include "hd/scene_rules.h"

#include <array>
#include <cmath>

namespace hd_scene {

namespace {

constexpr std::array<const char*, 8> kPopupLabels = {"500", "1000", "1500", "2000",
                                                     "200", "400",  "800",  "1600"};

}  // namespace

bool isItemTile(int code) {
    return (code >= 45 && code <= 48) || (code >= 76 && code <= 80);
}

int playerPhase(int32_t x, int32_t y) {
    const double sum = static_cast<double>(x) + static_cast<double>(y);
    return static_cast<int>(std::abs(std::sin(sum * 0.18)) * 7);
}

std::optional<int> bonusKind(int32_t base) {
    const int64_t kind = (static_cast<int64_t>(base) - 10000) / 1000;
    if (kind < 0 || kind > 3) return std::nullopt;
    return static_cast<int>(kind);
}

QString popupLabel(int32_t frame) {
    if (frame < 0 || frame >= static_cast<int32_t>(kPopupLabels.size())) return QString();
    return QLatin1String(kPopupLabels[static_cast<size_t>(frame)]);
}

QString tileKey(int code) {
    // Formatted once: the scene looks these up for every item cell of every frame.
    static const auto keys = [] {
        std::array<QString, MazzleHDRenderer::kMaxTileCode + 1> made;
        for (int i = 0; i <= MazzleHDRenderer::kMaxTileCode; ++i)
            made[size_t(i)] = QStringLiteral("tile:%1").arg(i);
        return made;
    }();
    if (code >= 0 && code <= MazzleHDRenderer::kMaxTileCode) return keys[size_t(code)];
    return QStringLiteral("tile:%1").arg(code);
}

QString actorKey(int slot, const HDActor& actor, int phase) {
    return QString::asprintf("actor:%d:%d:%d:%d:%d:%d:%d:%d", slot, actor.direction, actor.dead != 0 ? 1 : 0,
                             actor.flag != 0 ? 1 : 0, phase, actor.base, actor.frame, actor.eyeFrame);
}

QString editorTileKey(uint32_t code, int64_t scale) {
    return QString::asprintf("%u:%ld", code, static_cast<long>(scale));
}

}  // namespace hd_scene
