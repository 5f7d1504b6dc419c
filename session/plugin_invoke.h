// The game's call of its music plug-in: runs the plug-in to completion inside
// one import call of the game, on a copy of the game's register file, serving
// every import the plug-in makes from the runtime's own services.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/files/catalog.h"
#include "toolbox/files/file_slots.h"
#include "toolbox/memory/heap.h"
#include "toolbox/files/volume_records.h"

// The message the dispatcher admits: 'IMPL', convert a MOD file.
inline constexpr uint32_t kPluginMessageImport = 0x494D504Cu;
// The game's r4 at its plug-in call.
inline constexpr uint32_t kPluginCallSelector = 0xFFE1u;

// The call of the game standing at its plug-in stub (*pc). `zone` is zone B,
// `directory` views the Music folder (current directory 5), `import_count`
// receives the number of import stops. Answers 0 with the plug-in's result in
// the game's r3 and *pc at the game's return address; 2 (with nothing
// changed) when an argument is missing, *pc is not the plug-in stub, r4 is not
// 0xFFE1, r5 is not 'IMPL' or the Music folder is not current; 1 when the
// game's TOC cannot be stored; otherwise the failing service's status, after
// one line on standard error. On every failure the game's registers and *pc
// stay as they were.
int mod_exploration_invoke(ClassicHeap* zone, OpenFileSlot* open_files, const Catalog* music_catalog,
                           const DirectoryState* directory, GuestState* game, uint32_t* pc,
                           uint32_t* import_count);
