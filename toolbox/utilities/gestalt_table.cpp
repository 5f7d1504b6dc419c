// Gestalt lookup in the fixed answer table.
#include "toolbox/utilities/gestalt_table.h"

#include "guest/core/guest_memory.h"

namespace {

// Pairs a selector with a pointer to the GestaltTable member that holds its answer.
struct GestaltRow {
    uint32_t selector;
    uint32_t GestaltTable::*answer;
};

constexpr GestaltRow kRows[] = {
    {gestalt_code("vers"), &GestaltTable::vers}, {gestalt_code("sysv"), &GestaltTable::sysv},
    {gestalt_code("cput"), &GestaltTable::cput}, {gestalt_code("sysa"), &GestaltTable::sysa},
    {gestalt_code("sdev"), &GestaltTable::sdev},
};

}  // namespace

// Searches the rows in order. On a match it stores the answer at r4 and sets r3 to 0. An unknown
// selector answers 2 and leaves r3 and memory untouched.
int classic_gestalt_query(GuestState* state, const GestaltTable& table) {
    if (state == nullptr) return 2;
    for (const GestaltRow& row : kRows) {
        if (row.selector != state->r[3]) continue;
        if (ppc_store32_unaligned(state, state->r[4], table.*row.answer) != 0) return 1;
        state->r[3] = 0;
        return 0;
    }
    return 2;
}
