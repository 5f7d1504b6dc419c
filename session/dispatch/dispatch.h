// The dispatcher: every run that stopped at an import stub (result 4) is
// handed to exploration_dispatch, which walks the ordered service table
// (session/dispatch/table.h) and, when no arm takes the call, the fallback chain of
// three generic bridges (menus, then resources, then memory, strings and
// dates). Whatever nothing accepts is refused with 2, which stops the game.
//
// Statuses: 0 serviced, and the program-counter word then holds where the run
// resumes (lr & ~3); 1 guest-memory fault; 2 outside the supported subset;
// 3 a fixed table full or an allocation failed. On any non-zero status the
// program-counter word still holds the stub, while registers and memory may
// hold partial effects (the caller's TOC word, a result word).
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

// Serves the import call standing at *pc. 2 when an argument is missing or
// the register file has no guest memory.
uint32_t exploration_dispatch(Exploration* session, GuestState* state, uint32_t* pc);

// exploration_dispatch in the shape of the boot phases' service callback
// (BootServiceCall), with the session as its context.
int exploration_boot_service(void* session, GuestState* state, RunControl* control);

// Where a call goes, decided without running anything.
enum class DispatchRouteKind : uint8_t {
    kRefused,         // no arm selects it and no bridge lists it (or an argument is missing): 2
    kArm,             // arm `arm` of the service table
    kSelectionFault,  // arm `arm` could not read what it selects on: 1 (only arm 32's handle variable)
    kMenuBridge,      // mazzle_graph_bridge_menu
    kResourceBridge,  // mazzle_graph_bridge_resources (with no resource file open it refuses everything)
    kMemoryBridge,    // mazzle_graph_bridge
};

struct DispatchRoute {
    DispatchRouteKind kind;
    uint32_t arm;  // 1..81 for kArm and kSelectionFault, else 0
};

// Which arm or bridge the call at `pc` reaches, from the same selection tests
// exploration_dispatch uses. Reads only.
DispatchRoute dispatch_select(const Exploration* session, const GuestState* state, uint32_t pc);

// A short name for a route's target ("arm 54", "menu bridge", ...), for messages.
const char* dispatch_route_name(DispatchRoute route);

// ---- The fallback chain ----
// Each bridge completes the call itself (TOC word, pc := lr & ~3) and answers
// 2 when any pointer is null or the register file has no guest memory.

// Menu Manager calls on `menus`; ReleaseResource of a handle that is not a
// menu bar, and every stub it does not list, go on to the resource bridge.
uint32_t mazzle_graph_bridge_menu(GuestState* state, uint32_t* pc, const VolumeNode* gameFolder,
                                  ClassicHeap* zoneA, ClassicResources* resources, MenuRuntime* menus);
// Resource Manager calls; refuses every stub while no resource file is open.
// Stubs it does not list go on to the memory bridge with the same zone.
uint32_t mazzle_graph_bridge_resources(GuestState* state, uint32_t* pc, const VolumeNode* gameFolder,
                                       ClassicHeap* zone, ClassicResources* resources);
// Memory Manager, string, volume and date calls on `zone`.
uint32_t mazzle_graph_bridge(GuestState* state, uint32_t* pc, const VolumeNode* gameFolder,
                             ClassicHeap* zone);
