// Creation and destruction of the session record.
#include <unistd.h>

#include <cstdlib>
#include <type_traits>

#include "session/exploration.h"
#include "session/exploration_layout.h"
#include "session/exploration_teardown.h"
#include "session/handle_disposals.h"
#include "toolbox/files/catalog.h"
#include "toolbox/files/volume_directory.h"
#include "toolbox/quickdraw/gworld_create.h"

// The record is made with calloc and freed with free: it must be a plain
// structure whose all-zero bytes are its initial state.
static_assert(std::is_trivially_copyable_v<Exploration> && std::is_trivially_destructible_v<Exploration>);

namespace {

void close_if_open(int32_t* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

void free_fork(uint8_t** fork) {
    std::free(*fork);
    *fork = nullptr;
}

}  // namespace

Exploration* exploration_create(GuestState* state, int32_t game_folder_fd, const uint8_t* fork,
                                uint64_t fork_length) {
    auto* session = static_cast<Exploration*>(std::calloc(1, sizeof(Exploration)));
    if (session == nullptr) return nullptr;

    session->pluginsFolderFd = -1;
    session->musicFolderFd = -1;
    session->outputVolumes = classic_sound_output_volumes();
    session->gameFolder = VolumeNode{game_folder_fd, kWorkingDirRefNum, kVolumeRefNum,
                                     kRootDirID,     kGameFolderDirID,  kGameFolderName};
    classic_menu_runtime_init(&session->menus);
    session->screenRecord = classic_qd_session_screen();
    session_watch_disposals(*session);

    if (classic_heap_init(&session->zoneA, state, kZoneAStart, kZoneASize) != 0 ||
        classic_res_open(&session->resources, fork, fork_length, kResRefGame) != 0) {
        std::free(session);
        return nullptr;
    }
    return session;
}

void exploration_release(Exploration* session, GuestState* state) {
    if (session == nullptr) return;

    // Host output first: once stop has returned no buffer is with the host,
    // so the stream's binding can go. The hooks are not cleared: the record goes.
    if (session->audioStop != nullptr) session->audioStop(session->audioContext);
    if (session->streamBinding.active != 0) classic_audio_upp_stop(&session->streamBinding);

    if (session->gworldEnabled != 0) {
        if (session->gworld.port != 0) classic_gworld_dispose(&session->gworld, &session->zoneC, state);
        if (session->gworld.colorTable != 0) {
            classic_dispose_handle(&session->zoneC, state, session->gworld.colorTable);
            session->gworld.colorTable = 0;
        }
    }

    free_fork(&session->pluginFork);
    free_fork(&session->soundsFork);
    free_fork(&session->spritesFork);
    free_fork(&session->titlesFork);

    classic_level_files_close(session->openFiles);

    classic_level_catalog_close(&session->levelsCatalog);
    classic_level_catalog_close(&session->gameCatalog);
    classic_level_catalog_close(&session->pluginsCatalog);
    close_if_open(&session->pluginsFolderFd);
    classic_level_catalog_close(&session->musicCatalog);
    close_if_open(&session->musicFolderFd);

    classic_directory_close(&session->currentDirectory);
    classic_menu_runtime_dispose(&session->menus, &session->zoneA, state);
    // The chain's entry for the preferences file shares its image; drop it first.
    if (session->preferencesFile.isOpen != 0)
        classic_res_remove_file(&session->resources, kResRefPreferences);
    classic_preferences_resource_dispose(&session->preferencesFile);
}

void exploration_destroy(Exploration* session, GuestState* state) {
    exploration_release(session, state);
    std::free(session);
}
