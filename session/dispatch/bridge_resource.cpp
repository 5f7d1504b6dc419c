// The second bridge of the fallback chain: the game's general Resource
// Manager calls on the chain of open files. With no current resource file it
// refuses every stub; stubs it does not list go on to the memory bridge.
#include <array>

#include "guest/core/import_call.h"
#include "session/dispatch/dispatch.h"
#include "session/dispatch/bridges.h"
#include "session/dispatch/stubs.h"

namespace {

namespace st = dispatch_stubs;

// zone is whatever zone came down the chain, which is zone A when the call arrives from the menu
// bridge. It is passed on unchanged to the memory bridge.
struct ResourceCall {
    ClassicResources& resources;
    ClassicHeap& zone;
    GuestState& state;

    uint32_t r(int n) const { return state.r[n]; }
    int16_t s16(int n) const { return static_cast<int16_t>(state.r[n] & 0xFFFFu); }
};

using ResourceService = int (*)(const ResourceCall& c);

struct ResourceStub {
    uint32_t stub;
    ResourceService service;
};

// A resource the chain does not hold is answered as the Toolbox does: a nil
// handle, not a failure.
int get_or_nil(const ResourceCall& c, uint32_t type, int16_t id, int one_deep) {
    // Only status 1 is taken as a resource the chain does not hold. Any other non-zero status,
    // such as 2, passes through and the bridge reports 2.
    const int status = classic_res_get(&c.resources, &c.zone, &c.state, type, id, one_deep);
    if (status == 1) {
        c.state.r[3] = 0;
        return 0;
    }
    return status;
}

// Indexes files[currentFile] with no bounds check of its own. The index stays in range only
// because resource_bridge_ready has passed first. The refNum is sign-extended, so a refNum of -1
// puts 0xFFFFFFFF in r3.
int current_file(const ResourceCall& c) {
    c.state.r[3] =
        static_cast<uint32_t>(static_cast<int32_t>(c.resources.files[c.resources.currentFile].refNum));
    return 0;
}

// The count goes into r3 zero-extended, and only on success.
int count_one_deep(const ResourceCall& c) {
    uint16_t count = 0;
    const int status = classic_res_count_current(&c.resources, c.r(3), &count);
    if (status == 0) c.state.r[3] = count;
    return status;
}

// clang-format off
constexpr std::array<ResourceStub, 9> kResourceStubs = {{
    {st::CurResFile,      current_file},
    {st::UseResFile,      [](const ResourceCall& c) { return classic_res_use(&c.resources, c.s16(3)); }},
    {st::GetIndString,    [](const ResourceCall& c) { return classic_res_indexed_string(&c.resources, &c.state, c.r(3), c.s16(4), c.s16(5)); }},
    {st::ReleaseResource, [](const ResourceCall& c) { return classic_res_release(&c.resources, &c.zone, &c.state, c.r(3)); }},
    {st::GetResource,     [](const ResourceCall& c) { return get_or_nil(c, c.r(3), c.s16(4), 0); }},
    {st::Count1Resources, count_one_deep},
    {st::Get1Resource,    [](const ResourceCall& c) { return get_or_nil(c, c.r(3), c.s16(4), 1); }},
    {st::GetResInfo,      [](const ResourceCall& c) { return classic_res_info(&c.resources, &c.state, c.r(3), c.r(4), c.r(5), c.r(6)); }},
    {st::GetString,       [](const ResourceCall& c) { return get_or_nil(c, resource_type("STR "), c.s16(3), 0); }},
}};
// clang-format on

const ResourceStub* resource_stub(uint32_t stub) {
    // First match in table order wins.
    for (const ResourceStub& entry : kResourceStubs)
        if (entry.stub == stub) return &entry;
    return nullptr;
}

}  // namespace

// Ready means at least one file, no more than kResourceMaxFiles, and currentFile indexing one of
// them. For example, fileCount 3 with currentFile 3 is not ready.
bool resource_bridge_ready(const ClassicResources& resources) {
    return resources.fileCount != 0 && resources.fileCount <= kResourceMaxFiles &&
           resources.currentFile < resources.fileCount;
}

bool resource_bridge_lists(uint32_t stub) {
    return resource_stub(stub) != nullptr;
}

uint32_t mazzle_graph_bridge_resources(GuestState* state, uint32_t* pc, const VolumeNode* gameFolder,
                                       ClassicHeap* zone, ClassicResources* resources) {
    if (state == nullptr || state->bytes == nullptr || pc == nullptr || gameFolder == nullptr ||
        zone == nullptr || resources == nullptr) {
        return 2;
    }
    // Readiness is tested before the lookup, so with no usable current file every stub, listed or
    // not, gets 2 and never reaches the memory bridge.
    if (!resource_bridge_ready(*resources)) return 2;
    const ResourceStub* entry = resource_stub(*pc);
    // Unlisted stubs go on with the same zone. The memory bridge re-checks its own pointers and
    // does its own TOC store.
    if (entry == nullptr) return mazzle_graph_bridge(state, pc, gameFolder, zone);
    if (ppc_store_caller_toc(state) != 0) return 1;
    // Any service failure is reported as 2, with pc left at the stub.
    if (entry->service(ResourceCall{*resources, *zone, *state}) != 0) return 2;
    ppc_return_to_caller(state, pc);
    return 0;
}
