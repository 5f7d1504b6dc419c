// The last bridge of the fallback chain: Memory Manager calls on one zone
// (zone A from the chain, zone B from arm 32), the string utilities, GetVol,
// FSMakeFSSpec in the game folder and the live clock. A stub it does not list
// is refused before anything is stored.
#include <array>

#include "guest/core/import_call.h"
#include "session/dispatch/dispatch.h"
#include "session/dispatch/bridges.h"
#include "session/dispatch/stubs.h"
#include "toolbox/time/clock.h"
#include "toolbox/memory/block_move.h"
#include "toolbox/utilities/strings.h"
#include "toolbox/files/get_vol.h"
#include "toolbox/files/volume_make_fss.h"

namespace {

namespace st = dispatch_stubs;

// Bundles the zone, register file and game folder that one call runs against. The bridge builds a
// fresh one for each call from its pointer arguments, and only after its null checks, because the
// references bind to whatever those pointers hold.
struct MemoryCall {
    ClassicHeap& zone;
    GuestState& state;
    const VolumeNode& gameFolder;

    // Reads the full 32-bit register with no narrowing. A service that needs a signed value casts
    // it itself, as NumToString does with r3.
    uint32_t r(int n) const { return state.r[n]; }
};

using MemoryService = int (*)(const MemoryCall& c);

// What a failing service answers.
enum class OnFailure : uint8_t { kTwo, kOne, kOwnStatus };

// One row of the stub table: the word compared against *pc, the service that runs the call, and
// how a non-zero result of that service is reported to the dispatcher.
struct MemoryStub {
    uint32_t stub;
    MemoryService service;
    OnFailure failure;
};

// The zone calls whose Toolbox error must also be clear to count as served.
int clean(const MemoryCall& c, int status) {
    // A service status of 0 still becomes 2 when memError is non-zero, and a non-zero status is
    // passed on without looking at memError. Both rows that use this also carry kTwo, so either
    // failure reaches the dispatcher as 2.
    return status != 0 ? status : (c.zone.memError != 0 ? 2 : 0);
}

// GetVol is served only while the guest's current volume reference equals the game folder's
// working-directory number; any other current volume is answered 2 without calling ppc_getvol.
int get_vol(const MemoryCall& c) {
    return c.state.current_vref == c.gameFolder.wdRefNum ? ppc_getvol(&c.state) : 2;
}

// clang-format off
constexpr std::array<MemoryStub, 17> kMemoryStubs = {{
    {st::GetVol,         get_vol,                                                                          OnFailure::kTwo},
    {st::FSMakeFSSpec,   [](const MemoryCall& c) { return classic_make_fsspec(&c.state, &c.gameFolder); }, OnFailure::kTwo},
    {st::MaxApplZone,    [](const MemoryCall& c) { return clean(c, classic_max_appl_zone(&c.zone, &c.state)); }, OnFailure::kTwo},
    {st::MoreMasters,    [](const MemoryCall& c) { return clean(c, classic_more_masters(&c.zone, &c.state)); }, OnFailure::kTwo},
    {st::NewPtrClear,    [](const MemoryCall& c) { return classic_new_ptr(&c.zone, &c.state, c.r(3), 1); }, OnFailure::kTwo},
    {st::NumToString,    [](const MemoryCall& c) { return ppc_num_to_string(&c.state, static_cast<int32_t>(c.r(3)), c.r(4)); }, OnFailure::kOne},
    {st::BlockMove,      [](const MemoryCall& c) { return ppc_block_move(&c.state, c.r(3), c.r(4), c.r(5)); }, OnFailure::kOne},
    {st::DisposeHandle,  [](const MemoryCall& c) { return classic_dispose_handle(&c.zone, &c.state, c.r(3)); }, OnFailure::kTwo},
    {st::GetHandleSize,  [](const MemoryCall& c) { return classic_get_handle_size(&c.zone, &c.state, c.r(3)); }, OnFailure::kTwo},
    {st::SetHandleSize,  [](const MemoryCall& c) { return classic_set_handle_size_fixed(&c.zone, &c.state, c.r(3), c.r(4)); }, OnFailure::kTwo},
    {st::NewPtr,         [](const MemoryCall& c) { return classic_new_ptr(&c.zone, &c.state, c.r(3), 0); }, OnFailure::kTwo},
    {st::c2pstr,         [](const MemoryCall& c) { return ppc_c2pstr(&c.state, c.r(3)); },                 OnFailure::kOne},
    {st::NewHandleClear, [](const MemoryCall& c) { return classic_new_handle(&c.zone, &c.state, c.r(3), 1); }, OnFailure::kTwo},
    {st::GetDateTime,    [](const MemoryCall& c) { return classic_clock_now(&c.state, c.r(3)); },          OnFailure::kOwnStatus},
    {st::p2cstr,         [](const MemoryCall& c) { return ppc_p2cstr(&c.state, c.r(3)); },                 OnFailure::kOne},
    {st::HandToHand,     [](const MemoryCall& c) { return classic_hand_to_hand(&c.zone, &c.state, c.r(3)); }, OnFailure::kTwo},
    {st::EqualString,    [](const MemoryCall& c) { return ppc_equal_string(&c.state, c.r(3), c.r(4), c.r(5), c.r(6)); }, OnFailure::kOwnStatus},
}};
// clang-format on

const MemoryStub* memory_stub(uint32_t stub) {
    // Linear search in table order. The first row with a matching stub wins, so a stub listed
    // twice would only ever reach its earlier row.
    for (const MemoryStub& entry : kMemoryStubs)
        if (entry.stub == stub) return &entry;
    return nullptr;
}

// kOne and kTwo replace the service's status, and kOwnStatus passes it through. For example,
// BlockMove failing with 2 is reported as 1, while EqualString failing with 3 is reported as 3.
uint32_t failure_status(OnFailure failure, int status) {
    switch (failure) {
        case OnFailure::kOne:
            return 1;
        case OnFailure::kTwo:
            return 2;
        case OnFailure::kOwnStatus:
            break;
    }
    return static_cast<uint32_t>(status);
}

}  // namespace

// True exactly when mazzle_graph_bridge would run a service for this stub rather than refuse it
// with 2, so dispatch_select can predict the route.
bool memory_bridge_lists(uint32_t stub) {
    return memory_stub(stub) != nullptr;
}

uint32_t mazzle_graph_bridge(GuestState* state, uint32_t* pc, const VolumeNode* gameFolder,
                             ClassicHeap* zone) {
    if (state == nullptr || state->bytes == nullptr || pc == nullptr || gameFolder == nullptr ||
        zone == nullptr)
        return 2;
    // The lookup comes before the TOC store, so an unlisted stub is refused with nothing written
    // to guest memory.
    const MemoryStub* entry = memory_stub(*pc);
    if (entry == nullptr) return 2;
    // The caller's TOC word is written before the service runs, so after a failing service that
    // word may already be stored while pc still holds the stub.
    if (ppc_store_caller_toc(state) != 0) return 1;
    const int status = entry->service(MemoryCall{*zone, *state, *gameFolder});
    // Failure leaves *pc at the stub. Only success moves it, through ppc_return_to_caller.
    if (status != 0) return failure_status(entry->failure, status);
    ppc_return_to_caller(state, pc);
    return 0;
}
