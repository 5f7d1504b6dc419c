// Read accessors of the session for the host, its verification harness and
// the native panels. Each answers 0, or null, for a null session.
#include <cstring>

#include "session/exploration.h"

namespace {

// Reads one member of a session that may be null.
template <typename Read>
auto read_or_zero(const Exploration* session, Read read) -> decltype(read(*session)) {
    // A null session gives the value-initialized result of the reader's return type, which is 0
    // for the integer members read here.
    if (session == nullptr) return {};
    return read(*session);
}

constexpr int16_t kLevelMenuID = 3;

// Item text is a Pascal string: byte 0 holds the length and the characters follow. For the text
// "Easy" (length 4) an item matches only when its byte 0 is 4 and the next four bytes are equal. A
// longer item that starts with the same bytes fails on the length byte.
bool item_text_is(const MenuItem& item, const char* text, size_t length) {
    return item.text[0] == length && std::memcmp(item.text + 1, text, length) == 0;
}

// The level menu is a GetMenu menu of its own, inserted as a submenu.
bool is_level_menu(const MenuHandleSlot& slot) {
    // A slot counts only when it holds a handle, is inserted, has ID 3 and has a model of its own.
    // A non-null ownModel is what makes the dereference in exploration_level_menu_has safe to
    // reach.
    return slot.handle != 0 && slot.inserted != 0 && slot.menuID == kLevelMenuID && slot.ownModel != nullptr;
}

}  // namespace

uint32_t exploration_gworld_port(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.gworld.port; });
}

uint32_t exploration_directory_id(const Exploration* session) {
    return read_or_zero(
        session, [](const Exploration& s) { return static_cast<uint32_t>(s.currentDirectory.currentDirID); });
}

uint32_t exploration_catalog_count(const Exploration* session) {
    return read_or_zero(
        session, [](const Exploration& s) { return static_cast<uint32_t>(s.levelsCatalog.entryCount); });
}

MenuRuntime* exploration_menu_runtime(Exploration* session) {
    // Answers the address of the record's embedded menu runtime, so the caller works on the live
    // menus and not on a copy.
    return session != nullptr ? &session->menus : nullptr;
}

uint32_t exploration_menu_count(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.menus.currentBar.menuCount; });
}

uint32_t exploration_submenu_count(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) {
        uint32_t count = 0;
        // The bool sum adds 1 for each slot that has a non-zero handle and is inserted, whatever
        // menu the slot holds.
        for (const MenuHandleSlot& slot : s.menus.handles) count += slot.handle != 0 && slot.inserted != 0;
        return count;
    });
}

uint32_t exploration_level_menu_has(const Exploration* session, const char* text) {
    if (session == nullptr || text == nullptr) return 0;
    const size_t length = std::strlen(text);
    // A length byte can hold at most 255, so a longer text can match no item and is refused before
    // the search.
    if (length > 255) return 0;
    for (const MenuHandleSlot& slot : session->menus.handles) {
        if (!is_level_menu(slot)) continue;
        const MenuModel& menu = *slot.ownModel;
        // Both bounds are tested, so an itemCount larger than the item array never reads past
        // kMenuMaxItems.
        for (uint32_t i = 0; i < menu.itemCount && i < kMenuMaxItems; ++i) {
            // The first match in any level menu answers 1, and the slots after it are not looked
            // at.
            if (item_text_is(menu.items[i], text, length)) return 1;
        }
    }
    return 0;
}

uint32_t exploration_event_count(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.appleEvents.handlerCount; });
}

uint32_t exploration_event_field(const Exploration* session, uint32_t index, uint32_t which) {
    if (session == nullptr) return 0;
    const AppleEventTable& table = session->appleEvents;
    // The index must be below both the recorded count and the slot array's size. An index outside
    // either range, or a which outside 0..2, answers 0. That 0 is indistinguishable from a stored
    // zero.
    if (index >= table.handlerCount || index >= kAppleEventHandlerSlots) return 0;
    switch (which) {
        case 0:
            return table.eventClass[index];
        case 1:
            return table.eventID[index];
        case 2:
            return table.handlers[index];
        default:
            return 0;
    }
}

uint32_t exploration_resource_matches(const Exploration* session, int16_t ref_num, const uint8_t* bytes,
                                      uint64_t length) {
    if (session == nullptr || bytes == nullptr) return 0;
    const ClassicResources& chain = session->resources;
    // Only the first entry with a matching refNum is compared. The loop returns on it whatever the
    // outcome, so a later entry with the same refNum is never examined.
    for (uint32_t i = 0; i < chain.fileCount && i < kResourceMaxFiles; ++i) {
        const ResourceFileEntry& file = chain.files[i];
        if (file.refNum != ref_num) continue;
        // The lengths must agree and the image must exist. A zero length skips memcmp, so an entry
        // with forkLength 0 and a non-null image matches without any byte comparison.
        return file.forkLength == length && file.forkBytes != nullptr &&
               (length == 0 || std::memcmp(file.forkBytes, bytes, length) == 0);
    }
    return 0;
}

uint8_t exploration_display_palette_byte(const Exploration* session, uint32_t index) {
    // The palette is read as flat bytes: index / 4 picks the entry and index % 4 the component, so
    // index 9 gives entry 2, component 1. The bound is the array's total size in bytes.
    if (session == nullptr || index >= sizeof session->displayPalette.rgba) return 0;
    return session->displayPalette.rgba[index / 4][index % 4];
}

uint32_t exploration_window_port(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.windowState.windowPort; });
}

uint32_t exploration_window_pixels(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.windowState.windowPixels.address; });
}

uint32_t exploration_window_pictures(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.windowState.pictureCount; });
}

uint32_t exploration_window_painted(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.windowState.paintedCount; });
}

uint32_t exploration_loading_updates(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.windowState.loadingUpdates; });
}

uint32_t exploration_completed_updates(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.windowState.completedUpdates; });
}

uint32_t exploration_mod_calls(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.pluginCalls; });
}

uint32_t exploration_mod_imports(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.pluginImports; });
}

uint32_t exploration_mod_output_slot(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.pluginOutputSlot; });
}

uint32_t exploration_audio_launches(const Exploration* session) {
    return read_or_zero(session, [](const Exploration& s) { return s.audioLaunches; });
}

uint32_t exploration_effect_requests(const Exploration* session, uint32_t index) {
    if (session == nullptr || index >= kEffectRequestSlots) return 0;
    return session->effectRequests[index];
}

DoubleBufferStream* exploration_current_audio_stream(Exploration* session) {
    // The embedded stream's address is non-null for every non-null session, whether or not a
    // stream is bound or active.
    return session != nullptr ? &session->stream : nullptr;
}

uint32_t exploration_audio_format(const Exploration* session, uint32_t which) {
    if (session == nullptr) return 0;
    switch (which) {
        case 0:
            return session->stream.sampleRate;
        case 1:
            return session->stream.channels;
        // Every which other than 0 and 1 reads the sample size, so 2 and 7 give the same answer.
        default:
            return session->stream.sampleSize;
    }
}
