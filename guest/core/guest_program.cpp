// Building a guest program from its code set and a private copy of its code
// block: every word of the runs and the glue is decoded once; stub slots are
// served exactly when a direct branch of the code targets them.
#include "guest/core/guest_program.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "guest/core/decoded_op.h"

namespace {

// Formats a value as eight zero-padded lowercase hex digits for error messages; for example 0x1f0
// gives "000001f0".
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Reads a big-endian word and does no bounds check. check_layout has already ensured that every
// run and the glue lie inside the block, so offset + 4 never passes its end.
uint32_t read_word(const std::vector<uint8_t>& block, size_t offset) {
    return (uint32_t{block[offset]} << 24) | (uint32_t{block[offset + 1]} << 16) |
           (uint32_t{block[offset + 2]} << 8) | uint32_t{block[offset + 3]};
}

// A range of word addresses that must lie inside the block.
bool run_fits_block(const CodeRun& run, uint32_t block_address, size_t block_size) {
    // A run must start and end on word addresses with first <= last; a one-word run has first ==
    // last.
    if ((run.first & 3u) != 0 || (run.last & 3u) != 0 || run.first > run.last) return false;
    if (run.first < block_address) return false;
    // Computed in 64 bits so the sum cannot wrap. For example, block_address 0x1000 and last
    // 0x100C give end 16, which fits a block of 16 or more bytes.
    const uint64_t end = uint64_t{run.last} - block_address + 4;
    return end <= block_size;
}

std::string check_layout(const CodeSetLayout& layout, size_t block_size) {
    // Each run must start above the previous run's last word. The flag exempts the first run, so
    // that one starting at address 0 is not compared against the initial previous_last of 0.
    uint32_t previous_last = 0;
    bool any = false;
    for (const CodeRun& run : layout.runs) {
        if (!run_fits_block(run, layout.block_address, block_size))
            return "code run " + hex(run.first) + ".." + hex(run.last) + " does not fit the block";
        if (any && run.first <= previous_last)
            return "code runs overlap or are not ascending at " + hex(run.first);
        previous_last = run.last;
        any = true;
    }
    // A glue run with first > last means there is no glue; the default {1, 0} is such a run.
    const bool has_glue = layout.glue.first <= layout.glue.last;
    if (has_glue && !run_fits_block(layout.glue, layout.block_address, block_size))
        return "pointer-call glue does not fit the block";
    if (layout.stub_count != 0) {
        // A stride of at least 4 that is a multiple of 4 keeps slots on distinct word addresses.
        // It also ensures stub_slot never divides by zero.
        if ((layout.stub_first & 3u) != 0 || layout.stub_stride < 4 || (layout.stub_stride & 3u) != 0 ||
            layout.stub_first < layout.block_address)
            return "malformed import stub area";
        // Computed in 64 bits so that stride * (count - 1) cannot wrap. For example, first 0x2000,
        // stride 8 and count 3 give a last slot at 0x2010.
        const uint64_t last_stub =
            uint64_t{layout.stub_first} + uint64_t{layout.stub_stride} * (layout.stub_count - 1);
        if (last_stub > 0xFFFFFFFCull) return "import stub area passes the end of the address space";
    }
    // The program's hook array holds kMaxLiveHooks entries, so any more could not be stored.
    if (layout.live_hooks.size() > kMaxLiveHooks) return "too many live-play hooks";
    // Forced addresses must be aligned words inside a run; the glue does not count.
    for (uint32_t address : layout.unsupported) {
        const bool inside = std::any_of(layout.runs.begin(), layout.runs.end(), [&](const CodeRun& run) {
            return address >= run.first && address <= run.last && (address & 3u) == 0;
        });
        if (!inside) return "forced-unsupported address " + hex(address) + " is not in a code run";
    }
    return {};
}

// The highest word address used by the runs, the glue or the stub slots sizes the op table. The
// 32-bit stub sum cannot wrap here, because check_layout has bounded it.
uint32_t highest_address(const CodeSetLayout& layout) {
    uint32_t top = layout.block_address;
    for (const CodeRun& run : layout.runs) top = std::max(top, run.last);
    if (layout.glue.first <= layout.glue.last) top = std::max(top, layout.glue.last);
    if (layout.stub_count != 0)
        top = std::max(top, layout.stub_first + layout.stub_stride * (layout.stub_count - 1));
    return top;
}

bool is_float_carrier(OpKind kind) {
    return kind == OpKind::Lfd || kind == OpKind::Stfd || kind == OpKind::Stfdu;
}

// The stub slot index that `address` starts, or -1.
int64_t stub_slot(const CodeSetLayout& layout, uint32_t address) {
    // Example with stub_first 0x2000, stride 8 and count 3: 0x2008 gives slot 1, 0x2004 gives -1
    // because it is between slots, and 0x2018 gives -1 because its index 3 is past the count.
    if (layout.stub_count == 0 || address < layout.stub_first) return -1;
    const uint32_t offset = address - layout.stub_first;
    if (offset % layout.stub_stride != 0) return -1;
    const uint32_t index = offset / layout.stub_stride;
    return index < layout.stub_count ? int64_t{index} : -1;
}

}  // namespace

