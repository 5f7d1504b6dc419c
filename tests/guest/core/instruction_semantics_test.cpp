// Every supported instruction kind with its edge cases, as tiny programs with
// their expected registers and memory written beside them. Each case runs
// through the core and through the reference stepper, and both must end in
// exactly the expected state: the registers a case lists changed, every other
// register, every other memory byte, the other CR fields and XER unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "guest/core/guest_program.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/kit/reference_stepper.h"

namespace {

using namespace ppc_asm;

// Guest address of the first memory byte; kCode and kData both sit inside the block, so every
// case's code and data share one memory.
constexpr uint32_t kBase = 0x10000000u;
// kEnd is the first address past memory, so load and store cases use a base register of kEnd with
// negative displacements to hit the last valid bytes and the first faulting ones.
constexpr uint32_t kSize = 0x10000u;  // 64 KiB: the end of memory is cheap to reach
constexpr uint32_t kEnd = kBase + kSize;
// Placed 0x100 above kBase so the backward branch target kCode - 0x40 = 0x100000C0 is still inside
// memory.
constexpr uint32_t kCode = 0x10000100u;
// Far from kCode, so a case's stores cannot overwrite its own instruction.
constexpr uint32_t kData = 0x10008000u;

// Register ids: 0..31 general, then the special registers, then f0..f31.
enum : int { kLr = 32, kCtr, kCr, kXer, kF0 = 40 };
// Maps FPR n to its register id, e.g. f(1) = 41; set_reg turns the id back into fpr[1] and keeps
// all 64 bits.
constexpr int f(int n) {
    return kF0 + n;
}

// One register with its value, by the id scheme above; the value is 64 bits only so it can carry
// raw FPR bits, and set_reg truncates it to 32 bits for every other register.
struct Set {
    int reg;
    uint64_t value;
};
// A big-endian value in memory: put_mem writes the low `size` bytes of value, most significant
// first, so {d, 2, 0xFFFE} puts 0xFF at d and 0xFE at d + 1.
struct Mem {
    uint32_t address;
    uint32_t size;  // 1, 2 or 4 bytes, big-endian
    uint32_t value;
};

// The field order matters, because one() and ByteSumLoop fill it by braces: name, code, in,
// mem_in, out, mem_out. The defaults describe a single instruction that completes: a budget of one
// step, ending with kRunBudgetUsed at the next word after one step.
struct SemanticsCase {
    const char* name;
    std::vector<uint32_t> code;  // placed at kCode
    std::vector<Set> in;
    std::vector<Mem> mem_in;
    std::vector<Set> out;  // every register the run changes
    std::vector<Mem> mem_out;
    // Steps the run may take; check_case places it in the third control field.
    uint32_t budget = 1;
    int result = kRunBudgetUsed;
    uint32_t pc = kCode + 4;
    uint32_t steps = 1;
};

// The other CR fields carry a pattern that no instruction may disturb.
constexpr uint32_t kCrOthers = 0x01234567u;

// The parameters take registers out before memory in, while the struct holds mem_in before out;
// the braces below reorder them, so at call sites the fifth argument is memory in and the sixth
// memory out.
SemanticsCase one(const char* name, uint32_t word, std::vector<Set> in, std::vector<Set> out,
                  std::vector<Mem> mem_in = {}, std::vector<Mem> mem_out = {}) {
    return {name, {word}, std::move(in), std::move(mem_in), std::move(out), std::move(mem_out)};
}
// An instruction that ends the run with `result` at itself, after one step.
SemanticsCase stops(const char* name, uint32_t word, int result, std::vector<Set> in,
                    std::vector<Mem> mem_in = {}, std::vector<Set> out = {}, std::vector<Mem> mem_out = {}) {
    // The argument order matches one()'s signature, not stops()'s own, so mem_in and out land in
    // the right fields.
    SemanticsCase c = one(name, word, std::move(in), std::move(out), std::move(mem_in), std::move(mem_out));
    // The instruction does not complete: pc stays at kCode, yet the step still counts, so steps
    // keeps its default of 1.
    c.result = result;
    c.pc = kCode;
    return c;
}
// A branch that completes in its single step: result stays kRunBudgetUsed and only pc moves, to
// `target`.
SemanticsCase jumps(const char* name, uint32_t word, uint32_t target, std::vector<Set> in,
                    std::vector<Set> out) {
    SemanticsCase c = one(name, word, std::move(in), std::move(out));
    // For a branch not taken the case uses one() instead, whose pc is kCode + 4.
    c.pc = target;
    return c;
}

// Puts a 4-bit code into CR field 0 (bits 28-31) over the untouched pattern; the pattern's top
// nibble is zero, so the OR is exact: cr0(EQ | SO) = 0x31234567.
constexpr uint64_t cr0(uint32_t code) {
    return kCrOthers | (uint64_t{code} << 28);
}
// Bit values inside one CR field, LT as its most significant bit.
constexpr uint32_t LT = 8, GT = 4, EQ = 2, SO = 1;

// Expected values follow 32-bit wrapping and XER CA rules. For example, "subfe without CA"
// computes rB + ~rA + CA = 10 + 0xFFFFFFFC + 0 = 6 with a carry out, so CA becomes set; "mulli
// negative" gives 3 * -100 = -300 = 0xFFFFFED4. The divide-by-zero and overflow cases expect
// kRunNoCode at the instruction with every register, including CR, unchanged.
std::vector<SemanticsCase> arithmetic_cases() {
    return {
        one("addi negative", addi(3, 4, -5), {{4, 10}}, {{3, 5}}),
        one("addi copy", addi(3, 4, 0), {{4, 0xDEADBEEF}}, {{3, 0xDEADBEEF}}),
        one("li ignores r0", li(3, -1), {{0, 0x1234}}, {{3, 0xFFFFFFFF}}),
        one("addi wraps", addi(3, 4, 1), {{4, 0xFFFFFFFF}}, {{3, 0}}),
        one("addis", addis(3, 4, -1), {{4, 0x12345678}}, {{3, 0x12335678}}),
        one("lis ignores r0", lis(3, 0x1002), {{0, 0x1234}}, {{3, 0x10020000}}),
        one("add wraps", add(3, 4, 5), {{4, 0xFFFFFFFF}, {5, 2}}, {{3, 1}}),
        one("subf is rB - rA", subf(3, 4, 5), {{4, 3}, {5, 10}}, {{3, 7}}),
        one("subf. negative", subf_dot(3, 4, 5), {{4, 10}, {5, 3}}, {{3, 0xFFFFFFF9}, {kCr, cr0(LT)}}),
        one("subf. zero with SO", subf_dot(3, 4, 5), {{4, 9}, {5, 9}, {kXer, kXerSo}},
            {{3, 0}, {kCr, cr0(EQ | SO)}}),
        one("neg", neg(3, 4), {{4, 5}}, {{3, 0xFFFFFFFB}}),
        one("neg of most negative", neg(3, 4), {{4, 0x80000000}}, {{3, 0x80000000}}),
        one("mullw low bits", mullw(3, 4, 5), {{4, 0x10000}, {5, 0x10001}}, {{3, 0x10000}}),
        one("mullw signed", mullw(3, 4, 5), {{4, 0xFFFFFFFD}, {5, 7}}, {{3, 0xFFFFFFEB}}),
        one("mullw. positive", mullw_dot(3, 4, 5), {{4, 6}, {5, 7}}, {{3, 42}, {kCr, cr0(GT)}}),
        one("mulli negative", mulli(3, 4, -100), {{4, 3}}, {{3, 0xFFFFFED4}}),
        one("divw -7 / 2", divw(3, 4, 5), {{4, 0xFFFFFFF9}, {5, 2}}, {{3, 0xFFFFFFFD}}),
        one("divw 7 / -2", divw(3, 4, 5), {{4, 7}, {5, 0xFFFFFFFE}}, {{3, 0xFFFFFFFD}}),
        one("divw most negative / 1", divw(3, 4, 5), {{4, 0x80000000}, {5, 1}}, {{3, 0x80000000}}),
        stops("divw by zero", divw(3, 4, 5), kRunNoCode, {{4, 7}, {5, 0}}),
        stops("divw overflow", divw(3, 4, 5), kRunNoCode, {{4, 0x80000000}, {5, 0xFFFFFFFF}}),
        one("divwu", divwu(3, 4, 5), {{4, 0xFFFFFFFF}, {5, 2}}, {{3, 0x7FFFFFFF}}),
        stops("divwu by zero", divwu(3, 4, 5), kRunNoCode, {{4, 7}, {5, 0}}),
        stops("divwu. by zero keeps cr", divwu_dot(3, 4, 5), kRunNoCode, {{4, 7}, {5, 0}}),
        one("divwu. zero", divwu_dot(3, 4, 5), {{4, 1}, {5, 2}}, {{3, 0}, {kCr, cr0(EQ)}}),
        one("divwu. large is negative", divwu_dot(3, 4, 5), {{4, 0xFFFFFFFF}, {5, 1}},
            {{3, 0xFFFFFFFF}, {kCr, cr0(LT)}}),
        one("addic no carry clears CA", addic(3, 4, -1), {{4, 0}, {kXer, kXerCa}},
            {{3, 0xFFFFFFFF}, {kXer, 0}}),
        one("addic carry", addic(3, 4, -1), {{4, 1}}, {{3, 0}, {kXer, kXerCa}}),
        one("addic. carry and EQ", addic_dot(3, 4, 1), {{4, 0xFFFFFFFF}},
            {{3, 0}, {kXer, kXerCa}, {kCr, cr0(EQ)}}),
        one("addze all ones with CA", addze(3, 4), {{4, 0xFFFFFFFF}, {kXer, kXerCa}},
            {{3, 0}, {kXer, kXerCa}}),
        one("addze adds CA", addze(3, 4), {{4, 5}, {kXer, kXerCa | kXerSo}}, {{3, 6}, {kXer, kXerSo}}),
        one("addze without CA", addze(3, 4), {{4, 5}}, {{3, 5}}),
        one("subfc borrow-free", subfc(3, 4, 5), {{4, 3}, {5, 10}}, {{3, 7}, {kXer, kXerCa}}),
        one("subfc borrow", subfc(3, 4, 5), {{4, 10}, {5, 3}, {kXer, kXerCa}}, {{3, 0xFFFFFFF9}, {kXer, 0}}),
        one("subfc zeros", subfc(3, 4, 5), {{4, 0}, {5, 0}}, {{3, 0}, {kXer, kXerCa}}),
        one("subfe with CA", subfe(3, 4, 5), {{4, 3}, {5, 10}, {kXer, kXerCa}}, {{3, 7}, {kXer, kXerCa}}),
        one("subfe without CA", subfe(3, 4, 5), {{4, 3}, {5, 10}}, {{3, 6}, {kXer, kXerCa}}),
        one("subfe zeros without CA", subfe(3, 4, 5), {{4, 0}, {5, 0}}, {{3, 0xFFFFFFFF}}),
        one("subfic equal", subfic(3, 4, 10), {{4, 10}}, {{3, 0}, {kXer, kXerCa}}),
        one("subfic greater", subfic(3, 4, 10), {{4, 11}, {kXer, kXerCa}}, {{3, 0xFFFFFFFF}, {kXer, 0}}),
        one("subfic zero", subfic(3, 4, 10), {{4, 0}}, {{3, 10}, {kXer, kXerCa}}),
        one("subfic negative immediate", subfic(3, 4, -1), {{4, 0xFFFFFFFF}}, {{3, 0}, {kXer, kXerCa}}),
    };
}

// Rotate masks may wrap: rlwinm with MB 30 and ME 1 keeps bits 30, 31, 0 and 1, giving 0xC0000003.
// srw uses six bits of rB, so 32 through 63 give zero while 64 acts as a shift by 0. srawi sets CA
// only when the source is negative and a one bit is shifted out: -1 by 1 loses a 1 and sets CA,
// while -2 by 1 loses a 0 and clears it.
std::vector<SemanticsCase> logic_cases() {
    return {
        one("mr", mr(3, 31), {{31, 0xCAFEF00D}}, {{3, 0xCAFEF00D}}),
        one("mr. zero", mr_dot(3, 4), {{4, 0}}, {{3, 0}, {kCr, cr0(EQ)}}),
        one("mr. negative", mr_dot(3, 4), {{4, 0x80000000}}, {{3, 0x80000000}, {kCr, cr0(LT)}}),
        one("or", or_(3, 4, 5), {{4, 0xF0F00000}, {5, 0x0000F0F0}}, {{3, 0xF0F0F0F0}}),
        one("ori zero-extends", ori(3, 4, 0xFFFF), {{4, 0x12340000}}, {{3, 0x1234FFFF}}),
        one("and", and_(3, 4, 5), {{4, 0xFF00FF00}, {5, 0x0FF00FF0}}, {{3, 0x0F000F00}}),
        one("andi. positive", andi_dot(3, 4, 0xFF), {{4, 0xFFFF1234}}, {{3, 0x34}, {kCr, cr0(GT)}}),
        one("andi. zero with SO", andi_dot(3, 4, 0xFF), {{4, 0xFF00}, {kXer, kXerSo}},
            {{3, 0}, {kCr, cr0(EQ | SO)}}),
        one("andi. high mask", andi_dot(3, 4, 0x8000), {{4, 0xFFFFFFFF}}, {{3, 0x8000}, {kCr, cr0(GT)}}),
        one("extsh negative", extsh(3, 4), {{4, 0x00008000}}, {{3, 0xFFFF8000}}),
        one("extsh positive", extsh(3, 4), {{4, 0x12347FFF}}, {{3, 0x7FFF}}),
        one("extsh. negative", extsh_dot(3, 4), {{4, 0xFFFE}}, {{3, 0xFFFFFFFE}, {kCr, cr0(LT)}}),
        one("extsb negative", extsb(3, 4), {{4, 0x12345680}}, {{3, 0xFFFFFF80}}),
        one("extsb. positive", extsb_dot(3, 4), {{4, 0xFFFFFF7F}}, {{3, 0x7F}, {kCr, cr0(GT)}}),
        one("extsb. zero", extsb_dot(3, 4), {{4, 0x100}}, {{3, 0}, {kCr, cr0(EQ)}}),
        one("cntlzw of 0", cntlzw(3, 4), {{4, 0}}, {{3, 32}}),
        one("cntlzw of top bit", cntlzw(3, 4), {{4, 0x80000000}}, {{3, 0}}),
        one("cntlzw of 1", cntlzw(3, 4), {{4, 1}}, {{3, 31}}),
        one("rlwinm plain mask", rlwinm(3, 4, 0, 24, 31), {{4, 0x12345678}}, {{3, 0x78}}),
        one("rlwinm left shift", rlwinm(3, 4, 2, 0, 29), {{4, 0x40000001}}, {{3, 4}}),
        one("rlwinm right shift", rlwinm(3, 4, 28, 4, 31), {{4, 0x12345678}}, {{3, 0x01234567}}),
        one("rlwinm wrapping mask", rlwinm(3, 4, 0, 30, 1), {{4, 0xFFFFFFFF}}, {{3, 0xC0000003}}),
        one("rlwinm rotate", rlwinm(3, 4, 8, 0, 31), {{4, 0x12345678}}, {{3, 0x34567812}}),
        one("rlwinm single bit", rlwinm(3, 4, 0, 0, 0), {{4, 0xFFFFFFFF}}, {{3, 0x80000000}}),
        one("rlwinm. zero", rlwinm_dot(3, 4, 0, 24, 31), {{4, 0x1200}}, {{3, 0}, {kCr, cr0(EQ)}}),
        one("rlwinm. negative", rlwinm_dot(3, 4, 31, 0, 0), {{4, 1}}, {{3, 0x80000000}, {kCr, cr0(LT)}}),
        one("rlwimi inserts", rlwimi(3, 4, 16, 0, 15), {{3, 0xAAAABBBB}, {4, 0x12345678}}, {{3, 0x5678BBBB}}),
        one("rlwimi wrapping", rlwimi(3, 4, 0, 28, 3), {{3, 0x00000000}, {4, 0xFFFFFFFF}}, {{3, 0xF000000F}}),
        one("srawi -1 by 1", srawi(3, 4, 1), {{4, 0xFFFFFFFF}}, {{3, 0xFFFFFFFF}, {kXer, kXerCa}}),
        one("srawi -2 by 1", srawi(3, 4, 1), {{4, 0xFFFFFFFE}, {kXer, kXerCa}}, {{3, 0xFFFFFFFF}, {kXer, 0}}),
        one("srawi 3 by 1", srawi(3, 4, 1), {{4, 3}, {kXer, kXerCa}}, {{3, 1}, {kXer, 0}}),
        one("srawi by 0", srawi(3, 4, 0), {{4, 0x80000001}, {kXer, kXerCa}}, {{3, 0x80000001}, {kXer, 0}}),
        one("srawi by 31", srawi(3, 4, 31), {{4, 0x80000000}}, {{3, 0xFFFFFFFF}}),
        one("srawi. negative", srawi_dot(3, 4, 4), {{4, 0xFFFFFF01}},
            {{3, 0xFFFFFFF0}, {kXer, kXerCa}, {kCr, cr0(LT)}}),
        one("srw by 4", srw(3, 4, 5), {{4, 0x80000000}, {5, 4}}, {{3, 0x08000000}}),
        one("srw by 32", srw(3, 4, 5), {{4, 0xFFFFFFFF}, {5, 32}}, {{3, 0}}),
        one("srw by 63", srw(3, 4, 5), {{4, 0xFFFFFFFF}, {5, 63}}, {{3, 0}}),
        one("srw by 64 keeps rS", srw(3, 4, 5), {{4, 0xFFFFFFFF}, {5, 64}}, {{3, 0xFFFFFFFF}}),
    };
}

// The same bits compare differently signed and unsigned (0xFFFFFFFF is less than 1 for cmpw but
// greater for cmplw); each compare replaces all four cr0 bits, with SO copied from XER.
std::vector<SemanticsCase> compare_cases() {
    return {
        one("cmpw less", cmpw(3, 4), {{3, 0xFFFFFFFF}, {4, 1}}, {{kCr, cr0(LT)}}),
        one("cmpw greater", cmpw(3, 4), {{3, 1}, {4, 0xFFFFFFFF}}, {{kCr, cr0(GT)}}),
        one("cmpw equal", cmpw(3, 4), {{3, 5}, {4, 5}}, {{kCr, cr0(EQ)}}),
        one("cmplw unsigned", cmplw(3, 4), {{3, 0xFFFFFFFF}, {4, 1}}, {{kCr, cr0(GT)}}),
        one("cmpwi most negative vs 0", cmpwi(3, 0), {{3, 0x80000000}}, {{kCr, cr0(LT)}}),
        one("cmpwi negative immediate", cmpwi(3, -1), {{3, 0xFFFFFFFF}}, {{kCr, cr0(EQ)}}),
        one("cmplwi 0 never LT", cmplwi(3, 0), {{3, 0x80000000}}, {{kCr, cr0(GT)}}),
        one("cmplwi 0 equal", cmplwi(3, 0), {{3, 0}}, {{kCr, cr0(EQ)}}),
        one("cmplwi zero-extends", cmplwi(3, 0xFFFF), {{3, 0xFFFF}}, {{kCr, cr0(EQ)}}),
        one("cmpw keeps SO", cmpw(3, 4), {{3, 1}, {4, 2}, {kXer, kXerSo}}, {{kCr, cr0(LT | SO)}}),
        one("cmplwi keeps SO", cmplwi(3, 7), {{3, 7}, {kXer, kXerSo}}, {{kCr, cr0(EQ | SO)}}),
        one("compare clears old cr0", cmpwi(3, 0), {{3, 1}, {kCr, kCrOthers | 0xF0000000u}},
            {{kCr, cr0(GT)}}),
        one("compare without SO clears SO", cmpwi(3, 0), {{3, 0}, {kCr, kCrOthers | 0x10000000u}},
            {{kCr, cr0(EQ)}}),
    };
}

std::vector<SemanticsCase> branch_cases() {
    // Both targets stay inside memory: fwd is 0x10000140 and back is 0x100000C0.
    const uint32_t fwd = kCode + 0x40, back = kCode - 0x40;
    // `none` leaves cr0 all clear, so bgt is not taken while ble, which branches when GT is clear,
    // is.
    const uint64_t lt = cr0(LT), gt = cr0(GT), eq = cr0(EQ), none = kCrOthers;
    return {
        jumps("b forward", b(kCode, fwd), fwd, {}, {}),
        jumps("b backward", b(kCode, back), back, {}, {}),
        jumps("bl links", bl(kCode, fwd), fwd, {}, {{kLr, kCode + 4}}),
        jumps("beq taken", beq(kCode, fwd), fwd, {{kCr, eq}}, {}),
        one("beq not taken", beq(kCode, fwd), {{kCr, lt}}, {}),
        jumps("bne taken", bne(kCode, back), back, {{kCr, gt}}, {}),
        one("bne not taken", bne(kCode, back), {{kCr, eq}}, {}),
        jumps("blt taken", blt(kCode, fwd), fwd, {{kCr, lt}}, {}),
        one("blt not taken", blt(kCode, fwd), {{kCr, eq}}, {}),
        jumps("bge taken", bge(kCode, fwd), fwd, {{kCr, gt}}, {}),
        one("bge not taken", bge(kCode, fwd), {{kCr, lt}}, {}),
        jumps("bgt taken", bgt(kCode, fwd), fwd, {{kCr, gt}}, {}),
        one("bgt not taken", bgt(kCode, fwd), {{kCr, none}}, {}),
        jumps("ble taken", ble(kCode, fwd), fwd, {{kCr, none}}, {}),
        one("ble not taken", ble(kCode, fwd), {{kCr, gt}}, {}),
        jumps("bc ignores other fields", beq(kCode, fwd), fwd, {{kCr, eq | 0x0FFFFFFF}}, {}),
        one("bdnz falls through at 1", bdnz(kCode, back), {{kCtr, 1}}, {{kCtr, 0}}),
        jumps("bdnz at 0 wraps and branches", bdnz(kCode, back), back, {{kCtr, 0}}, {{kCtr, 0xFFFFFFFF}}),
        jumps("bdnz counts down", bdnz(kCode, back), back, {{kCtr, 5}}, {{kCtr, 4}}),
        jumps("blr masks", blr(), 0x0BADF00C, {{kLr, 0x0BADF00D}}, {}),
        jumps("beqlr taken", beqlr(), 0x10000203 & ~3u, {{kLr, 0x10000203}, {kCr, eq}}, {}),
        one("beqlr not taken", beqlr(), {{kLr, 0x10000200}, {kCr, gt}}, {}),
        jumps("bnelr taken", bnelr(), 0x10000200, {{kLr, 0x10000200}, {kCr, lt}}, {}),
        one("bnelr not taken", bnelr(), {{kLr, 0x10000200}, {kCr, eq}}, {}),
        jumps("bltlr taken", bltlr(), 0x10000200, {{kLr, 0x10000200}, {kCr, lt}}, {}),
        one("bltlr not taken", bltlr(), {{kLr, 0x10000200}, {kCr, gt}}, {}),
        jumps("bgelr taken", bgelr(), 0x10000200, {{kLr, 0x10000200}, {kCr, eq}}, {}),
        one("bgelr not taken", bgelr(), {{kLr, 0x10000200}, {kCr, lt}}, {}),
        jumps("bgtlr taken", bgtlr(), 0x10000200, {{kLr, 0x10000200}, {kCr, gt}}, {}),
        one("bgtlr not taken", bgtlr(), {{kLr, 0x10000200}, {kCr, eq}}, {}),
        jumps("blelr taken", blelr(), 0x10000200, {{kLr, 0x10000200}, {kCr, lt}}, {}),
        one("blelr not taken", blelr(), {{kLr, 0x10000200}, {kCr, gt}}, {}),
        jumps("bctr masks", bctr(), 0x10000200, {{kCtr, 0x10000203}}, {}),
        one("mflr", mflr(5), {{kLr, 0x12345678}}, {{5, 0x12345678}}),
        one("mtlr", mtlr(5), {{5, 0x87654321}}, {{kLr, 0x87654321}}),
        one("mtctr", mtctr(5), {{5, 0x87654321}}, {{kCtr, 0x87654321}}),
    };
}

// The expectations fix the alignment rules. Word loads and stores and lfd and stfd accept
// unaligned addresses; halfword ones fault when misaligned; lmw and stmw fault on a misaligned
// address before moving anything; update forms leave rA unchanged on a fault. For "lmw r24 fourth
// word outside" the address is kEnd + 20 - 32 = kEnd - 12, so r24 to r26 load and the fourth word,
// at kEnd, faults with those loads kept.
std::vector<SemanticsCase> load_store_cases() {
    // The case list below uses d as a short name for the data address.
    constexpr uint32_t d = kData;
    return {
        one("lwz unaligned", lwz(3, 1, 4), {{4, d}}, {{3, 0x11223344}},
            {{d, 4, 0x00112233}, {d + 4, 4, 0x44000000}}),
        one("lwz at end - 4", lwz(3, -4, 4), {{4, kEnd}}, {{3, 0xA1B2C3D4}}, {{kEnd - 4, 4, 0xA1B2C3D4}}),
        stops("lwz at end - 3 faults", lwz(3, -3, 4), kRunMemoryFault, {{4, kEnd}}),
        stops("lwz below base faults", lwz(3, -4, 4), kRunMemoryFault, {{4, kBase}}),
        one("lwzx", lwzx(3, 4, 5), {{4, d}, {5, 8}}, {{3, 0xCAFEBABE}}, {{d + 8, 4, 0xCAFEBABE}}),
        one("lwzu updates rA", lwzu(3, 8, 4), {{4, d}}, {{3, 0x01020304}, {4, d + 8}},
            {{d + 8, 4, 0x01020304}}),
        stops("lwzu fault keeps rA", lwzu(3, -2, 4), kRunMemoryFault, {{4, kEnd}}),
        one("lha sign-extends", lha(3, 0, 4), {{4, d}}, {{3, 0xFFFFFFFE}}, {{d, 2, 0xFFFE}}),
        one("lhz zero-extends", lhz(3, 0, 4), {{4, d}}, {{3, 0x0000FFFE}}, {{d, 2, 0xFFFE}}),
        one("lhz at end - 2", lhz(3, -2, 4), {{4, kEnd}}, {{3, 0x8001}}, {{kEnd - 2, 2, 0x8001}}),
        stops("lha misaligned faults", lha(3, 1, 4), kRunMemoryFault, {{4, d}}),
        stops("lhz misaligned faults", lhz(3, 1, 4), kRunMemoryFault, {{4, d}}),
        stops("lhz at end - 1 faults", lhz(3, -1, 4), kRunMemoryFault, {{4, kEnd}}),
        one("lhax", lhax(3, 4, 5), {{4, d}, {5, 2}}, {{3, 0xFFFF8000}}, {{d + 2, 2, 0x8000}}),
        stops("lhax misaligned faults", lhax(3, 4, 5), kRunMemoryFault, {{4, d}, {5, 3}}),
        one("lbz at end - 1", lbz(3, -1, 4), {{4, kEnd}}, {{3, 0xFF}}, {{kEnd - 1, 1, 0xFF}}),
        stops("lbz at end faults", lbz(3, 0, 4), kRunMemoryFault, {{4, kEnd}}),
        one("lbzx", lbzx(3, 4, 5), {{4, d}, {5, 3}}, {{3, 0x80}}, {{d + 3, 1, 0x80}}),
        one("lbzu updates rA", lbzu(3, -1, 4), {{4, d + 1}}, {{3, 0x7F}, {4, d}}, {{d, 1, 0x7F}}),
        stops("lbzu fault keeps rA", lbzu(3, -1, 4), kRunMemoryFault, {{4, kBase}}),
        one("stw unaligned", stw(3, 3, 4), {{3, 0x11223344}, {4, d}}, {}, {},
            {{d, 4, 0x00000011}, {d + 4, 4, 0x22334400}}),
        stops("stw at end - 3 faults", stw(3, -3, 4), kRunMemoryFault, {{3, 0xFFFFFFFF}, {4, kEnd}}),
        one("stwx", stwx(3, 4, 5), {{3, 0xA5A5A5A5}, {4, d}, {5, 4}}, {}, {}, {{d + 4, 4, 0xA5A5A5A5}}),
        one("stwu pushes old r1", stwu(1, -64, 1), {{1, d + 0x100}}, {{1, d + 0xC0}}, {},
            {{d + 0xC0, 4, d + 0x100}}),
        stops("stwu fault keeps r1", stwu(1, -64, 1), kRunMemoryFault, {{1, kBase + 0x20}}),
        one("sth low half", sth(3, 2, 4), {{3, 0x12345678}, {4, d}}, {}, {}, {{d, 4, 0x00005678}}),
        stops("sth misaligned faults", sth(3, 1, 4), kRunMemoryFault, {{3, 0x12345678}, {4, d}}),
        one("sthx", sthx(3, 4, 5), {{3, 0xFFFF}, {4, d}, {5, 6}}, {}, {}, {{d + 4, 4, 0x0000FFFF}}),
        one("stb low byte", stb(3, -1, 4), {{3, 0x123456AB}, {4, kEnd}}, {}, {}, {{kEnd - 1, 1, 0xAB}}),
        stops("stb below base faults", stb(3, -1, 4), kRunMemoryFault, {{3, 1}, {4, kBase}}),
        one("stbx", stbx(3, 4, 5), {{3, 0xEE}, {4, d}, {5, 1}}, {}, {}, {{d, 4, 0x00EE0000}}),
        one("stbu updates rA", stbu(3, 5, 4), {{3, 0x42}, {4, d}}, {{4, d + 5}}, {},
            {{d + 4, 4, 0x00420000}}),
        one("lmw loads to r31", lmw(29, 8, 4), {{4, d}}, {{29, 0x29}, {30, 0x30}, {31, 0x31}},
            {{d + 8, 4, 0x29}, {d + 12, 4, 0x30}, {d + 16, 4, 0x31}}),
        stops("lmw r24 fourth word outside", lmw(24, -32, 1), kRunMemoryFault, {{1, kEnd + 20}},
              {{kEnd - 12, 4, 0x24}, {kEnd - 8, 4, 0x25}, {kEnd - 4, 4, 0x26}},
              {{24, 0x24}, {25, 0x25}, {26, 0x26}}),
        stops("lmw misaligned loads nothing", lmw(30, 2, 4), kRunMemoryFault, {{4, d}}, {{d, 4, 0xFFFFFFFF}}),
        one("stmw stores to r31", stmw(30, -8, 1), {{1, d + 8}, {30, 0x30303030}, {31, 0x31313131}}, {}, {},
            {{d, 4, 0x30303030}, {d + 4, 4, 0x31313131}}),
        stops("stmw fifth of eight outside", stmw(24, 0, 4), kRunMemoryFault,
              {{4, kEnd - 16}, {24, 0x24}, {25, 0x25}, {26, 0x26}, {27, 0x27}, {28, 0x28}}, {}, {},
              {{kEnd - 16, 4, 0x24}, {kEnd - 12, 4, 0x25}, {kEnd - 8, 4, 0x26}, {kEnd - 4, 4, 0x27}}),
        stops("stmw misaligned stores nothing", stmw(30, 1, 4), kRunMemoryFault, {{4, d}, {30, 1}, {31, 2}}),
        one("lfd raw bits, unaligned", lfd(1, 1, 4), {{4, d}}, {{f(1), 0x0123456789ABCDEFull}},
            {{d, 4, 0x00012345}, {d + 4, 4, 0x6789ABCD}, {d + 8, 1, 0xEF}}),
        stops("lfd at end - 7 faults", lfd(1, -7, 4), kRunMemoryFault, {{4, kEnd}}),
        one("stfd", stfd(31, -8, 4), {{4, kEnd}, {f(31), 0xFEDCBA9876543210ull}}, {}, {},
            {{kEnd - 8, 4, 0xFEDCBA98}, {kEnd - 4, 4, 0x76543210}}),
        one("stfdu updates rA", stfdu(0, 8, 4), {{4, d}, {f(0), 0x1111222233334444ull}}, {{4, d + 8}}, {},
            {{d + 8, 4, 0x11112222}, {d + 12, 4, 0x33334444}}),
        stops("stfdu fault keeps rA", stfdu(0, -4, 4), kRunMemoryFault, {{4, kEnd}, {f(0), 1}}),
    };
}

// Ids below 32 are general registers, 32 to 35 the special registers, and every other id is taken
// as an FPR index reg - kF0.
void set_reg(GuestState* s, int reg, uint64_t value) {
    if (reg < 32)
        s->r[reg] = static_cast<uint32_t>(value);
    else if (reg == kLr)
        s->lr = static_cast<uint32_t>(value);
    else if (reg == kCtr)
        s->ctr = static_cast<uint32_t>(value);
    else if (reg == kCr)
        s->cr = static_cast<uint32_t>(value);
    else if (reg == kXer)
        s->xer = static_cast<uint32_t>(value);
    else
        s->fpr[reg - kF0] = value;
}

// Converts the guest address to an offset from the memory base; for example, {kEnd - 1, 1, 0xFF}
// writes one byte at offset 0xFFFF, the last byte of the 64 KiB.
void put_mem(MachineState* m, const Mem& w) {
    // The byte loop shifts out the highest requested byte first, giving big-endian order.
    const size_t o = w.address - m->regs.base;
    for (uint32_t i = 0; i < w.size; ++i)
        m->memory.at(o + i) = static_cast<uint8_t>(w.value >> (8 * (w.size - 1 - i)));
}

// The starting machine: every register holds a distinct value, so a write to
// the wrong register shows; then the case's own values.
MachineState start_machine(const SemanticsCase& c) {
    // The machine starts with kSize bytes of memory at kBase, the same size as kSize and kEnd
    // assume.
    MachineState m = make_machine(kBase, kSize);
    for (uint32_t i = 0; i < 32; ++i) {
        // Each register gets its own pattern, e.g. r3 = 0xA5030303 and f3's raw bits end in 3, so
        // a stray write to any register changes a value the expected state does not.
        m.regs.r[i] = 0xA5000000u | (i * 0x10101u);
        m.regs.fpr[i] = 0x5A5A000000000000ull | i;
    }
    // A non-code value, so an unexpected link-register write or a wrong blr target shows in the
    // comparison.
    m.regs.lr = 0x0BADF00Cu;
    m.regs.ctr = 0x00C0FFEEu;
    // cr0 starts clear under the fixed pattern, so a compare's result is exactly the cr0() value a
    // case lists.
    m.regs.cr = kCrOthers;
    // The case's inputs override the default pattern; memory bytes outside mem_in stay as
    // make_machine left them.
    for (const Set& s : c.in) set_reg(&m.regs, s.reg, s.value);
    for (const Mem& w : c.mem_in) put_mem(&m, w);
    // Runs from kCode with a stop address that no case reaches, the case's budget, and no steps
    // taken yet.
    m.control = {kCode, 0xFFFFFFF0u, c.budget, 0};
    return m;
}

// Builds the expected state from the start state plus the case's listed changes, then compares
// each engine to it separately, not to each other, so a mistake shared by both engines still
// fails.
void check_case(const SemanticsCase& c) {
    SCOPED_TRACE(c.name);
    ProgramImage image(kBase);
    image.put(kCode, c.code);
    // The run's end is the address of its last instruction: {kCode, kCode} for a single word and
    // kCode + 28 for the eight-word loop.
    const CodeRun run{kCode, kCode + 4 * static_cast<uint32_t>(c.code.size() - 1)};
    CodeSetLayout layout;
    layout.block_address = kBase;
    // The span points at the local `run`, which lives until check_case returns, covering both the
    // build and run_reference.
    layout.runs = std::span<const CodeRun>(&run, 1);
    GuestProgramBuild build = guest_program_build(layout, image.bytes().data(), image.bytes().size());
    ASSERT_NE(build.program, nullptr) << build.error;

    // Both engines start from this one state, so they see identical registers, memory and control.
    const MachineState start = start_machine(c);
    MachineState expected = start;
    // Registers and memory a case does not list must match the start exactly.
    for (const Set& s : c.out) set_reg(&expected.regs, s.reg, s.value);
    for (const Mem& w : c.mem_out) put_mem(&expected, w);
    // The end pc, step count and result are compared as part of the whole machine state.
    expected.control.pc = c.pc;
    expected.control.steps = c.steps;
    expected.result = c.result;

    // Each engine gets its own copy, so neither run can see the other's writes.
    MachineState core = start;
    run_core(*build.program, &core);
    MachineState reference = start;
    run_reference(layout, image.bytes(), &reference);
    // Each failure message names the engine and prints its whole state beside the difference.
    EXPECT_EQ(machine_difference(expected, reference), "") << "reference stepper:\n"
                                                           << describe_machine(reference);
    EXPECT_EQ(machine_difference(expected, core), "") << "core:\n" << describe_machine(core);
}

// SCOPED_TRACE names the failing case, and a failed ASSERT inside check_case returns only from
// that call, so the remaining cases still run.
TEST(InstructionSemantics, IntegerArithmetic) {
    for (const SemanticsCase& c : arithmetic_cases()) check_case(c);
}
TEST(InstructionSemantics, LogicRotatesAndShifts) {
    for (const SemanticsCase& c : logic_cases()) check_case(c);
}
TEST(InstructionSemantics, Compares) {
    for (const SemanticsCase& c : compare_cases()) check_case(c);
}
TEST(InstructionSemantics, BranchesAndSpecialRegisters) {
    for (const SemanticsCase& c : branch_cases()) check_case(c);
}
TEST(InstructionSemantics, LoadsAndStores) {
    for (const SemanticsCase& c : load_store_cases()) check_case(c);
}

// A few instructions in sequence: a loop that sums a byte table with bdnz.
TEST(InstructionSemantics, ByteSumLoop) {
    // Trace: r3 = 0, r5 = 4, ctr = 4 and r4 = kData - 1; each pass, lbzu loads the byte at r4 + 1
    // and updates r4, and add sums it into r3. bdnz at kCode + 24 returns to kCode + 16 until ctr
    // reaches zero. Four passes add 1 + 2 + 3 + 4 = 10 with r4 ending at kData + 3 and r6 at 4,
    // and then stw writes 10 to r7 = kData + 0x10.
    SemanticsCase c{"byte sum loop",
                    {li(3, 0), li(5, 4), mtctr(5), addi(4, 4, -1), lbzu(6, 1, 4), add(3, 3, 6),
                     bdnz(kCode + 24, kCode + 16), stw(3, 0, 7)},
                    {{4, kData}, {7, kData + 0x10}},
                    {{kData, 4, 0x01020304}},
                    {{3, 10}, {4, kData + 3}, {5, 4}, {6, 4}, {kCtr, 0}},
                    {{kData + 0x10, 4, 10}}};
    // Four setup instructions, three per pass for four passes, then the final stw: 4 + 12 + 1 = 17
    // steps, so the budget runs out exactly as the loop finishes.
    c.budget = 4 + 3 * 4 + 1;
    // One word past the stw at kCode + 28, the last instruction.
    c.pc = kCode + 32;
    // Every step completes, so the count equals the budget and the result stays kRunBudgetUsed.
    c.steps = c.budget;
    check_case(c);
}

}  // namespace
