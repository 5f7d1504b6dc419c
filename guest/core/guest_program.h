// A guest program: PowerPC code decoded once, from a private copy of its code
// block, into an immutable table indexed by (pc - base) / 4. The game and the
// music plug-in are two programs run by one interpreter core; each carries its
// own code set (runs of code, forced-unsupported words, import stubs, glue),
// the instruction kinds it accepts beyond the common set, and the live-play
// hook addresses that apply to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "guest/core/decoded_op.h"
#include "guest/core/guest_state.h"

// An inclusive run of word addresses [first, last].
struct CodeRun {
    uint32_t first;
    uint32_t last;
};

// Instruction kinds outside the common set, accepted only by a program that
// names them.
enum GuestExtraKinds : uint32_t {
    kExtraNone = 0,
    kExtraLoadHalfZeroIndexed = 1u << 0,  // lhzx
};

// Everything that decides which addresses of a program have code.
struct CodeSetLayout {
    uint32_t block_address = 0;             // guest address of the code block's byte 0
    std::span<const CodeRun> runs;          // runs of instructions, ascending
    std::span<const uint32_t> unsupported;  // addresses inside the runs forced to stop with 2
    uint32_t stub_first = 0;                // first import stub slot
    uint32_t stub_stride = 0;               // bytes between slots
    uint32_t stub_count = 0;                // number of slots (0: no stub area)
    CodeRun glue{1, 0};                    // pointer-call glue, decoded as ordinary code (first > last: none)
    uint32_t extra_kinds = kExtraNone;     // GuestExtraKinds
    bool float_carriers = true;            // lfd, stfd, stfdu accepted (the game has them, the plug-in not)
    std::span<const uint32_t> live_hooks;  // at most 4; end a run when stop is kLivePlayStop
};

// What the decoder found, for diagnostics.
struct ProgramDiagnostics {
    uint32_t instructions = 0;       // words in the runs
    uint32_t glue_instructions = 0;  // words of the glue
    uint32_t served_stubs = 0;       // stub slots targeted by a direct branch
    uint32_t stub_calls = 0;         // bl into a stub slot (any direct branch serves the slot)
    uint32_t glue_calls = 0;         // bl into the glue's first word
    uint32_t unsupported_words = 0;  // words in runs or glue that stop with 2 (forced ones included)
    std::vector<uint32_t> unsupported_addresses;  // every unsupported word, forced ones included
    std::vector<uint32_t> branches_without_code;  // branch sites whose direct target has no code
};

inline constexpr size_t kMaxLiveHooks = 4;

// The decoded program: one op per word address from `base` on. Built only by
// guest_program_build and never changed afterwards.
class GuestProgram {
  public:
    uint32_t base = 0;           // guest address of ops[0]
    uint32_t slot_count = 0;     // ops.size()
    std::vector<DecodedOp> ops;  // NoCode where an address has no code
    uint32_t hook_count = 0;
    std::array<uint32_t, kMaxLiveHooks> hooks{};  // unused entries repeat hooks[0]

    // The op at `address`, or null when the address is outside the table or
    // not a multiple of 4.
    const DecodedOp* op_at(uint32_t address) const {
        const uint32_t offset = address - base;
        const uint32_t index = (offset >> 2) | (offset << 30);  // misaligned offsets land far out of range
        return index < slot_count ? &ops[index] : nullptr;
    }
};

// Result of building a program: the program, or null with a reason.
struct GuestProgramBuild {
    std::unique_ptr<const GuestProgram> program;
    std::string error;
    ProgramDiagnostics diagnostics;
};

// Decodes the program from `block` (its bytes are copied; later changes to
// them do not matter). Fails when a run, the glue or the stub area does not
// fit the block, runs overlap or are not ascending, or a forced address lies
// outside the runs.
GuestProgramBuild guest_program_build(const CodeSetLayout& layout, const uint8_t* block, size_t block_size);

// Runs `program` from control->pc until one of the run results (GuestRunResult).
// Writes only pc and steps of the run control.
int guest_program_run(const GuestProgram& program, GuestState* state, RunControl* control);

// The decoded kind at a guest address, for diagnostics and tests: the
// mnemonic of the instruction ("addi", "bl", "import-stub", "unsupported",
// "no-code", ...).
const char* guest_program_kind_name(const GuestProgram& program, uint32_t address);
