// The host's steps before and between the kit game's two boot phases,
// shared by the Qt-free runner and the session fixture so both boot as the
// host does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guest/core/guest_state.h"
#include "session/exploration.h"
#include "tests/kit/synthetic_game.h"

namespace synthetic_game {

// Synthetic stand-ins for the host's images; only their lengths matter.
struct KitBootImages {
    std::vector<uint8_t> plugin = std::vector<uint8_t>(kPluginImageLength, 0x4D);
    std::vector<uint8_t> picture = std::vector<uint8_t>(kPicturePreviewLength, 0x11);
    std::vector<uint8_t> loading = std::vector<uint8_t>(kLoadingPreviewLength, 0x22);
    std::vector<uint8_t> title = std::vector<uint8_t>(kTitlePreviewLength, 0x33);
};

// Places the game's code and data blocks, makes the session over the game
// and data folders and configures its start-up stage. Empty on success,
// else what failed; *session is null unless it was made.
std::string kit_open_session(GuestState& g, const Image& image, int gameFolderFd, int dataFolderFd,
                             Exploration** session);

// The plug-in's three blocks at their places, its identity image, then the
// stages in start-up order. Empty when every step was taken, else the one
// that was refused.
std::string kit_between_phases(Exploration* session, GuestState& g, const KitBootImages& images);

}  // namespace synthetic_game
