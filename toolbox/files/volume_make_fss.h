// FSMakeFSSpec relative to a folder node: the folder itself (empty name) or a
// plain ASCII name inside it, looked up without following links.
#pragma once

#include "guest/core/guest_state.h"
#include "toolbox/files/volume_records.h"

inline constexpr uint32_t kFSSpecBytes = 70;

// FSMakeFSSpec(vRefNum r3, dirID r4, name pointer r5, specification pointer r6).
// r3 = 0 when the object exists, -43 when it does not.
int classic_make_fsspec(GuestState* state, const VolumeNode* node);
