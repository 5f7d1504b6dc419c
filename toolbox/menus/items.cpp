// Menu items: AppendMenu, EnableItem/DisableItem, CheckItem, GetMenuItemText,
// SetMenuItemText and CountMItems. Every call finds its menu through
// menu_for_handle, so a handle of a bar menu follows the current bar.
#include <cstring>

#include "guest/core/guest_memory.h"
#include "toolbox/menus/menus.h"

namespace {

// Characters AppendMenu would read as item properties rather than text.
constexpr uint8_t kMetacharacters[] = {';', '^', '!', '<', '/', '(', 0x0D};
// An item text that starts with this character would be a separator line, which the plain append
// refuses.
constexpr uint8_t kSeparatorLead = '-';

// Scans `length` bytes from `text`; callers pass the characters after the Str255 length byte.
bool has_metacharacter(const uint8_t* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        for (uint8_t meta : kMetacharacters) {
            if (text[i] == meta) return true;
        }
    }
    return false;
}

// Toolbox item numbers start at 1, so 0 and anything past itemCount are rejected; the array index
// is item - 1.
bool item_in_menu(const MenuModel* menu, uint16_t item) {
    return item >= 1 && item <= menu->itemCount;
}

bool memory_usable(const GuestState* state) {
    return state != nullptr && state->bytes != nullptr;
}

}  // namespace

int classic_menu_append_plain(MenuRuntime* runtime, GuestState* state, uint32_t handle,
                              uint32_t text_address) {
    if (runtime == nullptr || !memory_usable(state) || handle == 0) return 2;
    uint32_t length = 0;
    // The first byte is the Str255 length; an empty string is refused before the range check
    // covers length + 1 bytes.
    if (ppc_load8(state, text_address, &length) != 0 || length == 0) return 2;
    const uint8_t* text = guest_range(state, text_address, length + 1);
    if (text == nullptr) return 2;
    // Only plain items: no separator line, no metacharacters.
    if (text[1] == kSeparatorLead || has_metacharacter(text + 1, length)) return 2;
    MenuModel* menu = menu_for_handle(runtime, handle);
    // The cap is 31 rather than kMenuMaxItems because bit n of enableFlags enables item n, and bit
    // 0 is the whole menu.
    if (menu == nullptr || menu->itemCount >= kMenuMaxAppendedItems) return 2;
    MenuItem& item = menu->items[menu->itemCount];
    item = MenuItem{};
    std::memcpy(item.text, text, length + 1);
    menu->itemCount += 1;
    // The count is raised first so that the new item's number picks its bit: a menu with 2 items
    // gets item 3 and sets bit 3.
    menu->enableFlags |= 1u << menu->itemCount;
    return 0;
}

int classic_menu_set_item_enabled(MenuRuntime* runtime, uint32_t handle, uint16_t item, int enable) {
    MenuModel* menu = menu_for_handle(runtime, handle);
    // Item 0 is accepted here and toggles bit 0, the whole menu; items above 31 have no bit.
    if (menu == nullptr || item > 31 || item > menu->itemCount || (enable != 0 && enable != 1)) return 2;
    if (enable) {
        menu->enableFlags |= 1u << item;
    } else {
        menu->enableFlags &= ~(1u << item);
    }
    return 0;
}

int classic_menu_check_item(MenuRuntime* runtime, uint32_t handle, uint16_t item, int checked) {
    MenuModel* menu = menu_for_handle(runtime, handle);
    if (menu == nullptr || !item_in_menu(menu, item) || (checked != 0 && checked != 1)) return 2;
    menu->items[item - 1].mark = checked ? kMenuCheckMark : 0;
    return 0;
}

int classic_menu_get_item_text(MenuRuntime* runtime, GuestState* state, uint32_t handle, uint16_t item,
                               uint32_t destination) {
    if (!memory_usable(state)) return 2;
    const MenuModel* menu = menu_for_handle(runtime, handle);
    if (menu == nullptr || !item_in_menu(menu, item)) return 2;
    const uint8_t* text = menu->items[item - 1].text;
    // The size comes from the stored length byte, so the guest buffer needs only text[0] + 1
    // bytes; with status 1, nothing is written.
    uint8_t* target = guest_range(state, destination, uint32_t{text[0]} + 1);
    if (target == nullptr) return 1;
    std::memcpy(target, text, size_t{text[0]} + 1);
    return 0;
}

int classic_menu_set_item_text(MenuRuntime* runtime, GuestState* state, uint32_t handle, uint16_t item,
                               uint32_t source) {
    if (!memory_usable(state)) return 2;
    MenuModel* menu = menu_for_handle(runtime, handle);
    if (menu == nullptr || !item_in_menu(menu, item)) return 2;
    uint32_t length = 0;
    if (ppc_load8(state, source, &length) != 0) return 2;
    const uint8_t* text = guest_range(state, source, length + 1);
    // An unreadable length byte gives 2, but text that runs past guest memory gives 1, the fault
    // status.
    if (text == nullptr) return 1;
    uint8_t* target = menu->items[item - 1].text;
    std::memcpy(target + 1, text + 1, length);
    // Item text holds 256 bytes, so any 8-bit length fits.
    target[0] = static_cast<uint8_t>(length);
    return 0;
}

int classic_menu_count_items(MenuRuntime* runtime, uint32_t handle, uint32_t* out) {
    const MenuModel* menu = menu_for_handle(runtime, handle);
    if (menu == nullptr || out == nullptr) return 2;
    *out = menu->itemCount;
    return 0;
}
