// What each bridge of the fallback chain lists, so that a call's route can
// be told without running it. Private to the dispatcher; the bridges
// themselves are declared in dispatch.h.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/menus/menus.h"
#include "toolbox/resources/resources.h"

// The menu bridge keeps the call: one of its menu stubs or DrawMenuBar, or a
// ReleaseResource of a menu bar (or of handle 0, which it refuses).
bool menu_bridge_keeps(const MenuRuntime& menus, const GuestState& state, uint32_t stub);
// The resource bridge serves anything only while a resource file is current.
bool resource_bridge_ready(const ClassicResources& resources);
bool resource_bridge_lists(uint32_t stub);
bool memory_bridge_lists(uint32_t stub);
