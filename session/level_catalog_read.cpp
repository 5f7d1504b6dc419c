// Reading the game's level catalog: the catalog block, its file handles, the
// level menu that names the files, and the host-facing readers.
#include <array>
#include <cstring>

#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "session/level_catalog.h"
#include "session/level_catalog_internal.h"

namespace {

// Zones in the order a catalog handle is looked up: the session's own zone
// B first (published files and catalogs live there), then C, then A.
template <typename Session>
auto zones_in_lookup_order(Session* session) {
    // Order matters when a handle resolves in more than one zone: the first zone that resolves it
    // wins, so zone B's answer shadows C's and A's.
    return std::array{&session->zoneB, &session->zoneC, &session->zoneA};
}

// A slot qualifies only when inserted, tagged menu 3 and carrying its own model; an inserted menu
// 3 without a model is skipped, so the lookup falls through to the current bar.
bool is_level_menu_slot(const MenuHandleSlot& slot) {
    return slot.handle != 0 && slot.menuID == level_catalog::kLevelMenuID && slot.inserted != 0 &&
           slot.ownModel != nullptr;
}

}  // namespace

const ClassicHeap* session_handle_owner(const Exploration* session, const GuestState* state, uint32_t handle,
                                        uint32_t* block, uint32_t* size) {
    if (session == nullptr || state == nullptr || block == nullptr || size == nullptr) return nullptr;
    // The first zone whose resolve succeeds is returned, and its block address and logical size
    // are what callers read from *block and *size.
    for (const ClassicHeap* zone : zones_in_lookup_order(session)) {
        if (classic_heap_resolve(zone, state, handle, block, size) == 0) return zone;
    }
    return nullptr;
}

const ClassicHeap* session_pointer_owner(const Exploration* session, uint32_t address) {
    if (session == nullptr) return nullptr;
    for (const ClassicHeap* zone : zones_in_lookup_order(session)) {
        // Only a live nonrelocatable block starting exactly at `address` counts; an address inside
        // a block matches nothing.
        if (classic_heap_live_pointer(*zone, address) != nullptr) return zone;
    }
    return nullptr;
}

ClassicHeap* session_handle_owner(Exploration* session, const GuestState* state, uint32_t handle,
                                  uint32_t* block, uint32_t* size) {
    // Both overloads share the const lookup; casting const away is sound because the caller's
    // session is itself non-const.
    const Exploration* reader = session;
    return const_cast<ClassicHeap*>(session_handle_owner(reader, state, handle, block, size));
}

ClassicHeap* session_pointer_owner(Exploration* session, uint32_t address) {
    const Exploration* reader = session;
    return const_cast<ClassicHeap*>(session_pointer_owner(reader, address));
}

const MenuModel* session_level_menu(const Exploration* session) {
    if (session == nullptr) return nullptr;
    for (const MenuHandleSlot& slot : session->menus.handles) {
        if (is_level_menu_slot(slot)) return slot.ownModel;
    }
    const MenuBarModel& bar = session->menus.currentBar;
    // The loop is bounded by both menuCount and the array capacity, so a menuCount larger than
    // kMenuBarMaxMenus cannot index past the bar's arrays.
    for (uint32_t i = 0; i < bar.menuCount && i < kMenuBarMaxMenus; ++i) {
        // The bar's model for menu 3 may be null, and that null is returned as is.
        if (bar.menuIDs[i] == level_catalog::kLevelMenuID) return bar.menuModels[i];
    }
    return nullptr;
}

MenuModel* session_level_menu(Exploration* session) {
    return const_cast<MenuModel*>(session_level_menu(static_cast<const Exploration*>(session)));
}

int session_catalog(const Exploration* session, const GuestState* state, LevelCatalogView* out) {
    if (session == nullptr || state == nullptr || out == nullptr) return 2;
    uint32_t handle = 0;
    if (game_read(state, game_globals::levelCatalog, &handle) != 0) return 2;
    uint32_t block = 0;
    uint32_t size = 0;
    if (session_handle_owner(session, state, handle, &block, &size) == nullptr) return 2;
    if (size < level_catalog::kHeaderLength) return 2;
    uint32_t count_word = 0;
    // The count is loaded sign-extended, so a stored word with its top bit set, such as 0xFFFF,
    // becomes -1 after the cast and is refused below.
    if (ppc_load16_signed(state, block + level_catalog::kFileCountOffset, &count_word) != 0) return 2;
    const int32_t count = static_cast<int32_t>(count_word);
    if (count < 0 || count > level_catalog::kMaxFiles) return 2;
    // The block must hold every handle slot: for 3 files it needs at least 16 + 3 * 4 = 28 bytes.
    if (size < level_catalog::handle_offset(static_cast<uint32_t>(count))) return 2;
    *out = LevelCatalogView{handle, block, size, static_cast<uint32_t>(count)};
    return 0;
}

uint32_t exploration_session_level_count(const Exploration* session, const GuestState* state) {
    LevelCatalogView catalog{};
    return session_catalog(session, state, &catalog) == 0 ? catalog.count : 0;
}

uint32_t exploration_session_level_is_user(const Exploration* session, uint32_t index) {
    // Until the first publish records firstUserLevel, every file counts as one of the game's own.
    if (session == nullptr || session->userLevelsRecorded == 0) return 0;
    return index >= session->firstUserLevel ? 1 : 0;
}

int exploration_session_level_name(const Exploration* session, const GuestState* state, uint32_t index,
                                   uint8_t* output) {
    if (session == nullptr || output == nullptr) return 2;
    // The index must lie within the catalog's file count and also within the menu's items, so a
    // catalog and menu that disagree refuse the extra entries.
    if (index >= exploration_session_level_count(session, state)) return 2;
    const MenuModel* menu = session_level_menu(session);
    if (menu == nullptr || index >= menu->itemCount || index >= kMenuMaxItems) return 2;
    const uint8_t* text = menu->items[index].text;
    // Capping the length byte at 31 keeps the copy within the 32-byte output: one length byte plus
    // at most 31 characters.
    if (text[0] > kLevelNameMaxLength) return 2;
    std::memcpy(output, text, 1u + text[0]);
    return 0;
}

int exploration_session_level_data(const Exploration* session, const GuestState* state, uint32_t index,
                                   const uint8_t** bytes, uint32_t* length) {
    if (bytes == nullptr || length == nullptr) return 2;
    LevelCatalogView catalog{};
    if (session_catalog(session, state, &catalog) != 0 || index >= catalog.count) return 2;
    uint32_t file = 0;
    // The slot read stays inside the catalog block because session_catalog checked the block's
    // size against the file count and index is below that count.
    if (ppc_load32(state, catalog.block + level_catalog::handle_offset(index), &file) != 0) return 2;
    uint32_t block = 0;
    uint32_t size = 0;
    if (session_handle_owner(session, state, file, &block, &size) == nullptr) return 2;
    *bytes = state->bytes + (block - state->base);
    *length = size;
    return 0;
}
