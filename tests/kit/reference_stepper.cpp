// The reference stepper's run loop: the head tests before every instruction,
// the code set (runs, glue, forced-unsupported words, served stubs) and a
// fresh decode of the word from the block copy on every step.
#include "tests/kit/reference_stepper.h"

#include <set>

#include "tests/kit/reference_stepper_word.h"

using namespace reference_stepper;

namespace {

// True only for word-aligned addresses inside an inclusive range, and an inverted range (first >
// last) is empty. For example, first 0x100 and last 0x108 accept 0x100, 0x104 and 0x108 but not
// 0x102.
bool in_words(uint32_t pc, uint32_t first, uint32_t last) {
    return first <= last && pc >= first && pc <= last && (pc - first) % 4 == 0;
}

bool in_runs(const CodeSetLayout& layout, uint32_t pc) {
    for (const CodeRun& run : layout.runs)
        if (in_words(pc, run.first, run.last)) return true;
    return false;
}

bool forced_unsupported(const CodeSetLayout& layout, uint32_t pc) {
    for (uint32_t a : layout.unsupported)
        if (a == pc) return true;
    return false;
}

bool is_stub_slot(const CodeSetLayout& layout, uint32_t pc) {
    // A zero count or stride means there is no stub table, and the stride test also keeps the
    // modulo below from dividing by zero.
    if (layout.stub_count == 0 || layout.stub_stride == 0 || pc < layout.stub_first) return false;
    const uint32_t offset = pc - layout.stub_first;
    // Example: stub_first 0x2000, stride 8 and count 3 give the slots 0x2000, 0x2008 and 0x2010.
    // 0x2018 fails the count test.
    return offset % layout.stub_stride == 0 && offset / layout.stub_stride < layout.stub_count;
}

bool fetch(const CodeSetLayout& layout, const std::vector<uint8_t>& block, uint32_t pc, uint32_t* word) {
    if (pc < layout.block_address) return false;
    // Widened to 64 bits so that o + 4 cannot wrap for offsets near the top of the address space.
    const uint64_t o = pc - layout.block_address;
    if (o + 4 > block.size()) return false;
    *word = (uint32_t{block[o]} << 24) | (uint32_t{block[o + 1]} << 16) | (uint32_t{block[o + 2]} << 8) |
            uint32_t{block[o + 3]};
    return true;
}

// Stub slots that some accepted direct branch of the runs or the glue targets.
std::set<uint32_t> served_stubs(const CodeSetLayout& layout, const std::vector<uint8_t>& block) {
    std::set<uint32_t> served;
    auto scan = [&](uint32_t first, uint32_t last) {
        // The first <= last test makes an inverted range scan nothing.
        for (uint32_t pc = first; first <= last && pc <= last; pc += 4) {
            uint32_t word = 0, target = 0;
            if (forced_unsupported(layout, pc) || !fetch(layout, block, pc, &word)) continue;
            if (direct_branch_target(word, pc, layout, &target) && is_stub_slot(layout, target))
                served.insert(target);
            // Stops at the last word address, because pc += 4 would wrap to zero and loop forever
            // when last is 0xFFFFFFFC.
            if (pc == 0xFFFFFFFCu) break;
        }
    };
    for (const CodeRun& run : layout.runs) scan(run.first, run.last);
    scan(layout.glue.first, layout.glue.last);
    return served;
}

bool live_hook(const CodeSetLayout& layout, uint32_t pc) {
    for (uint32_t hook : layout.live_hooks)
        if (hook == pc) return true;
    return false;
}

}  // namespace

bool reference_decodes(uint32_t word, const CodeSetLayout& layout) {
    return valid(Word{word}, layout);
}

int reference_run(const CodeSetLayout& layout, const std::vector<uint8_t>& block_copy, GuestState* state,
                  RunControl* control) {
    // Computed once per run from the block copy, so that an address outside the code set that some
    // branch targets ends as kRunImportStub instead of kRunNoCode.
    const std::set<uint32_t> served = served_stubs(layout, block_copy);
    for (;;) {
        const uint32_t pc = control->pc;
        // The budget is tested before the stop address, so reaching stop with no budget left
        // reports kRunBudgetUsed. steps is bumped before the code checks, so a step that ends in
        // kRunNoCode or a fault still counts.
        if (control->steps >= control->budget) return kRunBudgetUsed;
        if (pc == control->stop) return kRunStopped;
        // When stop holds the special kLivePlayStop value, any live hook address ends the run
        // before the instruction there runs.
        if (control->stop == kLivePlayStop && live_hook(layout, pc)) return kRunStopped;
        control->steps += 1;

        const bool code = in_runs(layout, pc) || in_words(pc, layout.glue.first, layout.glue.last);
        // control->pc is advanced only after execute succeeds, so every early return leaves it at
        // the address that stopped the run.
        if (!code) return served.count(pc) != 0 ? kRunImportStub : kRunNoCode;
        uint32_t word = 0;
        // A forced-unsupported word is refused even when the decoder would accept it.
        if (forced_unsupported(layout, pc) || !fetch(layout, block_copy, pc, &word)) return kRunNoCode;
        const Word instruction{word};
        if (!valid(instruction, layout)) return kRunNoCode;
        uint32_t next = pc + 4;
        const int result = execute(instruction, state, pc, &next);
        if (result != kContinue) return result;
        control->pc = next;
    }
}
