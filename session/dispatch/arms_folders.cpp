// Volume, folder, catalog and file arms of the GWorld stage: HGetVol and
// HSetVol, the catalogs of Levels, the game folder, Music and Music Plugs
// opened on first use, FSMakeFSSpec, ResolveAliasFile and FSpGetFInfo in
// each folder, and the file calls on Levels or, for music, on Music.
#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "session/dispatch/arms.h"
#include "session/dispatch/stubs.h"
#include "toolbox/files/catalog_calls.h"
#include "toolbox/files/file_slots.h"
#include "toolbox/files/volume_directory.h"

namespace dispatch_arm {

namespace {

namespace st = dispatch_stubs;

// Offsets in the game's argument records.
constexpr uint32_t kIoDirIDField = 48;       // of a catalog parameter block
constexpr uint32_t kFileSpecParIDField = 2;  // of an FSSpec
// This is the highest FSSpec address at which adding the parID offset cannot wrap (0xFFFFFFFD + 2
// = 0xFFFFFFFF); whether the four bytes lie in guest memory is left to the load.
constexpr uint32_t kLastFileSpecAddress = 0xFFFFFFFDu;

// A child folder of the game folder, opened once with its catalog.
struct ChildFolder {
    const char* hostName;
    // Member pointers let one open_child serve both folders: each says where in the session that
    // folder's catalog, descriptor and opened flag live.
    Catalog Exploration::*catalog;
    int32_t Exploration::*fd;
    uint32_t Exploration::*open;
};
// Both are looked up by host name inside the game folder's descriptor.
constexpr ChildFolder kMusicFolder{"Music", &Exploration::musicCatalog, &Exploration::musicFolderFd,
                                   &Exploration::musicOpen};
constexpr ChildFolder kPlugsFolder{"Music Plugs", &Exploration::pluginsCatalog, &Exploration::pluginsFolderFd,
                                   &Exploration::pluginsOpen};

// Opens the folder and its catalog once; later calls see the flag and return 0 at once. When the
// open fails it answers 2 and sets neither fd nor flag, so the next call tries again.
uint32_t open_child(Exploration& s, const ChildFolder& child) {
    if (s.*child.open != 0) return 0;
    int32_t fd = -1;
    if (catalog_open_child_folder(&s.gameCatalog, s.gameFolder.dirFd, child.hostName, &(s.*child.catalog),
                                  &fd) != kFileServiced) {
        return 2;
    }
    s.*child.fd = fd;
    s.*child.open = 1;
    return 0;
}

// Answers FSMakeFSSpec from `catalog` as though the child were a folder of its own, with the
// view's node supplying its dirID and working directory.
uint32_t fsspec_in(Exploration& s, GuestState& g, const Catalog& catalog, int32_t dirID) {
    FolderView view{};
    folder_view(s, dirID, &view);
    return static_cast<uint32_t>(classic_game_catalog_fsspec(&catalog, &view.node, &g));
}

}  // namespace

// The view's directory points its volume at view->node, so the directory is only usable while
// *view lives; copying it out alone keeps a pointer into the view.
void folder_view(const Exploration& s, int32_t dirID, FolderView* view) {
    view->node = s.gameFolder;
    view->node.dirID = dirID;
    view->node.wdRefNum = s.gameFolder.vRefNum;
    view->directory = s.currentDirectory;
    view->directory.volume = &view->node;
}

// Only the Levels descriptor and dirID are replaced; everything else, the current dirID included,
// comes from the session's current directory.
DirectoryState music_file_view(const Exploration& s) {
    DirectoryState view = s.currentDirectory;
    view.levelsFd = s.musicFolderFd;
    view.levelsDirID = kMusicDirID;
    return view;
}

uint32_t get_volume(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_directory_hgetvol(&s.currentDirectory, &g, kVolumeName));
}

// This HSetVol changes nothing: it only puts 0 in r3 and leaves the session's directory as it was.
uint32_t set_no_volume(Exploration&, GuestState& g, uint32_t, uint32_t*) {
    g.r[3] = 0;
    return 0;
}

// Making Music current is what lets file_call send later file calls to the Music catalog, if audio
// restart is enabled and Music is open.
uint32_t set_music_volume(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    s.currentDirectory.currentDirID = kMusicDirID;
    g.r[3] = 0;
    return 0;
}

uint32_t set_volume(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_directory_hsetvol(&s.currentDirectory, &g));
}