GuestProgramBuild guest_program_build(const CodeSetLayout& layout, const uint8_t* block, size_t block_size) {
    GuestProgramBuild result;
    // A null block is accepted only with size 0; check_layout then rejects any run, because no run
    // fits zero bytes.
    if (block == nullptr && block_size != 0) {
        result.error = "no code block";
        return result;
    }
    if (std::string problem = check_layout(layout, block_size); !problem.empty()) {
        result.error = problem;
        return result;
    }
    // Decode from a private copy, so nothing the caller does to its bytes later matters.
    const std::vector<uint8_t> copy(block, block + block_size);

    auto program = std::make_unique<GuestProgram>();
    program->base = layout.block_address;
    // For example, base 0x1000 and a top word at 0x1010 give 5 slots. Slots that are never decoded
    // stay NoCode.
    program->slot_count = (highest_address(layout) - layout.block_address) / 4 + 1;
    program->ops.assign(program->slot_count, DecodedOp{});
    ProgramDiagnostics& diag = result.diagnostics;

    std::vector<uint32_t> code_addresses;
    auto decode_range = [&](const CodeRun& run, uint32_t* counter) {
        // The counter is 64-bit so that a run ending at 0xFFFFFFFC terminates instead of wrapping
        // to 0.
        for (uint64_t address = run.first; address <= run.last; address += 4) {
            const auto a = static_cast<uint32_t>(address);
            const uint32_t word = read_word(copy, a - layout.block_address);
            DecodedOp op = decode_instruction(word, a, layout.extra_kinds);
            if (!layout.float_carriers && is_float_carrier(op.kind)) op = DecodedOp{OpKind::Unsupported};
            program->ops[(a - program->base) / 4] = op;
            code_addresses.push_back(a);
            ++*counter;
        }
    };
    for (const CodeRun& run : layout.runs) decode_range(run, &diag.instructions);
    if (layout.glue.first <= layout.glue.last) decode_range(layout.glue, &diag.glue_instructions);
    // Forced words are applied after decoding, so they replace whatever was decoded there.
    for (uint32_t address : layout.unsupported)
        program->ops[(address - program->base) / 4] = DecodedOp{OpKind::Unsupported};

    // Serve each stub slot that a direct branch targets. Stub slots are not
    // code of the block: they may overlap nothing that was decoded.
    for (uint32_t address : code_addresses) {
        const DecodedOp& op = program->ops[(address - program->base) / 4];
        if (!op_is_direct_branch(op.kind)) continue;
        if (stub_slot(layout, op.imm) < 0) continue;
        DecodedOp& stub = program->ops[(op.imm - program->base) / 4];
        if (stub.kind != OpKind::NoCode && stub.kind != OpKind::ImportStub) {
            result.error = "import stub slot " + hex(op.imm) + " overlaps code";
            return result;
        }
        if (stub.kind == OpKind::NoCode) ++diag.served_stubs;
        stub = DecodedOp{OpKind::ImportStub};
        if (op.kind == OpKind::Bl) ++diag.stub_calls;
    }

    // This pass runs after stub marking, so branches into served stub slots do not count as
    // branches without code.
    for (uint32_t address : code_addresses) {
        const DecodedOp& op = program->ops[(address - program->base) / 4];
        if (op.kind == OpKind::Unsupported) {
            ++diag.unsupported_words;
            diag.unsupported_addresses.push_back(address);
        }
        if (!op_is_direct_branch(op.kind)) continue;
        if (op.kind == OpKind::Bl && op.imm == layout.glue.first && layout.glue.first <= layout.glue.last)
            ++diag.glue_calls;
        // op_at returns null for targets outside the table or not on a word address.
        const DecodedOp* target = program->op_at(op.imm);
        if (target == nullptr || target->kind == OpKind::NoCode)
            diag.branches_without_code.push_back(address);
    }

    // Entries past the given hooks repeat the last given one, so the run loop can compare all
    // four. For example, hooks {A, B} become {A, B, B, B}. With no hooks, all entries are 0 and
    // hook_count is 0.
    program->hook_count = static_cast<uint32_t>(layout.live_hooks.size());
    for (size_t i = 0; i < kMaxLiveHooks; ++i)
        program->hooks[i] =
            layout.live_hooks.empty() ? 0 : layout.live_hooks[std::min(i, layout.live_hooks.size() - 1)];

    result.program = std::move(program);
    return result;
}

// Addresses outside the table or misaligned are reported with the NoCode name.
const char* guest_program_kind_name(const GuestProgram& program, uint32_t address) {
    const DecodedOp* op = program.op_at(address);
    return op_kind_name(op == nullptr ? OpKind::NoCode : op->kind);
}
