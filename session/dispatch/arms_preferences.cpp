// Services of the start-up arms on the preferences file "Mazzle Data": the
// Preferences folder, opening (also of a missing file), creating, the
// 'Pref' 128 resource and its handle, writing and closing, and ResError.
// Every Resource Manager result these record makes ResError valid, but only
// once the service has succeeded: a failed call leaves it as it was.
#include "session/dispatch/arms.h"
#include "session/dispatch/gates.h"
#include "session/dispatch/stubs.h"
#include "session/exploration.h"
#include "toolbox/files/preferences_file.h"

namespace dispatch_arm {

namespace {

namespace st = dispatch_stubs;
using dispatch_choose::low16;

uint32_t recorded(Exploration& s, int status) {
    if (status == 0) s.resErrorValid = 1;
    return static_cast<uint32_t>(status);
}

}  // namespace

uint32_t preferences_resource_handle(Exploration& s, GuestState& g, uint32_t stub, uint32_t*) {
    if (stub == st::DetachResource) return static_cast<uint32_t>(classic_res_detach(&s.resources, g.r[3]));
    if (s.preferencesZone == nullptr) return 2;
    return static_cast<uint32_t>(classic_set_handle_size_fixed(s.preferencesZone, &g, g.r[3], g.r[4]));
}

uint32_t preferences_folder(Exploration& s, GuestState& g, uint32_t stub, uint32_t*) {
    const int status = stub == st::FindFolder ? classic_find_preferences(&g, &s.preferencesFolder)
                                              : classic_preferences_fsspec(&g, &s.preferencesFolder);
    return static_cast<uint32_t>(status);
}

uint32_t open_preferences(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    const int status = classic_preferences_open(&g, &s.preferencesFolder, &s.resources, &s.preferencesFile,
                                                kResRefPreferences, &s.resError);
    s.preferencesZone = &s.zoneA;  // whatever the outcome
    return recorded(s, status);
}

uint32_t get_preferences(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    // Once the window stage is on the record lives in zone B, like every
    // resource loaded from then on.
    s.preferencesZone = s.windowEnabled != 0 ? &s.zoneB : &s.zoneA;
    return static_cast<uint32_t>(
        classic_res_get(&s.resources, s.preferencesZone, &g, kPrefResourceType, kPrefResourceID, 1));
}

uint32_t open_missing_preferences(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return recorded(s, classic_preferences_missing_open(&g, &s.preferencesFolder, &s.resError));
}

uint32_t create_preferences(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return recorded(s, classic_preferences_create(&g, &s.preferencesFolder, &s.resError));
}

uint32_t resource_error(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    g.r[3] = static_cast<uint32_t>(static_cast<int32_t>(s.resError));
    return 0;
}

uint32_t check_add_preferences(const Exploration&, const GuestState& g, uint32_t) {
    return g.r[4] == kPrefResourceType && low16(g.r[5]) == kPrefResourceID && g.r[6] == 0 ? 0 : 2;
}

uint32_t add_preferences(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return recorded(
        s, classic_preferences_add(&s.preferencesFile, &s.resources, &s.zoneA, &g, g.r[3], &s.resError));
}

uint32_t changed_preferences(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    if (s.preferencesZone == nullptr) return 2;
    return recorded(s, classic_preferences_changed(&s.preferencesFile, &s.resources, s.preferencesZone, &g,
                                                   g.r[3], &s.resError));
}

uint32_t check_preferences_ref(const Exploration&, const GuestState& g, uint32_t) {
    return low16(g.r[3]) == kResRefPreferences ? 0 : 2;
}

uint32_t update_preferences(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    if (s.preferencesZone == nullptr) return 2;
    return recorded(s, classic_preferences_update(&s.preferencesFile, &s.resources, s.preferencesZone, &g,
                                                  s.preferencesFolder.dirFd, &s.resError));
}

uint32_t close_preferences(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    if (s.preferencesZone == nullptr) return 2;
    return recorded(s, classic_preferences_close(&s.preferencesFile, &s.resources, s.preferencesZone, &g,
                                                 s.preferencesFolder.dirFd, &s.resError));
}

}  // namespace dispatch_arm
