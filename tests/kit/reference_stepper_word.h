// Internals of the reference stepper: the instruction word's fields, the
// decoder's acceptance test and one instruction's execution.
#pragma once

#include <cstdint>

#include "guest/core/guest_program.h"
#include "guest/core/guest_state.h"

namespace reference_stepper {

// execute() result: the instruction completed and *next holds its successor.
constexpr int kContinue = -1;

inline uint32_t bits(uint32_t w, unsigned shift, unsigned width) {
    return (w >> shift) & ((1u << width) - 1u);
}
inline uint32_t sext16(uint32_t w) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w & 0xFFFFu)));
}

struct Word {
    uint32_t w;
    uint32_t op() const { return w >> 26; }
    uint32_t rt() const { return bits(w, 21, 5); }  // rD, rS, BO
    uint32_t ra() const { return bits(w, 16, 5); }  // rA, BI
    uint32_t rb() const { return bits(w, 11, 5); }  // rB, SH
    uint32_t mb() const { return bits(w, 6, 5); }
    uint32_t me() const { return bits(w, 1, 5); }
    uint32_t xo() const { return bits(w, 1, 10); }  // with OE as its top bit for XO-forms
    uint32_t rc() const { return w & 1u; }
    uint32_t simm() const { return sext16(w); }
    uint32_t uimm() const { return w & 0xFFFFu; }
};

// True when the decoder accepts `i` as a supported instruction of a program
// with the code set `layout` (its extra kinds and floating-point carriers).
bool valid(const Word& i, const CodeSetLayout& layout);
// The absolute target of a b or bl word at `at`.
uint32_t branch_target(uint32_t word, uint32_t at);
// The absolute target of an accepted direct branch (b, bl, bc, bdnz) at `at`.
bool direct_branch_target(uint32_t word, uint32_t at, const CodeSetLayout& layout, uint32_t* target);
// Executes an accepted instruction at `pc`: kContinue with *next set, or a run result.
int execute(const Word& i, GuestState* s, uint32_t pc, uint32_t* next);

}  // namespace reference_stepper
