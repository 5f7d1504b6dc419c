// Resource arms of the window stage and of the music plug-in's file: 'TEXT'
// from the current file, pictures and 'Afnt' through the chain, the release
// of zone B resources, and Get1Resource and DetachResource on the plug-in's
// file. Everything loaded here goes to zone B, or zone C for the plug-in.
#include "session/dispatch/arms.h"
#include "session/dispatch/gates.h"
#include "session/dispatch/stubs.h"
#include "toolbox/resources/resources.h"

namespace dispatch_arm {

namespace {

namespace st = dispatch_stubs;

constexpr int kThroughChain = 0;
constexpr int kCurrentFileOnly = 1;
constexpr int kNotFound = 1;

// A miss is a nil handle and success, as the game checks for nil itself.
uint32_t nil_when_missing(GuestState& g, int status) {
    if (status == kNotFound) {
        g.r[3] = 0;
        return 0;
    }
    return static_cast<uint32_t>(status);
}

}  // namespace

bool file_has_loaded(const ClassicResources& resources, int16_t refNum) {
    for (const LoadedResource& entry : resources.loaded)
        if (entry.live != 0 && entry.refNum == refNum) return true;
    return false;
}

uint32_t text_resource(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return nil_when_missing(g, classic_res_get(&s.resources, &s.zoneB, &g, resource_type("TEXT"),
                                               dispatch_choose::low16(g.r[4]), kCurrentFileOnly));
}

uint32_t picture(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_res_get(&s.resources, &s.zoneB, &g, resource_type("PICT"),
                                                 dispatch_choose::low16(g.r[3]), kThroughChain));
}

uint32_t font_resource(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return nil_when_missing(g, classic_res_get(&s.resources, &s.zoneB, &g, resource_type("Afnt"),
                                               dispatch_choose::low16(g.r[4]), kThroughChain));
}

uint32_t release_zone_b_resource(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(classic_res_release(&s.resources, &s.zoneB, &g, g.r[3]));
}

uint32_t plugin_resource(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    return nil_when_missing(g, classic_res_get(&s.resources, &s.zoneC, &g, g.r[3],
                                               dispatch_choose::low16(g.r[4]), kCurrentFileOnly));
}

uint32_t check_plugin_handle(const Exploration& s, const GuestState& g, uint32_t) {
    return dispatch_choose::resolves_in(s.zoneC, g, g.r[3]) ? 0 : 2;
}

uint32_t detach_plugin_resource(Exploration& s, GuestState& g, uint32_t stub, uint32_t*) {
    // The other call on the plug-in's handles has nothing to do here.
    if (stub != st::DetachResource) return 0;
    return static_cast<uint32_t>(classic_res_detach(&s.resources, g.r[3]));
}

}  // namespace dispatch_arm
