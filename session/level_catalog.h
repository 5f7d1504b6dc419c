// The running game's level catalog, as the host sees it: read the level
// files the game loaded at start-up (to offer them to the level editor), and
// publish level files into it so the game can select and play them at once.
//
// The catalog is the game's own block in guest memory (reached through its
// `levelCatalog` global), with a played flag per level (`levelPlayed`) and
// one item per file, carrying the file's name, in the level menu (menu 3).
// Files from `firstUserLevel` on were published by the host; the ones
// before are the game's own and are never replaced.
//
// Main thread only, between runs of the game.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

// Most level files a catalog holds once the host appends: a new file is
// refused (3) when this many exist.
inline constexpr uint32_t kLevelCatalogFileLimit = 31;
// Level files: a 48-byte header, then 300-byte level records. The header's
// level count (1 to 99) says how many records are levels; up to 200 records
// may follow, and the ones past the count travel with the file unread.
inline constexpr uint32_t kLevelFileHeaderLength = 48;
inline constexpr uint32_t kLevelRecordLength = 300;
inline constexpr uint32_t kLevelFileMaxLevels = 99;
inline constexpr uint64_t kLevelFileMinLength = kLevelFileHeaderLength + kLevelRecordLength;
inline constexpr uint64_t kLevelFileMaxLength = kLevelFileHeaderLength + kLevelRecordLength * 200;
// A level name is a Pascal string of 1 to 31 Mac Roman bytes.
inline constexpr uint32_t kLevelNameMaxLength = 31;

// ---- Reading ----

// The number of level files, or 0 when the catalog cannot be read.
uint32_t exploration_session_level_count(const Exploration* session, const GuestState* state);
// 1 when file `index` was published by the host (at or after firstUserLevel).
uint32_t exploration_session_level_is_user(const Exploration* session, uint32_t index);
// File `index`'s name from the level menu, as a Pascal string, into `output`
// (32 bytes). 0, or 2 when there is no such file or menu item or the text
// is longer than 31 bytes.
int exploration_session_level_name(const Exploration* session, const GuestState* state, uint32_t index,
                                   uint8_t* output);
// File `index`'s bytes where they lie in guest memory (no copy) and the
// length of their block. 0, or 2 when there is no such file or its handle is
// no block of the session's zones.
int exploration_session_level_data(const Exploration* session, const GuestState* state, uint32_t index,
                                   const uint8_t** bytes, uint32_t* length);

// ---- Publishing ----

// Publishes a level file under `name` (length byte, then Mac Roman bytes):
// a user file of the same name is replaced, otherwise the file is appended.
// The catalog, the played table (every flag cleared) and menu item are
// rebuilt in zone B and the old blocks released. On 0, *index is the file's
// catalog index. 2 when the name or file is malformed, the catalog or level
// menu cannot be read or disagree, the name is one of the game's own files,
// the total level count would reach 32,768, or zone B has no room; 3 when a
// new file would be the 32nd. Every refusal leaves the catalog, played
// table, menu and both globals as they were; the first call of the session
// records firstUserLevel even when it then refuses. The register file is
// the same afterwards; guest memory keeps the new blocks.
int exploration_session_publish_level(Exploration* session, GuestState* state, const uint8_t* name,
                                      const uint8_t* data, uint64_t length, uint32_t* index);
