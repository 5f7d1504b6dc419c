// Menu bars and menu handles: GetNewMBar, SetMenuBar, GetMenuHandle, GetMenu,
// InsertMenu, AppendResMenu, the release of a bar handle, DrawMenuBar and the
// runtime's disposal.
#include <cstring>
#include <new>

#include "toolbox/menus/menus.h"

namespace {

// -1 is the only InsertMenu position accepted: the hierarchical-menu form.
constexpr int16_t kHierarchicalMenu = -1;
// The only menu AppendResMenu accepts.
constexpr int16_t kAppleMenuID = 128;
// The only resource type AppendResMenu accepts.
constexpr uint32_t kDeskAccessoryType = resource_type("DRVR");

// The guest's view of a bar or menu: an opaque 4-byte cleared handle. 0 when
// the zone reports a status, an error or no handle.
uint32_t new_opaque_handle(ClassicHeap* zone, GuestState* state) {
    // Both the service status and memError are checked, so a full zone gives 0 rather than a NIL
    // handle; on success r3 already holds the handle, which callers leave there as the guest's
    // result.
    if (classic_new_handle(zone, state, 4, 1) != 0 || zone->memError != 0) return 0;
    return state->r[3];
}

MenuHandleSlot* free_handle_slot(MenuRuntime* runtime) {
    for (MenuHandleSlot& slot : runtime->handles) {
        if (slot.handle == 0) return &slot;
    }
    return nullptr;
}

// Any live menu handle makes SetMenuBar refuse.
bool any_handle_in_use(const MenuRuntime* runtime) {
    for (const MenuHandleSlot& slot : runtime->handles) {
        if (slot.handle != 0) return true;
    }
    return false;
}

MenuBarSlot* bar_slot_of(MenuRuntime* runtime, uint32_t handle) {
    for (MenuBarSlot& slot : runtime->bars) {
        // The nonzero test keeps free slots from matching a handle of 0.
        if (slot.handle != 0 && slot.handle == handle) return &slot;
    }
    return nullptr;
}

bool bar_has_menu(const MenuBarModel& bar, int16_t menu_id) {
    // The second bound keeps a menuCount above the table size from reading past menuIDs.
    for (uint32_t k = 0; k < bar.menuCount && k < kMenuBarMaxMenus; ++k) {
        if (bar.menuIDs[k] == menu_id) return true;
    }
    return false;
}

// A deep copy of a bar model: 0, or 1 with nothing allocated.
int copy_bar(const MenuBarModel& source, MenuBarModel* copy) {
    *copy = MenuBarModel{};
    // All ID entries are copied, but only models below menuCount are cloned; the rest of the copy
    // stays null from the reset above.
    copy->menuCount = source.menuCount;
    std::memcpy(copy->menuIDs, source.menuIDs, sizeof copy->menuIDs);
    for (uint32_t k = 0; k < source.menuCount && k < kMenuBarMaxMenus; ++k) {
        if (source.menuModels[k] == nullptr) continue;
        // Each menu is cloned through MenuModel's copy constructor, so source and copy own
        // separate models.
        copy->menuModels[k] = new (std::nothrow) MenuModel(*source.menuModels[k]);
        if (copy->menuModels[k] == nullptr) {
            // The partial copy is freed here; entries not yet reached are still null from the
            // reset.
            classic_menu_model_free(copy);
            return 1;
        }
    }
    return 0;
}

}  // namespace

void classic_menu_runtime_init(MenuRuntime* runtime) {
    if (runtime == nullptr) return;
    // Zeroing leaves every handle and bar slot free and no draw hook installed.
    std::memset(runtime, 0, sizeof *runtime);
    // Nothing in these functions clears this flag again.
    runtime->appendResAllowed = 1;
}

