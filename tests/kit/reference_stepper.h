// A plain reference interpreter for differential tests of the guest core.
// It decodes the instruction word from its own copy of the code block on
// every step and keeps nothing between steps, so it is slow and obviously
// follows the machine's rules: the head tests before every instruction, the
// instruction semantics, the refused encodings and the run results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guest/core/guest_program.h"
#include "guest/core/guest_state.h"

// Runs from control->pc until a run result (GuestRunResult), like
// guest_program_run on a program built from `layout` and `block_copy`
// (whose byte 0 is at layout.block_address).
int reference_run(const CodeSetLayout& layout, const std::vector<uint8_t>& block_copy, GuestState* state,
                  RunControl* control);

// True when the reference decoder accepts `word` as a supported instruction
// of a program with the code set `layout` (its extra kinds and whether it has
// floating-point carriers; the addresses play no part).
bool reference_decodes(uint32_t word, const CodeSetLayout& layout);

// ---- Twin runs: the core and the reference on identical starting states ----

// Everything a run may change, kept by value so two runs can be compared.
struct MachineState {
    GuestState regs{};  // bytes is repointed at `memory` before each run
    std::vector<uint8_t> memory;
    RunControl control{};
    int result = -1;
};

// A machine over zero-filled memory [base, base + size) with current_vref -42.
MachineState make_machine(uint32_t base, uint32_t size);

// Big-endian word access to a machine's memory (test errors outside it).
void machine_write32(MachineState* m, uint32_t address, uint32_t value);
uint32_t machine_read32(const MachineState& m, uint32_t address);

// Runs the core program or the reference on `m`, storing the result in m->result.
int run_core(const GuestProgram& program, MachineState* m);
int run_reference(const CodeSetLayout& layout, const std::vector<uint8_t>& block, MachineState* m);

// An empty string when the machines are equal in every register, the run
// control, the result and every memory byte; otherwise a hex listing of the
// differences.
std::string machine_difference(const MachineState& expected, const MachineState& actual);
// All registers and the run control in hex, for failure messages.
std::string describe_machine(const MachineState& m);
