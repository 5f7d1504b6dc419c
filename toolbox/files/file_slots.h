// Read-only files of the Levels and Music folders: 32 open-file slots and the
// glue that serves FSOpen, GetEOF, SetFPos, FSRead and FSClose for the game
// and for the music plug-in. Nothing is ever written to a host file.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "guest/game/import_stubs.h"
#include "toolbox/files/catalog.h"
#include "toolbox/files/volume_records.h"

inline constexpr int kOpenFileSlots = 32;
inline constexpr int16_t kFirstFileRefNum = 256;  // slot i is reference number 256 + i

// The game's import stubs of the five file calls.
inline constexpr uint32_t kStubFSOpen = game_stubs::FSOpen;
inline constexpr uint32_t kStubGetEOF = game_stubs::GetEOF;
inline constexpr uint32_t kStubSetFPos = game_stubs::SetFPos;
inline constexpr uint32_t kStubFSRead = game_stubs::FSRead;
inline constexpr uint32_t kStubFSClose = game_stubs::FSClose;

struct OpenFileSlot {
    int32_t fd;         // read-only, no-follow, close-on-exec; owned while isOpen
    uint32_t position;  // the file mark, private to the slot
    uint8_t isOpen;     // 1 while in use; a slot with 0 is never closed, whatever fd holds
};

// Serves the file call named by *pc (one of the five stubs) and completes it:
// r2 stored at guest r1 + 20 and *pc = lr & ~3. Returns a FileServiceStatus.
int classic_level_file_bridge(OpenFileSlot* slots, const Catalog* catalog, const DirectoryState* directory,
                              GuestState* state, uint32_t* pc);

// Closes every open slot and clears all 32.
void classic_level_files_close(OpenFileSlot* slots);