MenuModel* menu_for_handle(MenuRuntime* runtime, uint32_t handle) {
    if (runtime == nullptr || handle == 0) return nullptr;
    for (const MenuHandleSlot& slot : runtime->handles) {
        // A handle without its own model is resolved by ID through the current bar, so it follows
        // a later SetMenuBar; null when that bar lacks the ID.
        if (slot.handle != handle) continue;
        // The first slot with the handle decides: its own menu, else the
        // current bar's menu of that ID, whichever bar is current.
        if (slot.ownModel != nullptr) return slot.ownModel;
        const MenuBarModel& bar = runtime->currentBar;
        for (uint32_t k = 0; k < bar.menuCount && k < kMenuBarMaxMenus; ++k) {
            if (bar.menuIDs[k] == slot.menuID) return bar.menuModels[k];
        }
        return nullptr;
    }
    return nullptr;
}

int classic_menu_new_bar(MenuRuntime* runtime, const ClassicResources* resources, ClassicHeap* zone,
                         GuestState* state, int16_t mbar_id) {
    if (runtime == nullptr || resources == nullptr || zone == nullptr || state == nullptr) return 2;
    MenuBarSlot* slot = nullptr;
    for (MenuBarSlot& candidate : runtime->bars) {
        if (candidate.handle == 0) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) return 2;
    MenuBarModel model{};
    // The model is built before the guest handle is allocated, so a missing or bad resource
    // allocates nothing.
    if (classic_menu_model_build(resources, mbar_id, &model) != 0) return 2;
    const uint32_t handle = new_opaque_handle(zone, state);
    if (handle == 0) {
        classic_menu_model_free(&model);
        return 2;
    }
    // Whatever model the free slot still holds is freed before the new one takes its place.
    classic_menu_model_free(&slot->model);
    slot->handle = handle;
    // The slot now owns the built menus, which is why the local model is not freed.
    slot->model = model;
    return 0;
}

int classic_menu_set_bar(MenuRuntime* runtime, uint32_t bar_handle) {
    // Refused while any menu handle is live, because handles without their own model resolve by ID
    // through the current bar, which this call replaces.
    if (runtime == nullptr || bar_handle == 0 || any_handle_in_use(runtime)) return 2;
    const MenuBarSlot* slot = bar_slot_of(runtime, bar_handle);
    if (slot == nullptr) return 2;
    MenuBarModel copy{};
    // A deep copy lets release_bar free the slot's model without touching the installed bar.
    if (copy_bar(slot->model, &copy) != 0) return 2;
    // The old current bar is freed only after the copy succeeds, so a failed copy leaves it
    // installed.
    classic_menu_model_free(&runtime->currentBar);
    runtime->currentBar = copy;
    return 0;
}

int classic_menu_get_handle(MenuRuntime* runtime, ClassicHeap* zone, GuestState* state, int16_t menu_id) {
    if (runtime == nullptr || zone == nullptr || state == nullptr) return 2;
    // A menu loaded by GetMenu is found by its ID only once it is inserted.
    for (const MenuHandleSlot& slot : runtime->handles) {
        // Handles made by GetMenuHandle have no own model and match by ID at once; GetMenu handles
        // match only after InsertMenu.
        if (slot.handle != 0 && slot.menuID == menu_id && (slot.inserted || slot.ownModel == nullptr)) {
            state->r[3] = slot.handle;
            return 0;
        }
    }
    // An ID not in the current bar is a NIL answer with status 0.
    if (!bar_has_menu(runtime->currentBar, menu_id)) {
        state->r[3] = 0;
        return 0;
    }
    MenuHandleSlot* slot = free_handle_slot(runtime);
    if (slot == nullptr) return 2;
    const uint32_t handle = new_opaque_handle(zone, state);
    // The slot is written only after the handle exists, so a failed allocation leaves it free.
    if (handle == 0) return 2;
    *slot = MenuHandleSlot{handle, menu_id, 0, nullptr};
    return 0;
}