// The Levels catalog opens on first use from the current directory's Levels descriptor; a failure
// answers 2 and leaves it unopened, so the next call retries. The caller's TOC is stored only
// after that, and a failed store answers 1.
uint32_t levels_file_info(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    if (s.levelsCatalogOpen == 0) {
        if (macos_level_catalog_open(&s.levelsCatalog, s.currentDirectory.levelsFd) != 0) return 2;
        s.levelsCatalogOpen = 1;
    }
    if (ppc_store_caller_toc(&g) != 0) return 1;
    return static_cast<uint32_t>(
        classic_level_catalog_pbinfo(&s.levelsCatalog, &s.currentDirectory, &g, g.r[3]));
}

uint32_t catalog_info(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    if (s.gameCatalogOpen == 0) {
        if (macos_game_catalog_open(&s.gameCatalog, s.gameFolder.dirFd) != 0) return 2;
        s.gameCatalogOpen = 1;
    }
    if (ppc_store_caller_toc(&g) != 0) return 1;
    // Parameter blocks are only 2-aligned, like the catalog services read them.
    uint32_t dirID = 0;
    // The first test keeps r3 + 48 from wrapping: r3 up to 0xFFFFFFCF passes, 0xFFFFFFD0 answers
    // 1.
    if (g.r[3] > 0xFFFFFFFFu - kIoDirIDField || ppc_load32_unaligned(&g, g.r[3] + kIoDirIDField, &dirID) != 0)
        return 1;
    const uint32_t block = g.r[3];
    // The block's ioDirID picks the catalog. Music's or Music Plugs' ID opens that child folder
    // first, and any other ID goes to the game folder's catalog.
    if (dirID == static_cast<uint32_t>(kMusicDirID)) {
        if (open_child(s, kMusicFolder) != 0) return 2;
        return static_cast<uint32_t>(
            classic_music_catalog_pbcatinfo(&s.musicCatalog, &s.currentDirectory, &g, block));
    }
    if (dirID == static_cast<uint32_t>(kMusicPlugsDirID)) {
        if (open_child(s, kPlugsFolder) != 0) return 2;
        return static_cast<uint32_t>(
            classic_plugin_catalog_pbcatinfo(&s.pluginsCatalog, &s.currentDirectory, &g, block));
    }
    return static_cast<uint32_t>(
        classic_game_catalog_pbcatinfo(&s.gameCatalog, &s.currentDirectory, &g, block));
}

uint32_t game_fsspec(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_game_catalog_fsspec(&s.gameCatalog, &s.gameFolder, &g));
}

uint32_t music_fsspec(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return fsspec_in(s, g, s.musicCatalog, kMusicDirID);
}

uint32_t plugs_fsspec(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return fsspec_in(s, g, s.pluginsCatalog, kMusicPlugsDirID);
}

uint32_t alias_or_info(Exploration& s, GuestState& g, uint32_t stub, uint32_t*) {
    // The FSSpec's parID follows its 2-byte vRefNum, so it is read unaligned.
    uint32_t parID = 0;
    // This is the same wrap guard as in catalog_info, here for the parID at offset 2.
    if (g.r[3] > kLastFileSpecAddress || ppc_load32_unaligned(&g, g.r[3] + kFileSpecParIDField, &parID) != 0)
        return 1;
    const Catalog* catalog = &s.gameCatalog;
    FolderView view{};
    // A child catalog is used only after catalog_info has opened it. Otherwise the spec is
    // answered from the game catalog with the plain game folder node.
    if (parID == static_cast<uint32_t>(kMusicDirID) && s.musicOpen != 0) {
        catalog = &s.musicCatalog;
        folder_view(s, kMusicDirID, &view);
    } else if (parID == static_cast<uint32_t>(kMusicPlugsDirID) && s.pluginsOpen != 0) {
        catalog = &s.pluginsCatalog;
        folder_view(s, kMusicPlugsDirID, &view);
    } else {
        view.node = s.gameFolder;
    }
    // This one arm serves two stubs: ResolveAliasFile resolves the alias, and any other stub gets
    // FSpGetFInfo.
    const int status = stub == st::ResolveAliasFile ? classic_game_catalog_resolve(catalog, &view.node, &g)
                                                    : classic_game_catalog_finfo(catalog, &view.node, &g);
    return static_cast<uint32_t>(status);
}

uint32_t file_call(Exploration& s, GuestState& g, uint32_t, uint32_t* pc) {
    // The music loader reads songs once it has made the Music folder current.
    if (s.audioRestartEnabled != 0 && s.musicOpen != 0 && s.currentDirectory.currentDirID == kMusicDirID) {
        const DirectoryState view = music_file_view(s);
        return static_cast<uint32_t>(classic_level_file_bridge(s.openFiles, &s.musicCatalog, &view, &g, pc));
    }
    return static_cast<uint32_t>(
        classic_level_file_bridge(s.openFiles, &s.levelsCatalog, &s.currentDirectory, &g, pc));
}

}  // namespace dispatch_arm
