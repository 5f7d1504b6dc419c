/*
 * Performs the host's steps around the kit game's two boot phases. kit_open_session places the
 * code and data blocks and creates and configures the session. kit_between_phases fills the
 * plug-in blocks and enables each session stage in start-up order. Both return an empty string on
 * success, or else a label naming the first step that failed, and they take no further steps after
 * it.
 */
#include "tests/kit/kit_boot_steps.h"

#include "guest/game/address_map.h"
#include "guest/game/game_image.h"

namespace synthetic_game {

namespace {

// These are the lengths of the blocks copied between phases, taken in the order their
// kGuestBlockFiles entries appear. Block i is filled with the byte 0x40 + i.
constexpr uint32_t kPluginBlockLengths[3] = {0x2600u, 0x240u, 0x100u};
// The offset of the data block within guest memory.
constexpr uint32_t kGameDataOffset = kGameDataStart - kGuestMemoryBase;

}  // namespace

std::string kit_open_session(GuestState& g, const Image& image, int gameFolderFd, int dataFolderFd,
                             Exploration** session) {
    *session = nullptr;
    const GameCodeLoad load = game_load_code_block(&g, image.code.data(), image.code.size());
    // The load's own error text is passed on after the prefix.
    if (load.status != kImagePlaced) return "code block: " + load.error;
    if (game_place_block(&g, kGameDataOffset, image.data.data(), image.data.size()) != kImagePlaced)
        return "data block not placed";
    *session = exploration_create(&g, gameFolderFd, image.fork.data(), image.fork.size());
    if (*session == nullptr) return "no session";
    exploration_configure_startup(*session, dataFolderFd);
    return {};
}

std::string kit_between_phases(Exploration* session, GuestState& g, const KitBootImages& images) {
    uint32_t block = 0;
    for (const GuestBlockFile& file : kGuestBlockFiles) {
        if (file.when != BlockCopyTime::kBetweenBootPhases) continue;
        // block advances only for between-phase entries, so it indexes kPluginBlockLengths in the
        // order those entries appear.
        const std::vector<uint8_t> bytes(kPluginBlockLengths[block], static_cast<uint8_t>(0x40 + block));
        if (game_place_block(&g, file.offset, bytes.data(), bytes.size()) != kImagePlaced)
            return "plug-in block " + std::to_string(block);
        ++block;
    }
    if (exploration_enable_mod_plugin(session, &g, images.plugin.data(), images.plugin.size()) != 0)
        return "mod plug-in";
    exploration_configure_continuation(session);
    if (exploration_enable_window_test(session, &g) != 0) return "window";
    if (exploration_set_picture_preview(session, images.picture.data(), images.picture.size()) != 0)
        return "picture preview";
    if (exploration_enable_loading_preview(session, &g, images.loading.data(), images.loading.size()) != 0)
        return "loading preview";
    if (exploration_set_title_preview(session, images.title.data(), images.title.size()) != 0)
        return "title preview";
    if (exploration_enable_gworld_test(session, &g) != 0) return "gworld";
    return {};
}

}  // namespace synthetic_game
