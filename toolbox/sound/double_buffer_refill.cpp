// The refill call-in: the game's double-back procedure runs on its own guest
// stack, on a copy of the register file, with only BlockMove serviced.
#include "guest/core/call_in.h"
#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "toolbox/sound/double_buffer_stream.h"
#include "toolbox/memory/block_move.h"

namespace {

constexpr uint32_t kStackAlignment = 16;
constexpr uint32_t kStackLowestOffset = 4096;  // the stack top must lie this far above the memory's base
constexpr uint32_t kStackMinimumRoom = 16;     // bytes of guest memory at and above the stack top

// Serves BlockMove inline; any other import ends the call-in and is reported
// as the run's own stop at a stub.
struct RefillService {
    bool memory_fault = false;

    static int serve(void* context, GuestState* state, uint32_t* pc) {
        auto* self = static_cast<RefillService*>(context);
        if (*pc != kBlockMoveStub) return 2;
        if (ppc_store_caller_toc(state) != 0 ||
            ppc_block_move(state, state->r[3], state->r[4], state->r[5]) != 0) {
            self->memory_fault = true;
            return 1;
        }
        ppc_return_to_caller(state, pc);
        return 0;
    }
};

bool stack_usable(const GuestState* state, uint32_t stack) {
    if ((stack & (kStackAlignment - 1)) != 0) return false;
    if (stack < state->base || stack - state->base < kStackLowestOffset) return false;
    return guest_range(state, stack, kStackMinimumRoom) != nullptr;
}

// The run result the call-in's outcome stands for.
int run_result_of(const CallInOutcome& outcome, const RefillService& service) {
    switch (outcome.status) {
        case kCallInReturned:
            return kRunStopped;
        case kCallInBudgetUsed:
            return kRunBudgetUsed;
        case kCallInServiceFailed:
            return service.memory_fault ? kRunMemoryFault : kRunImportStub;
        case kCallInRunFailed:
            return outcome.run_result;
        default:
            return kRunMemoryFault;
    }
}

}  // namespace

int classic_audio_callback_run(const GuestProgram* program, const GuestState* state, uint32_t procedure,
                               uint32_t channel, uint32_t buffer, uint32_t stack, uint32_t budget,
                               RunControl* out) {
    if (program == nullptr || state == nullptr || state->bytes == nullptr || out == nullptr || budget == 0)
        return 1;
    if (!stack_usable(state, stack)) return 1;

    const uint32_t expected_code = classic_double_back_code(procedure);
    if (expected_code == 0) return 2;
    uint32_t code = 0;
    uint32_t toc = 0;
    if (ppc_load32(state, procedure, &code) != 0 || ppc_load32(state, procedure + 4, &toc) != 0) return 1;
    if (code != expected_code || toc != kGameToc) return 2;

    RefillService service;
    CallInPlan plan;
    plan.entry = code;
    plan.stack_top = stack;
    plan.toc = toc;
    plan.sentinel = kSoundCallbackSentinel;
    plan.args[0] = channel;
    plan.args[1] = buffer;
    plan.arg_count = 2;
    plan.budget = budget;
    plan.on_budget = BudgetPolicy::kFail;
    plan.service = &RefillService::serve;
    plan.service_context = &service;
    // The caller's register file is only read: the routine runs on a copy.
    const CallInOutcome outcome = guest_call_in(*program, *state, plan);
    *out = RunControl{outcome.pc, kSoundCallbackSentinel, budget, outcome.steps};
    return run_result_of(outcome, service);
}
