// Parsing 'MBAR' and 'MENU' resources and building the host-side menu models.
#include <cstring>
#include <new>

#include "guest/core/big_endian.h"
#include "toolbox/menus/menus.h"

namespace {

constexpr uint32_t kMbarType = resource_type("MBAR");
constexpr uint32_t kMenuType = resource_type("MENU");
// Header bytes 0..1 hold the ID and 10..13 the enable flags read below; the title's length byte
// follows at offset 14.
constexpr uint32_t kMenuHeaderBytes = 14;    // ID, width, height, procedure, filler, enable flags
constexpr uint32_t kItemAttributeBytes = 4;  // icon, key equivalent, mark, style

// The bytes of the first copy of (type, id) along the chain, from the current
// file down. Gives up, as not found, at the first malformed fork.
bool lookup(const ClassicResources* resources, uint32_t type, int16_t id, const uint8_t** bytes,
            uint32_t* length) {
    // A table with no files, too many files, or a current index past the end finds nothing.
    if (resources == nullptr || resources->fileCount == 0 || resources->fileCount > kResourceMaxFiles ||
        resources->currentFile >= resources->fileCount) {
        return false;
    }
    // Counts down from currentFile to 0 inclusive: with currentFile 2 it visits files 2, 1, 0, so
    // a copy in a higher file shadows lower ones.
    for (uint32_t k = resources->currentFile + 1; k-- > 0;) {
        const ResourceFileEntry& file = resources->files[k];
        uint32_t offset = 0;
        const int found = classic_resource_find(file.forkBytes, file.forkLength, type, id, &offset, length);
        // Result 1 moves on to the next lower file; any other nonzero result ends the search as
        // not found.
        if (found == 1) continue;
        if (found != 0) return false;
        *bytes = file.forkBytes + offset;
        return true;
    }
    return false;
}

void free_menus(MenuModel** models, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        delete models[i];
        models[i] = nullptr;
    }
}

}  // namespace

int classic_mbar_parse(const uint8_t* bytes, uint32_t length, uint32_t* count, int16_t* ids) {
    if (bytes == nullptr || count == nullptr || ids == nullptr || length < 2) return 1;
    const uint32_t c = read_be16(bytes);
    // The length must match the count exactly: 3 menus need 2 + 2 * 3 = 8 bytes, and any extra
    // trailing byte is refused.
    if (c > kMenuBarMaxMenus || length != 2 + 2 * c) return 1;
    for (uint32_t k = 0; k < c; ++k) ids[k] = static_cast<int16_t>(read_be16(bytes + 2 + 2 * k));
    *count = c;
    return 0;
}

int classic_menu_parse(const uint8_t* bytes, uint32_t length, MenuModel* out) {
    if (bytes == nullptr || out == nullptr || length < kMenuHeaderBytes + 2) return 1;
    std::memset(out, 0, sizeof *out);
    const uint32_t title_length = bytes[kMenuHeaderBytes];
    // The title and its length byte must fit after the header; a failure here leaves *out zeroed.
    if (title_length > length - (kMenuHeaderBytes + 1)) return 1;
    out->menuID = static_cast<int16_t>(read_be16(bytes));
    out->enableFlags = read_be32(bytes + 10);
    std::memcpy(out->title, bytes + kMenuHeaderBytes, title_length + 1);
    uint32_t position = kMenuHeaderBytes + 1 + title_length;
    // Example: title "Edit" and one item "Cut" take 14 + 5 + 8 + 1 = 28 bytes, with the item's
    // length byte at 19, its attributes at 23..26 and the terminating 0 at 27.
    for (;;) {
        if (position >= length) return 1;
        const uint32_t n = bytes[position++];
        // The terminating 0 must be the resource's last byte.
        if (n == 0) return position == length ? 0 : 1;
        // Both the n text bytes and the four attribute bytes must lie before the end; a 65th item
        // is refused.
        if (out->itemCount >= kMenuMaxItems || n > length - position ||
            length - position - n < kItemAttributeBytes) {
            return 1;
        }
        MenuItem& item = out->items[out->itemCount++];
        item.text[0] = static_cast<uint8_t>(n);
        std::memcpy(item.text + 1, bytes + position, n);
        position += n;
        item.icon = bytes[position];
        item.keyEquivalent = bytes[position + 1];
        item.mark = bytes[position + 2];
        item.style = bytes[position + 3];
        position += kItemAttributeBytes;
    }
}

int classic_menu_model_load(const ClassicResources* resources, int16_t menu_id, MenuModel* out) {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (out == nullptr || !lookup(resources, kMenuType, menu_id, &bytes, &length)) return 1;
    return classic_menu_parse(bytes, length, out);
}

int classic_menu_model_build(const ClassicResources* resources, int16_t mbar_id, MenuBarModel* out) {
    // The target must be empty and hold no model pointers, so a build never replaces models the
    // caller still owns.
    if (out == nullptr || out->menuCount != 0) return 1;
    for (MenuModel* model : out->menuModels) {
        if (model != nullptr) return 1;
    }
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    // Menus are collected in a local model and copied out only on success, so *out stays empty on
    // any failure.
    MenuBarModel built{};
    if (!lookup(resources, kMbarType, mbar_id, &bytes, &length)) return 1;
    if (classic_mbar_parse(bytes, length, &built.menuCount, built.menuIDs) != 0) return 1;
    for (uint32_t k = 0; k < built.menuCount; ++k) {
        MenuModel* model = new (std::nothrow) MenuModel{};
        if (model == nullptr || classic_menu_model_load(resources, built.menuIDs[k], model) != 0 ||
            model->menuID != built.menuIDs[k]) {
            delete model;
            free_menus(built.menuModels, k);
            return 1;
        }
        built.menuModels[k] = model;
    }
    *out = built;
    return 0;
}

void classic_menu_model_free(MenuBarModel* model) {
    if (model == nullptr) return;
    // All 64 slots are passed, and slots past menuCount are null in a built model, so deleting
    // them does nothing.
    free_menus(model->menuModels, kMenuBarMaxMenus);
    std::memset(model, 0, sizeof *model);
}
