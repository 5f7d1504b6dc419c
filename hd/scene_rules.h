// Pure rules of the gameplay scene: which cells carry item art, the player's
// mouth phase, the bonus kind and the score pop-up labels, and the keys the
// art cache files each picture under.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "hd/art_cache.h"
#include "hd/mazzle_hd_renderer.h"

namespace hd_scene {

inline constexpr int32_t kPopupBase = 128;  // the sprite set of the score pop-ups
inline constexpr int kBonusSlot = 5;

// Codes 45 to 48 and 76 to 80 are items drawn over the walls' picture.
bool isItemTile(int code);
// trunc(|sin((x + y) x 0.18)| x 7): the mouth opens and closes as the player moves.
int playerPhase(int32_t x, int32_t y);
// (base - 10000) / 1000, truncated toward zero, when it is 0 to 3. `base`
// holds the guest's u32 in an i32, so the subtraction is done in 64 bits.
std::optional<int> bonusKind(int32_t base);
// The score pop-up's label for its frame 0 to 7; empty for any other frame.
QString popupLabel(int32_t frame);

HDArtKey tileKey(int code);
// The key of the figure in `slot`: only what its painter reads. A ghost's
// picture depends on its slot, direction, death and flag, never on its sprite
// frame; the player's on its direction and mouth phase, or on the death
// sequence's frame and eye code; a pop-up's on its frame alone; a cell that
// shows nothing shares one blank key.
HDArtKey actorKey(int slot, const HDActor& actor, int phase);
// "%u:%ld": the tile code and the raster scale.
QString editorTileKey(uint32_t code, int64_t scale);

}  // namespace hd_scene
