// The current directory of the volume: HGetVol, HSetVol and the directory
// state's set-up and teardown. Each call returns a FileServiceStatus and
// writes its Toolbox result into r3.
#pragma once

#include "guest/core/guest_state.h"
#include "toolbox/files/volume_records.h"

// Binds the state to the volume's node. 2 when the state is missing or already
// initialised, or the node or Levels number is unusable.
int classic_directory_init(DirectoryState* directory, VolumeNode* node, int32_t levelsDirID);

// HGetVol for the current directory.
int classic_directory_hgetvol(const DirectoryState* directory, GuestState* state, const char* volumeName);

// HGetVol(name r3, vRefNum pointer r4, dirID pointer r5) answered for `node`.
int classic_hgetvol(GuestState* state, const VolumeNode* node, const char* volumeName);

// HSetVol(name r3, vRefNum r4, dirID r5): ":Levels:" enters the Levels folder,
// an empty name returns to the game folder.
int classic_directory_hsetvol(DirectoryState* directory, GuestState* state);

// Closes the Levels descriptor and clears the state.
void classic_directory_close(DirectoryState* directory);
