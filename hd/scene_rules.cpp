/*
 * Small pure functions the scene renderer uses to decide what to draw and how to key it in the art
 * cache. actorKey tries its cases in a fixed order: the pop-up sprite set, then the bonus slot,
 * then the player in slot 0, then ghosts in slots 1 to 4. A pop-up in any slot is therefore keyed
 * as a pop-up.
 */
#include "hd/scene_rules.h"

#include <array>
#include <cmath>

#include "hd/paint_art.h"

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
    // |sin| lies in 0 to 1, so the phase is 0 to 7; for x + y = 10, sin(1.8) ≈ 0.974, times 7 is
    // 6.82, giving phase 6.
    return static_cast<int>(std::abs(std::sin(sum * 0.18)) * 7);
}

std::optional<int> bonusKind(int32_t base) {
    // For 12500 the kind is 2; 14000 gives 4 and is refused, as is a guest value past the i32
    // range, which arrives negative.
    const int64_t kind = (static_cast<int64_t>(base) - 10000) / 1000;
    if (kind < 0 || kind > 3) return std::nullopt;
    return static_cast<int>(kind);
}

QString popupLabel(int32_t frame) {
    if (frame < 0 || frame >= static_cast<int32_t>(kPopupLabels.size())) return QString();
    return QLatin1String(kPopupLabels[static_cast<size_t>(frame)]);
}

HDArtKey tileKey(int code) {
    return {HDArtKey::kTile, code};
}

HDArtKey actorKey(int slot, const HDActor& actor, int phase) {
    constexpr HDArtKey kBlank{HDArtKey::kBlank};
    // Directions other than the four draw as no direction.
    const int32_t direction = actor.direction >= 1 && actor.direction <= 4 ? actor.direction : 0;
    if (actor.base == kPopupBase) {
        if (actor.frame < 0 || actor.frame >= static_cast<int32_t>(kPopupLabels.size())) return kBlank;
        return {HDArtKey::kPopup, actor.frame};
    }
    if (slot == kBonusSlot) {
        const std::optional<int> kind = bonusKind(actor.base);
        if (!kind) return kBlank;
        return {HDArtKey::kBonus, *kind, hd_art::bonusFrame(actor.frame)};
    }
    if (slot == 0) {
        if (hd_art::showsDeath(slot, actor)) return {HDArtKey::kPlayerDeath, actor.frame, actor.eyeFrame};
        return {HDArtKey::kPlayer, direction, phase};
    }
    if (slot >= 1 && slot <= 4) {
        const bool dead = actor.dead != 0;
        // The flag counts only while the ghost is not dead.
        return {HDArtKey::kGhost, slot, direction, dead ? 1 : 0, !dead && actor.flag != 0 ? 1 : 0};
    }
    return kBlank;
}

QString editorTileKey(uint32_t code, int64_t scale) {
    return QString::asprintf("%u:%ld", code, static_cast<long>(scale));
}

}  // namespace hd_scene