int classic_menu_load_handle(MenuRuntime* runtime, const ClassicResources* resources, ClassicHeap* zone,
                             GuestState* state, int16_t menu_id) {
    if (runtime == nullptr || resources == nullptr || zone == nullptr || state == nullptr) return 2;
    MenuHandleSlot* slot = free_handle_slot(runtime);
    if (slot == nullptr) return 2;
    MenuModel* model = new (std::nothrow) MenuModel{};
    if (model == nullptr) return 2;
    // A loaded menu whose ID differs from the one asked for is treated as missing.
    if (classic_menu_model_load(resources, menu_id, model) != 0 || model->menuID != menu_id) {
        // A missing or unreadable menu is a NIL answer, not an error.
        delete model;
        state->r[3] = 0;
        return 0;
    }
    const uint32_t handle = new_opaque_handle(zone, state);
    if (handle == 0) {
        delete model;
        return 2;
    }
    *slot = MenuHandleSlot{handle, menu_id, 0, model};
    return 0;
}

int classic_menu_insert_submenu(MenuRuntime* runtime, uint32_t handle, int16_t before_id) {
    if (runtime == nullptr || handle == 0 || before_id != kHierarchicalMenu) return 2;
    MenuHandleSlot* target = nullptr;
    for (MenuHandleSlot& slot : runtime->handles) {
        // Only handles from GetMenu, which own a model, can be inserted.
        if (slot.handle == handle && slot.ownModel != nullptr) {
            target = &slot;
            break;
        }
    }
    if (target == nullptr) return 2;
    for (const MenuHandleSlot& slot : runtime->handles) {
        // The target itself is skipped, so inserting the same handle twice succeeds, but another
        // inserted menu with the same ID refuses.
        if (&slot != target && slot.handle != 0 && slot.inserted && slot.menuID == target->menuID) return 2;
    }
    target->inserted = 1;
    return 0;
}

int classic_menu_append_resources(MenuRuntime* runtime, uint32_t handle, uint32_t type) {
    if (runtime == nullptr || !runtime->appendResAllowed || type != kDeskAccessoryType || handle == 0)
        return 2;
    for (const MenuHandleSlot& slot : runtime->handles) {
        if (slot.handle != handle) continue;
        // Only the bar's menu 128 may take desk accessories, and none are added.
        return slot.menuID == kAppleMenuID && slot.ownModel == nullptr ? 0 : 2;
    }
    return 2;
}

int classic_menu_release_bar(MenuRuntime* runtime, ClassicHeap* zone, GuestState* state, uint32_t handle) {
    if (runtime == nullptr || zone == nullptr || state == nullptr || handle == 0) return 2;
    MenuBarSlot* slot = bar_slot_of(runtime, handle);
    // An unknown bar handle is status 1, unlike the status 2 for missing arguments.
    if (slot == nullptr) return 1;
    // The guest handle goes first; if the zone refuses, the slot keeps both its handle and its
    // model.
    if (classic_dispose_handle(zone, state, handle) != 0 || zone->memError != 0) return 2;
    // The installed current bar is a copy and stays.
    classic_menu_model_free(&slot->model);
    slot->handle = 0;
    return 0;
}

int classic_menu_draw_bar(MenuRuntime* runtime) {
    if (runtime == nullptr || runtime->drawHook == nullptr) return 2;
    // Any nonzero hook result becomes status 2.
    return runtime->drawHook(runtime->drawHookContext, runtime) == 0 ? 0 : 2;
}

void classic_menu_runtime_dispose(MenuRuntime* runtime, ClassicHeap* zone, GuestState* state) {
    if (runtime == nullptr) return;
    const bool can_dispose = zone != nullptr && state != nullptr;
    for (MenuHandleSlot& slot : runtime->handles) {
        // Without a zone or state the guest handles are left as they are, but the host records are
        // still cleared.
        if (slot.handle != 0 && can_dispose) classic_dispose_handle(zone, state, slot.handle);
        // Only GetMenu handles own a model; for the others this deletes null.
        delete slot.ownModel;
        slot = MenuHandleSlot{};
    }
    for (MenuBarSlot& slot : runtime->bars) {
        if (slot.handle != 0 && can_dispose) classic_dispose_handle(zone, state, slot.handle);
        classic_menu_model_free(&slot.model);
        slot.handle = 0;
    }
    // The current bar is a separate copy, so it is freed on its own after the bar slots.
    classic_menu_model_free(&runtime->currentBar);
    runtime->drawHook = nullptr;
    runtime->drawHookContext = nullptr;
}
