// The level catalog's layout and the internal operations shared by its
// readers and by publishing.
//
// The catalog block (big-endian): 12 bytes of the game's own header, the
// total number of levels (s16 at 12), the number of files n (s16 at 14),
// then n file handles (u32 each from 16). The block may be longer.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

namespace level_catalog {

inline constexpr uint32_t kTotalLevelsOffset = 12;
inline constexpr uint32_t kFileCountOffset = 14;
inline constexpr uint32_t kFirstHandleOffset = 16;
inline constexpr uint32_t kHeaderLength = 16;
inline constexpr int32_t kMaxFiles = 64;  // the catalog is read only up to this many files
inline constexpr int16_t kLevelMenuID = 3;
// A level file's level count: big-endian u16 at this offset.
inline constexpr uint32_t kFileLevelCountOffset = 4;

constexpr uint32_t handle_offset(uint32_t index) {
    return kFirstHandleOffset + 4u * index;
}

}  // namespace level_catalog

// The catalog as read and checked.
struct LevelCatalogView {
    uint32_t handle;  // the handle in levelCatalog
    uint32_t block;   // its block's guest address
    uint32_t size;    // its block's logical size
    uint32_t count;   // number of level files, 0..64
};

// Reads levelCatalog, resolves it and checks the file count against the
// block: 0, or 2 when it cannot be read or does not hold together.
int session_catalog(const Exploration* session, const GuestState* state, LevelCatalogView* out);

// The first of zones B, C, A in which `handle` resolves, with its block's
// address and logical size; null when none does.
const ClassicHeap* session_handle_owner(const Exploration* session, const GuestState* state, uint32_t handle,
                                        uint32_t* block, uint32_t* size);
ClassicHeap* session_handle_owner(Exploration* session, const GuestState* state, uint32_t handle,
                                  uint32_t* block, uint32_t* size);

// The first of zones B, C, A with a live nonrelocatable block starting at
// `address`; null when none has one.
const ClassicHeap* session_pointer_owner(const Exploration* session, uint32_t address);
ClassicHeap* session_pointer_owner(Exploration* session, uint32_t address);

// The level menu: the first inserted menu-3 handle with a model of its own,
// else the current bar's first menu 3 (whose model may be absent).
MenuModel* session_level_menu(Exploration* session);
const MenuModel* session_level_menu(const Exploration* session);

// The publishing algorithm, without saving the register file around it.
int session_publish(Exploration* session, GuestState* state, const uint8_t* name, const uint8_t* data,
                    uint64_t length, uint32_t* index);
