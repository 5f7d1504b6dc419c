// exploration_dispatch: the walk over the service table and into the
// fallback chain, and the one completion every arm without its own shares.
#include "session/dispatch/dispatch.h"

#include <algorithm>

#include "guest/core/import_call.h"
#include "session/dispatch/bridges.h"
#include "session/dispatch/table.h"

namespace {

// An arm lists its stubs as a pointer and a count; a count of 0 means the arm serves no stub.
bool serves(const DispatchArm& arm, uint32_t stub) {
    return std::find(arm.stubs.first, arm.stubs.first + arm.stubs.count, stub) !=
           arm.stubs.first + arm.stubs.count;
}

// kAsOne and kAsTwo replace a failing service's status with 1 or 2; kPass keeps it, for example 3
// when a table is full.
uint32_t apply(StatusPolicy policy, uint32_t status) {
    switch (policy) {
        case StatusPolicy::kAsOne:
            return 1;
        case StatusPolicy::kAsTwo:
            return 2;
        case StatusPolicy::kPass:
            break;
    }
    return status;
}

// A register file without guest memory counts as unusable, the same as a null argument.
bool usable(const Exploration* session, const GuestState* state, const uint32_t* pc) {
    return session != nullptr && state != nullptr && pc != nullptr && state->bytes != nullptr;
}

}  // namespace

// Arms are tried in table order. The first arm that lists the stub, whose gate (if it has one)
// admits the session, and whose selection test does not answer kNext is returned. A kFault answer
// still returns that arm, with *fault set, so callers can name it. So of two arms listing one
// stub, the earlier wins unless it is gated out or answers kNext.
const DispatchArm* dispatch_find_arm(const Exploration& session, const GuestState& state, uint32_t stub,
                                     bool* fault) {
    *fault = false;
    for (const DispatchArm& arm : kDispatchArms) {
        if (!serves(arm, stub)) continue;
        // Gates see only the session and the stub; selection tests also see the registers, such as
        // lr or an argument handle.
        if (arm.gate != nullptr && !arm.gate(session, stub)) continue;
        const Selection selection =
            arm.select != nullptr ? arm.select(session, state, stub) : Selection::kSelected;
        if (selection == Selection::kNext) continue;
        *fault = selection == Selection::kFault;
        return &arm;
    }
    return nullptr;
}

// Runs in a fixed order: the arm's checks, then an optional TOC store, then the service, then the
// completion chosen by arm.toc.
uint32_t dispatch_run_arm(const DispatchArm& arm, Exploration& session, GuestState& state, uint32_t* pc) {
    const uint32_t stub = *pc;
    // A row without a service refuses the call with 2.
    if (arm.service == nullptr) return 2;
    if (arm.checks != nullptr) {
        const uint32_t status = arm.checks(session, state, stub);
        if (status != 0) return status;
    }
    if (arm.toc == TocStore::kBeforeService || arm.toc == TocStore::kBeforeServiceFaultIsTwo) {
        // A TOC store that fails before the service is reported as 1 for kBeforeService and as 2
        // for kBeforeServiceFaultIsTwo.
        if (ppc_store_caller_toc(&state) != 0) return arm.toc == TocStore::kBeforeService ? 1 : 2;
    }
    const uint32_t status = arm.service(session, state, stub, pc);
    if (status != 0) {
        // A service that completes the call itself must leave pc at the stub when it fails.
        *pc = stub;
        return apply(arm.status, status);
    }
    // kOwnCompletion arms have already set pc themselves, so the caller's return is not applied a
    // second time.
    if (arm.toc == TocStore::kOwnCompletion) return 0;
    // With kAfterService the TOC word is written only after the service succeeds, so a failing
    // service leaves it untouched.
    if (arm.toc == TocStore::kAfterService && ppc_store_caller_toc(&state) != 0) return 1;
    ppc_return_to_caller(&state, pc);
    return 0;
}

uint32_t exploration_dispatch(Exploration* session, GuestState* state, uint32_t* pc) {
    if (!usable(session, state, pc)) return 2;
    bool fault = false;
    const DispatchArm* arm = dispatch_find_arm(*session, *state, *pc, &fault);
    // A selection fault is reported as 1 without running the arm.
    if (arm != nullptr) return fault ? 1 : dispatch_run_arm(*arm, *session, *state, pc);
    // When no arm takes the call, it enters the fallback chain at the menu bridge with zone A.
    return mazzle_graph_bridge_menu(state, pc, &session->gameFolder, &session->zoneA, &session->resources,
                                    &session->menus);
}

int exploration_boot_service(void* session, GuestState* state, RunControl* control) {
    if (control == nullptr) return 2;
    return static_cast<int>(exploration_dispatch(static_cast<Exploration*>(session), state, &control->pc));
}

// Follows the same order as exploration_dispatch and the chain. The resource bridge is predicted
// both when it is not ready, where it refuses everything, and when it lists the stub.
DispatchRoute dispatch_select(const Exploration* session, const GuestState* state, uint32_t pc) {
    if (session == nullptr || state == nullptr || state->bytes == nullptr)
        return {DispatchRouteKind::kRefused, 0};
    bool fault = false;
    if (const DispatchArm* arm = dispatch_find_arm(*session, *state, pc, &fault)) {
        return {fault ? DispatchRouteKind::kSelectionFault : DispatchRouteKind::kArm, arm->number};
    }
    if (menu_bridge_keeps(session->menus, *state, pc)) return {DispatchRouteKind::kMenuBridge, 0};
    if (!resource_bridge_ready(session->resources) || resource_bridge_lists(pc)) {
        return {DispatchRouteKind::kResourceBridge, 0};
    }
    if (memory_bridge_lists(pc)) return {DispatchRouteKind::kMemoryBridge, 0};
    return {DispatchRouteKind::kRefused, 0};
}

const char* dispatch_route_name(DispatchRoute route) {
    switch (route.kind) {
        case DispatchRouteKind::kArm:
        case DispatchRouteKind::kSelectionFault:
            // Arm numbers start at 1 and index the table from 0, so arm n is row n-1. A number
            // outside 1..kDispatchArmCount is named just "arm".
            return route.arm >= 1 && route.arm <= kDispatchArmCount ? kDispatchArms[route.arm - 1].name
                                                                    : "arm";
        case DispatchRouteKind::kMenuBridge:
            return "menu bridge";
        case DispatchRouteKind::kResourceBridge:
            return "resource bridge";
        case DispatchRouteKind::kMemoryBridge:
            return "memory bridge";
        case DispatchRouteKind::kRefused:
            break;
    }
    return "refused";
}
