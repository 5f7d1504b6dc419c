#include "session/handle_disposals.h"

#include "toolbox/resources/resources.h"

namespace {

void forget_handle(void* context, uint32_t handle) {
    Exploration& session = *static_cast<Exploration*>(context);
    for (uint32_t& slot : session.lockedHandles)
        if (slot == handle) slot = 0;
    // The single locks of 'vers' 1 (zone A) and of the plug-in's code (zone
    // C): a disposed one is no longer locked, and its master pointer may
    // come back as another handle that must not read as either.
    if (session.versionHandle == handle) session.versionHandle = 0;
    if (session.pluginCodeHandle == handle) session.pluginCodeHandle = 0;
    // Not a loaded resource (1) is the common case and nothing to do.
    classic_res_detach(&session.resources, handle);
}

}  // namespace

void session_watch_disposals(Exploration& session) {
    for (ClassicHeap* zone : {&session.zoneA, &session.zoneB, &session.zoneC})
        zone->watch = HeapDisposalWatch{forget_handle, &session};
}
