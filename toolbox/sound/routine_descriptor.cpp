// NewRoutineDescriptor for the double-back procedures, disposal, lookup and
// the pins a playing stream holds.
#include "toolbox/sound/routine_descriptor.h"

#include <cstring>
#include <limits>

#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"

namespace {

// The live entry for `upp`; a upp of 0 is never found.
RoutineDescriptorEntry* find_live(RoutineDescriptorEntry* table, uint32_t upp) {
    // A null table or a upp of 0 finds nothing. Only entries with live set are compared, so an
    // entry zeroed by dispose is never matched.
    if (table == nullptr || upp == 0) return nullptr;
    for (uint32_t i = 0; i < kRoutineDescriptorCount; ++i) {
        if (table[i].live != 0 && table[i].upp == upp) return &table[i];
    }
    return nullptr;
}

// Shares the search with the non-const overload, which only reads the table, so the cast never
// leads to a write.
const RoutineDescriptorEntry* find_live(const RoutineDescriptorEntry* table, uint32_t upp) {
    return find_live(const_cast<RoutineDescriptorEntry*>(table), upp);
}

// Returns the first entry in table order whose live is 0, or nullptr once all
// kRoutineDescriptorCount entries are live.
RoutineDescriptorEntry* first_free(RoutineDescriptorEntry* table) {
    for (uint32_t i = 0; i < kRoutineDescriptorCount; ++i) {
        if (table[i].live == 0) return &table[i];
    }
    return nullptr;
}

}  // namespace

// Only the two known vector addresses map to a code word. The 0 for any other address is what
// makes classic_upp_new_audio refuse the vector.
uint32_t classic_double_back_code(uint32_t vector) {
    if (vector == kDoubleBackVectorA) return kDoubleBackCodeA;
    if (vector == kDoubleBackVectorB) return kDoubleBackCodeB;
    return 0;
}

// Arguments arrive in r3 (vector), r4 (procInfo) and r5 (instruction set). The table and zone are
// left untouched until all three match.
int classic_upp_new_audio(RoutineDescriptorEntry* table, ClassicHeap* zone, GuestState* state) {
    if (table == nullptr || zone == nullptr || state == nullptr) return 2;
    const uint32_t vector = state->r[3];
    const uint32_t expected_code = classic_double_back_code(vector);
    if (expected_code == 0 || state->r[4] != kDoubleBackProcInfo || state->r[5] != kInstructionSetPowerPC)
        return 2;

    uint32_t code = 0;
    uint32_t toc = 0;
    // A transition vector is read as the code word at vector and the TOC at vector + 4. A read
    // fault answers 1 before any other check.
    if (ppc_load32(state, vector, &code) != 0 || ppc_load32(state, vector + 4, &toc) != 0) return 1;
    if (code != expected_code || toc != kGameToc) return 2;

    // A full table or zone is the Toolbox's nil answer, which the game handles.
    RoutineDescriptorEntry* entry = first_free(table);
    // There is no free entry, so the nil answer goes back without allocating a block.
    if (entry == nullptr) {
        state->r[3] = 0;
        return 0;
    }
    // A 4-byte block is requested, and its address is read back from r3. On failure r3 is put back
    // to the vector it held on entry.
    const int status = classic_new_ptr(zone, state, kRoutineDescriptorBlockSize, 1);
    if (status != 0) {
        state->r[3] = vector;
        return status;
    }
    // An r3 of 0 here is the zone's nil answer: it is passed on as success and no entry is
    // recorded.
    if (state->r[3] == 0) return 0;
    *entry = RoutineDescriptorEntry{state->r[3], vector, kDoubleBackProcInfo, 1, 0};
    return 0;
}

// Disposal of a pinned entry (useCount not 0) is refused, so a playing stream's descriptor stays
// allocated and in the table.
int classic_upp_dispose(RoutineDescriptorEntry* table, ClassicHeap* zone, GuestState* state, uint32_t upp) {
    RoutineDescriptorEntry* entry = find_live(table, upp);
    if (entry == nullptr || zone == nullptr || state == nullptr || entry->useCount != 0) return 2;
    // A nonzero status and a nonzero memError are both treated as failure. The entry then stays
    // live.
    if (classic_dispose_ptr(zone, state, upp) != 0 || zone->memError != 0) return 2;
    // Zeroing the entry clears live, so first_free can hand this entry out again.
    std::memset(entry, 0, sizeof *entry);
    return 0;
}

// Only entries made with the double-back procInfo resolve.
int classic_upp_resolve_audio(const RoutineDescriptorEntry* table, uint32_t upp, uint32_t* procedure) {
    const RoutineDescriptorEntry* entry = find_live(table, upp);
    if (entry == nullptr || procedure == nullptr || entry->procInfo != kDoubleBackProcInfo) return 2;
    *procedure = entry->procedure;
    return 0;
}

// The count checks come before resolution, so a damaged or full count never yields a procedure.
int classic_upp_pin_audio(RoutineDescriptorEntry* table, uint32_t upp, uint32_t* procedure) {
    RoutineDescriptorEntry* entry = find_live(table, upp);
    // A negative count is a damaged entry; the largest one cannot take another pin.
    if (entry == nullptr || entry->useCount < 0 || entry->useCount == std::numeric_limits<int32_t>::max())
        return 2;
    if (classic_upp_resolve_audio(table, upp, procedure) != 0) return 2;
    // The count rises only after *procedure has been written.
    entry->useCount += 1;
    return 0;
}

// Each unpin must match an earlier pin. A count of 0 is refused and never goes negative.
int classic_upp_unpin_audio(RoutineDescriptorEntry* table, uint32_t upp) {
    RoutineDescriptorEntry* entry = find_live(table, upp);
    if (entry == nullptr || entry->useCount <= 0) return 2;
    entry->useCount -= 1;
    return 0;
}

// Dispatches on the stub address in *pc. The dispose path takes its upp from r3.
int classic_upp_bridge(RoutineDescriptorEntry* table, ClassicHeap* zone, GuestState* state, uint32_t* pc) {
    if (table == nullptr || zone == nullptr || state == nullptr || state->bytes == nullptr || pc == nullptr)
        return 2;
    const bool creating = *pc == kNewRoutineDescriptorStub;
    if (!creating && *pc != kDisposeRoutineDescriptorStub) return 2;
    // The caller's TOC is saved before either call runs. If saving faults, the call answers 1 and
    // nothing else happens.
    if (ppc_store_caller_toc(state) != 0) return 1;
    const int status = creating ? classic_upp_new_audio(table, zone, state)
                                : classic_upp_dispose(table, zone, state, state->r[3]);
    // On failure *pc is left at the stub and no return to the caller is made.
    if (status != 0) return status;
    ppc_return_to_caller(state, pc);
    return 0;
}
