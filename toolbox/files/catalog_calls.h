// The classic catalog calls answered from folder snapshots: PBGetFInfo by
// index in Levels, PBGetCatInfo in the game folder (by index or name) and in
// Music and Music Plugs (by index), FSMakeFSSpec by name, ResolveAliasFile and
// FSpGetFInfo. Each returns a FileServiceStatus; Toolbox results go into r3
// (and ioResult for parameter blocks). The dispatcher completes the call.
//
// Calls that work on a folder node take the node itself: the directory
// state's `volume` for the game folder, or a stack copy of it for Music (5)
// and Music Plugs (6).
#pragma once

#include "guest/core/guest_state.h"
#include "toolbox/files/catalog.h"
#include "toolbox/files/volume_records.h"

inline constexpr uint32_t kMusicFileNumberBase = 300;
inline constexpr uint32_t kPluginFileNumberBase = 200;
inline constexpr uint32_t kGameFolderFileNumberBase = 101;

// PBGetFInfo(block r3), indexed, in the Levels folder (the current directory).
int classic_level_catalog_pbinfo(const Catalog* catalog, const DirectoryState* directory, GuestState* state,
                                 uint32_t block);

// PBGetCatInfo(block r3) in the game folder, by index (ioVRefNum -42) or by name (ioVRefNum -9).
int classic_game_catalog_pbcatinfo(const Catalog* catalog, const DirectoryState* directory, GuestState* state,
                                   uint32_t block);

// PBGetCatInfo by index in Music (folder 5, numbers 301..) and Music Plugs (folder 6, numbers 201..).
int classic_music_catalog_pbcatinfo(const Catalog* catalog, const DirectoryState* directory,
                                    GuestState* state, uint32_t block);
int classic_plugin_catalog_pbcatinfo(const Catalog* catalog, const DirectoryState* directory,
                                     GuestState* state, uint32_t block);
int classic_child_catalog_pbcatinfo(const Catalog* catalog, const DirectoryState* directory,
                                    GuestState* state, uint32_t block, int32_t folderID, uint32_t numberBase);

// FSMakeFSSpec(vRefNum r3, dirID r4, name r5, specification r6) for a name in
// the catalog; a name it lacks is unsupported (2), not fnfErr.
int classic_game_catalog_fsspec(const Catalog* catalog, const VolumeNode* node, GuestState* state);

// The catalog entry the FSSpec at `spec` names, or null.
const CatalogEntry* root_spec(const Catalog* catalog, const VolumeNode* node, const GuestState* state,
                              uint32_t spec);

// ResolveAliasFile(spec r3, resolve chains r4, target is folder r5, was aliased r6).
int classic_game_catalog_resolve(const Catalog* catalog, const VolumeNode* node, GuestState* state);

// FSpGetFInfo(spec r3, Finder information r4).
int classic_game_catalog_finfo(const Catalog* catalog, const VolumeNode* node, GuestState* state);

// Opens the subfolder `hostName` of the game folder for a child catalog: the
// game catalog must list it as a folder, the open folder must be that same
// object, and its files are snapshotted into `child`. 0 with *folderFd kept
// open, or 2 with nothing left open and `child` empty.
int catalog_open_child_folder(const Catalog* gameCatalog, int gameFolderFd, const char* hostName,
                              Catalog* child, int32_t* folderFd);
