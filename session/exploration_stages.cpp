// The continuation stage's set-ups: zone B with the music plug-in image, the
// window, the three picture images with the live stage, and zone C with the
// GWorld's colour table and the current directory.
//
// A set-up changes nothing when it refuses; a repeated call is refused, so
// the first call's state always stands.
#include "session/exploration.h"
#include "session/exploration_layout.h"
#include "toolbox/files/volume_directory.h"
#include "toolbox/windows/bridge.h"

namespace {

constexpr uint32_t kClutType = resource_type("clut");

// Records a picture image the host keeps alive until exit; 2 when the image
// is missing, has another length, or one was already recorded.
int record_picture(const uint8_t* image, uint64_t length, uint64_t expected, const uint8_t** slot,
                   uint64_t* slot_length) {
    if (image == nullptr || length != expected || *slot != nullptr) return 2;
    *slot = image;
    *slot_length = length;
    return 0;
}

// Gives zone B all its master pointers up front, so the loading screen's
// many handles never make the game call MoreMasters. 2 on a refused call or
// a Memory Manager error; the masters added so far stay.
int fill_zone_b_masters(Exploration* session, GuestState* state) {
    ClassicHeap* zone = &session->zoneB;
    while (zone->masterCount < kHeapMaxMasters) {
        if (classic_more_masters(zone, state) != 0 || zone->memError != 0) return 2;
    }
    return 0;
}

}  // namespace

int exploration_enable_mod_plugin(Exploration* session, GuestState* state, const uint8_t* image,
                                  uint64_t length) {
    if (session == nullptr || state == nullptr || image == nullptr || length != kPluginImageLength ||
        session->pluginImage != nullptr) {
        return 2;
    }
    if (classic_heap_init(&session->zoneB, state, kZoneBStart, kZoneBSize) != 0) return 1;
    session->pluginImage = image;
    session->pluginImageLength = length;
    return 0;
}

int exploration_enable_window_test(Exploration* session, GuestState* state) {
    // Once the game has made its window the screen buffer has moved into it,
    // so a second preparation would attach a fresh buffer behind its back.
    if (session == nullptr || state == nullptr || session->windowEnabled != 0) return 2;
    const int status = window_exploration_prepare(&session->windowState, &session->zoneB, state);
    if (status != 0) return status;
    session->windowEnabled = 1;
    return 0;
}

int exploration_set_picture_preview(Exploration* session, const uint8_t* image, uint64_t length) {
    if (session == nullptr) return 2;
    ClassicWindowState& window = session->windowState;
    return record_picture(image, length, kPicturePreviewLength, &window.picturePreview,
                          &window.picturePreviewLength);
}

int exploration_set_title_preview(Exploration* session, const uint8_t* image, uint64_t length) {
    if (session == nullptr) return 2;
    ClassicWindowState& window = session->windowState;
    return record_picture(image, length, kTitlePreviewLength, &window.titlePreview,
                          &window.titlePreviewLength);
}

int exploration_enable_loading_preview(Exploration* session, GuestState* state, const uint8_t* image,
                                       uint64_t length) {
    if (session == nullptr || state == nullptr) return 2;
    ClassicWindowState& window = session->windowState;
    if (image == nullptr || length != kLoadingPreviewLength || window.loadingPreview != nullptr) return 2;
    if (fill_zone_b_masters(session, state) != 0) return 2;
    window.loadingPreview = image;
    window.loadingPreviewLength = length;
    window.liveStage = 1;
    return 0;
}

int exploration_enable_gworld_test(Exploration* session, GuestState* state) {
    if (session == nullptr || state == nullptr || session->gworldEnabled != 0 ||
        session->resources.fileCount == 0) {
        return 2;
    }
    if (classic_heap_init(&session->zoneC, state, kZoneCStart, kZoneCSize) != 0) return 1;

    // The resource load reports the handle in r3; the guest must not see that.
    const ResourceFileEntry& game = session->resources.files[0];
    const uint32_t saved_r3 = state->r[3];
    const int load = classic_resource_load(game.forkBytes, game.forkLength, kClutType,
                                           session_layout::kGWorldClutID, &session->zoneC, state);
    const uint32_t clut = state->r[3];
    state->r[3] = saved_r3;
    if (load != 0 || clut == 0) return 2;

    if (classic_directory_init(&session->currentDirectory, &session->gameFolder, kLevelsDirID) != 0) {
        classic_dispose_handle(&session->zoneC, state, clut);
        return 2;
    }
    session->gworld.colorTable = clut;
    session->gworldEnabled = 1;
    return 0;
}
