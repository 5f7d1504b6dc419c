// Publishing a level file into the running game's catalog: the new file, a
// copy of the catalog with the file's handle in its slot, and a new played
// table are made in zone B; then the globals and the menu item are switched
// over and the old blocks released. Nothing the game can see changes until
// every new block exists.
#include <cstring>

#include "guest/core/big_endian.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "session/level_catalog.h"
#include "session/level_catalog_internal.h"

namespace {

constexpr uint32_t kTotalLevelsLimit = 32768;  // the total is an s16

bool name_acceptable(const uint8_t* name) {
    if (name[0] == 0 || name[0] > kLevelNameMaxLength) return false;
    for (uint32_t i = 1; i <= name[0]; ++i) {
        // The game's file names never hold these: a zero ends C strings, '/'
        // and ':' separate path parts on the host and on the Mac.
        if (name[i] == 0x00 || name[i] == '/' || name[i] == ':') return false;
    }
    return true;
}

// The level count of a well-formed file, or 0.
uint32_t level_count_of(const uint8_t* data, uint64_t length) {
    if (length < kLevelFileMinLength || length > kLevelFileMaxLength) return 0;
    if ((length - kLevelFileHeaderLength) % kLevelRecordLength != 0) return 0;
    const uint32_t count = read_be16(data + level_catalog::kFileLevelCountOffset);
    if (count < 1 || count > kLevelFileMaxLevels) return 0;
    if (length < kLevelFileHeaderLength + uint64_t{kLevelRecordLength} * count) return 0;
    return count;
}

// Index of the menu item named exactly `name`, or `count` when none is.
uint32_t item_named(const MenuModel& menu, uint32_t count, const uint8_t* name) {
    for (uint32_t i = 0; i < count; ++i) {
        if (std::memcmp(menu.items[i].text, name, 1u + name[0]) == 0) return i;
    }
    return count;
}

// The file being replaced: its handle, the zone that owns it and its level count.
struct OldFile {
    uint32_t handle = 0;
    ClassicHeap* zone = nullptr;
    uint32_t levels = 0;
};

int read_old_file(Exploration* session, const GuestState* state, const LevelCatalogView& catalog,
                  uint32_t index, OldFile* out) {
    uint32_t handle = 0;
    if (ppc_load32(state, catalog.block + level_catalog::handle_offset(index), &handle) != 0) return 2;
    uint32_t block = 0;
    uint32_t size = 0;
    ClassicHeap* zone = session_handle_owner(session, state, handle, &block, &size);
    if (zone == nullptr || size < kLevelFileHeaderLength) return 2;
    uint32_t levels = 0;
    if (ppc_load16_signed(state, block + level_catalog::kFileLevelCountOffset, &levels) != 0) return 2;
    *out = OldFile{handle, zone, levels & 0xFFFFu};
    return 0;
}

// The three zone B blocks a publish makes; a member stays 0 until made.
struct NewBlocks {
    uint32_t file = 0;
    uint32_t catalog = 0;
    uint32_t played = 0;
};

void release_new_blocks(ClassicHeap* zoneB, GuestState* state, const NewBlocks& made) {
    if (made.played != 0) classic_dispose_ptr(zoneB, state, made.played);
    if (made.catalog != 0) classic_dispose_handle(zoneB, state, made.catalog);
    if (made.file != 0) classic_dispose_handle(zoneB, state, made.file);
}

// A Memory Manager call counts as done only when it was served, reported no
// error and left a block in r3.
bool allocation_made(int status, const ClassicHeap& zone, const GuestState& state) {
    return status == 0 && zone.memError == 0 && state.r[3] != 0;
}

// A new handle of `size` bytes holding `source`'s `copy_length` bytes; 0 when it cannot be made.
uint32_t new_handle_with(ClassicHeap* zone, GuestState* state, uint32_t size, const uint8_t* source,
                         uint32_t copy_length) {
    if (!allocation_made(classic_new_handle(zone, state, size, 0), *zone, *state)) return 0;
    const uint32_t handle = state->r[3];
    uint32_t block = 0;
    uint32_t block_size = 0;
    uint8_t* target = nullptr;
    if (classic_heap_resolve(zone, state, handle, &block, &block_size) == 0) {
        target = guest_range(state, block, copy_length);
    }
    if (target == nullptr) {
        classic_dispose_handle(zone, state, handle);
        return 0;
    }
    std::memmove(target, source, copy_length);
    return handle;
}

int make_new_blocks(ClassicHeap* zoneB, GuestState* state, const uint8_t* data, uint32_t length,
                    const LevelCatalogView& catalog, bool appending, uint32_t total, NewBlocks* made) {
    made->file = new_handle_with(zoneB, state, length, data, length);
    if (made->file == 0) return 2;
    const uint8_t* old_catalog = guest_range(state, catalog.block, catalog.size);
    if (old_catalog != nullptr) {
        const uint32_t catalog_size = appending ? catalog.size + 4u : catalog.size;
        made->catalog = new_handle_with(zoneB, state, catalog_size, old_catalog, catalog.size);
    }
    if (made->catalog == 0) return 2;
    if (!allocation_made(classic_new_ptr(zoneB, state, total * 2u, 1), *zoneB, *state)) return 2;
    made->played = state->r[3];
    return 0;
}

// The new catalog's total, file count and file slot.
int fill_new_catalog(Exploration* session, GuestState* state, const NewBlocks& made, uint32_t index,
                     uint32_t total, uint32_t count) {
    uint32_t block = 0;
    uint32_t size = 0;
    if (classic_heap_resolve(&session->zoneB, state, made.catalog, &block, &size) != 0) return 2;
    if (ppc_store16(state, block + level_catalog::kTotalLevelsOffset, total) != 0 ||
        ppc_store16(state, block + level_catalog::kFileCountOffset, count) != 0 ||
        ppc_store32(state, block + level_catalog::handle_offset(index), made.file) != 0) {
        return 2;
    }
    return 0;
}

void name_menu_item(MenuModel* menu, uint32_t index, const uint8_t* name, uint32_t count) {
    MenuItem& item = menu->items[index];
    std::memset(&item, 0, sizeof item);
    std::memcpy(item.text, name, 1u + name[0]);
    menu->itemCount = count;
}

void release_old_blocks(Exploration* session, GuestState* state, uint32_t old_catalog,
                        const OldFile& old_file, uint32_t old_played) {
    uint32_t block = 0;
    uint32_t size = 0;
    if (ClassicHeap* zone = session_handle_owner(session, state, old_catalog, &block, &size)) {
        classic_dispose_handle(zone, state, old_catalog);
    }
    // The replaced file goes back to the zone that holds it.
    if (old_file.zone != nullptr) classic_dispose_handle(old_file.zone, state, old_file.handle);
    if (ClassicHeap* zone = session_pointer_owner(session, old_played)) {
        classic_dispose_ptr(zone, state, old_played);
    }
}

}  // namespace

int session_publish(Exploration* session, GuestState* state, const uint8_t* name, const uint8_t* data,
                    uint64_t length, uint32_t* index) {
    if (session == nullptr || state == nullptr || name == nullptr || data == nullptr || index == nullptr) {
        return 2;
    }
    const uint32_t levels = level_count_of(data, length);
    if (levels == 0 || !name_acceptable(name)) return 2;

    LevelCatalogView catalog{};
    if (session_catalog(session, state, &catalog) != 0) return 2;
    MenuModel* menu = session_level_menu(session);
    if (menu == nullptr || menu->itemCount != catalog.count) return 2;

    // Recorded before any later check: the first publish of the session marks
    // where the user's files begin, whether or not it succeeds.
    if (session->userLevelsRecorded == 0) {
        session->firstUserLevel = catalog.count;
        session->userLevelsRecorded = 1;
    }

    const uint32_t slot = item_named(*menu, catalog.count, name);
    const bool appending = slot == catalog.count;
    if (slot < session->firstUserLevel) return 2;
    if (appending && catalog.count >= kLevelCatalogFileLimit) return 3;
    if (slot >= kMenuMaxItems) return 2;

    uint32_t total_word = 0;
    uint32_t old_played = 0;
    if (ppc_load16_signed(state, catalog.block + level_catalog::kTotalLevelsOffset, &total_word) != 0 ||
        game_read(state, game_globals::levelPlayed, &old_played) != 0) {
        return 2;
    }
    OldFile old_file;
    if (!appending && read_old_file(session, state, catalog, slot, &old_file) != 0) return 2;

    const uint32_t total = total_word & 0xFFFFu;
    if (total < old_file.levels) return 2;
    const uint32_t new_total = total - old_file.levels + levels;
    if (new_total >= kTotalLevelsLimit) return 2;
    const uint32_t new_count = appending ? catalog.count + 1 : catalog.count;
    // Both globals are checked before either is written, so a failure can
    // never leave levelCatalog naming a block that is about to be released.
    if (guest_range(state, game_globals::levelCatalog.address, 4) == nullptr ||
        guest_range(state, game_globals::levelPlayed.address, 4) == nullptr) {
        return 2;
    }

    NewBlocks made;
    if (make_new_blocks(&session->zoneB, state, data, static_cast<uint32_t>(length), catalog, appending,
                        new_total, &made) != 0 ||
        fill_new_catalog(session, state, made, slot, new_total, new_count) != 0 ||
        game_write(state, game_globals::levelCatalog, made.catalog) != 0 ||
        game_write(state, game_globals::levelPlayed, made.played) != 0) {
        release_new_blocks(&session->zoneB, state, made);
        return 2;
    }

    name_menu_item(menu, slot, name, new_count);
    release_old_blocks(session, state, catalog.handle, old_file, old_played);
    *index = slot;
    return 0;
}

int exploration_session_publish_level(Exploration* session, GuestState* state, const uint8_t* name,
                                      const uint8_t* data, uint64_t length, uint32_t* index) {
    if (session == nullptr || state == nullptr) return 2;
    // The Memory Manager calls leave their results in r3; the game's registers
    // are put back whatever happens.
    const GuestState saved = *state;
    const int status = session_publish(session, state, name, data, length, index);
    *state = saved;
    return status;
}
