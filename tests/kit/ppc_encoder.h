// A small PowerPC 32-bit encoder for building synthetic guest code in tests.
// One function per supported instruction, named after its mnemonic, with the
// operands in assembler order (lwz rD,d(rA) is lwz(rD, d, rA)). Branch
// helpers take the instruction's own address and an absolute target and
// encode the displacement. The raw field helpers build any encoding, also
// ones the guest machine refuses (OE = 1, other CR fields, AA = 1, ...).
// Every word is checked against GNU as by encoder_vs_gnu_as_test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace ppc_asm {

// The displacement of `variable` from the TOC in r2, which must reach it in
// a signed 16-bit field.
inline int16_t toc_offset(uint32_t variable, uint32_t toc) {
    const int64_t offset = static_cast<int64_t>(variable) - static_cast<int64_t>(toc);
    if (offset < -32768 || offset > 32767) throw std::out_of_range("variable out of TOC reach");
    return static_cast<int16_t>(offset);
}

// ---- Raw field-level forms (every field masked to its width) ----

constexpr uint32_t field(uint32_t value, unsigned width, unsigned shift) {
    return (value & ((1u << width) - 1u)) << shift;
}

// D-form: opcd | rD/rS/crf-bits | rA | 16-bit immediate.
constexpr uint32_t d_form(uint32_t opcd, uint32_t rt, uint32_t ra, uint32_t imm16) {
    return field(opcd, 6, 26) | field(rt, 5, 21) | field(ra, 5, 16) | field(imm16, 16, 0);
}

// X-form: opcd | rt | ra | rb | xo (10 bits) | Rc.
constexpr uint32_t x_form(uint32_t opcd, uint32_t rt, uint32_t ra, uint32_t rb, uint32_t xo, uint32_t rc) {
    return field(opcd, 6, 26) | field(rt, 5, 21) | field(ra, 5, 16) | field(rb, 5, 11) | field(xo, 10, 1) |
           field(rc, 1, 0);
}

// XO-form (opcode 31 arithmetic): rD | rA | rB | OE | xo (9 bits) | Rc.
constexpr uint32_t xo_form(uint32_t rd, uint32_t ra, uint32_t rb, uint32_t oe, uint32_t xo, uint32_t rc) {
    return field(31, 6, 26) | field(rd, 5, 21) | field(ra, 5, 16) | field(rb, 5, 11) | field(oe, 1, 10) |
           field(xo, 9, 1) | field(rc, 1, 0);
}

// M-form rotates: opcd | rS | rA | SH | MB | ME | Rc.
constexpr uint32_t m_form(uint32_t opcd, uint32_t rs, uint32_t ra, uint32_t sh, uint32_t mb, uint32_t me,
                          uint32_t rc) {
    return field(opcd, 6, 26) | field(rs, 5, 21) | field(ra, 5, 16) | field(sh, 5, 11) | field(mb, 5, 6) |
           field(me, 5, 1) | field(rc, 1, 0);
}

// Compare forms: crfD (3 bits) | reserved bit | L | rA | rB or immediate.
constexpr uint32_t cmp_x_form(uint32_t xo, uint32_t crf, uint32_t l, uint32_t ra, uint32_t rb) {
    return field(31, 6, 26) | field(crf, 3, 23) | field(l, 1, 21) | field(ra, 5, 16) | field(rb, 5, 11) |
           field(xo, 10, 1);
}
constexpr uint32_t cmp_d_form(uint32_t opcd, uint32_t crf, uint32_t l, uint32_t ra, uint32_t imm16) {
    return field(opcd, 6, 26) | field(crf, 3, 23) | field(l, 1, 21) | field(ra, 5, 16) | field(imm16, 16, 0);
}

// I-form (b): 24-bit word displacement, AA, LK. `displacement` in bytes.
constexpr uint32_t i_form(int32_t displacement, uint32_t aa, uint32_t lk) {
    return field(18, 6, 26) | (static_cast<uint32_t>(displacement) & 0x03FFFFFCu) | field(aa, 1, 1) |
           field(lk, 1, 0);
}

// B-form (bc): BO | BI | 14-bit word displacement | AA | LK.
constexpr uint32_t b_form(uint32_t bo, uint32_t bi, int32_t displacement, uint32_t aa, uint32_t lk) {
    return field(16, 6, 26) | field(bo, 5, 21) | field(bi, 5, 16) |
           (static_cast<uint32_t>(displacement) & 0xFFFCu) | field(aa, 1, 1) | field(lk, 1, 0);
}

// XL-form branches through lr (xo 16) or ctr (xo 528): BO | BI | BH | xo | LK.
constexpr uint32_t xl_form(uint32_t bo, uint32_t bi, uint32_t bh, uint32_t xo, uint32_t lk) {
    return field(19, 6, 26) | field(bo, 5, 21) | field(bi, 5, 16) | field(bh, 5, 11) | field(xo, 10, 1) |
           field(lk, 1, 0);
}

// mfspr (xo 339) / mtspr (xo 467); the SPR number's two 5-bit halves are swapped.
constexpr uint32_t spr_form(uint32_t xo, uint32_t rt, uint32_t spr) {
    return field(31, 6, 26) | field(rt, 5, 21) | field(spr, 5, 16) | field(spr >> 5, 5, 11) |
           field(xo, 10, 1);
}

// Primary opcodes and extended opcodes used below.
inline constexpr uint32_t kSprLr = 8;
inline constexpr uint32_t kSprCtr = 9;
inline constexpr uint32_t kBoTrue = 12;  // branch if the CR bit is set
inline constexpr uint32_t kBoFalse = 4;  // branch if the CR bit is clear
inline constexpr uint32_t kBoDnz = 16;   // decrement ctr, branch if non-zero
inline constexpr uint32_t kBoAlways = 20;
inline constexpr uint32_t kBiLt = 0;
inline constexpr uint32_t kBiGt = 1;
inline constexpr uint32_t kBiEq = 2;

constexpr uint32_t imm(int32_t v) {
    return static_cast<uint32_t>(v) & 0xFFFFu;
}
constexpr int32_t rel(uint32_t at, uint32_t target) {
    return static_cast<int32_t>(target - at);
}

// ---- Integer arithmetic ----
constexpr uint32_t addi(uint32_t rd, uint32_t ra, int32_t simm) {
    return d_form(14, rd, ra, imm(simm));
}
constexpr uint32_t li(uint32_t rd, int32_t simm) {
    return addi(rd, 0, simm);
}
constexpr uint32_t addis(uint32_t rd, uint32_t ra, int32_t simm) {
    return d_form(15, rd, ra, imm(simm));
}
constexpr uint32_t lis(uint32_t rd, int32_t simm) {
    return addis(rd, 0, simm);
}
constexpr uint32_t add(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 266, 0);
}
constexpr uint32_t subf(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 40, 0);
}
constexpr uint32_t subf_dot(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 40, 1);
}
constexpr uint32_t neg(uint32_t rd, uint32_t ra) {
    return xo_form(rd, ra, 0, 0, 104, 0);
}
constexpr uint32_t mullw(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 235, 0);
}
constexpr uint32_t mullw_dot(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 235, 1);
}
constexpr uint32_t mulli(uint32_t rd, uint32_t ra, int32_t simm) {
    return d_form(7, rd, ra, imm(simm));
}
constexpr uint32_t divw(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 491, 0);
}
constexpr uint32_t divwu(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 459, 0);
}
constexpr uint32_t divwu_dot(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 459, 1);
}
constexpr uint32_t addic(uint32_t rd, uint32_t ra, int32_t simm) {
    return d_form(12, rd, ra, imm(simm));
}
constexpr uint32_t addic_dot(uint32_t rd, uint32_t ra, int32_t simm) {
    return d_form(13, rd, ra, imm(simm));
}
constexpr uint32_t addze(uint32_t rd, uint32_t ra) {
    return xo_form(rd, ra, 0, 0, 202, 0);
}
constexpr uint32_t subfc(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 8, 0);
}
constexpr uint32_t subfe(uint32_t rd, uint32_t ra, uint32_t rb) {
    return xo_form(rd, ra, rb, 0, 136, 0);
}
constexpr uint32_t subfic(uint32_t rd, uint32_t ra, int32_t simm) {
    return d_form(8, rd, ra, imm(simm));
}

// ---- Logic, extension, counting ----
constexpr uint32_t or_(uint32_t ra, uint32_t rs, uint32_t rb) {
    return x_form(31, rs, ra, rb, 444, 0);
}
constexpr uint32_t mr(uint32_t ra, uint32_t rs) {
    return or_(ra, rs, rs);
}
constexpr uint32_t mr_dot(uint32_t ra, uint32_t rs) {
    return x_form(31, rs, ra, rs, 444, 1);
}
constexpr uint32_t ori(uint32_t ra, uint32_t rs, uint32_t uimm) {
    return d_form(24, rs, ra, uimm);
}
constexpr uint32_t nop() {
    return ori(0, 0, 0);
}
constexpr uint32_t and_(uint32_t ra, uint32_t rs, uint32_t rb) {
    return x_form(31, rs, ra, rb, 28, 0);
}
constexpr uint32_t andi_dot(uint32_t ra, uint32_t rs, uint32_t uimm) {
    return d_form(28, rs, ra, uimm);
}
constexpr uint32_t extsh(uint32_t ra, uint32_t rs) {
    return x_form(31, rs, ra, 0, 922, 0);
}
constexpr uint32_t extsh_dot(uint32_t ra, uint32_t rs) {
    return x_form(31, rs, ra, 0, 922, 1);
}
constexpr uint32_t extsb(uint32_t ra, uint32_t rs) {
    return x_form(31, rs, ra, 0, 954, 0);
}
constexpr uint32_t extsb_dot(uint32_t ra, uint32_t rs) {
    return x_form(31, rs, ra, 0, 954, 1);
}
constexpr uint32_t cntlzw(uint32_t ra, uint32_t rs) {
    return x_form(31, rs, ra, 0, 26, 0);
}

// ---- Rotates and shifts ----
constexpr uint32_t rlwinm(uint32_t ra, uint32_t rs, uint32_t sh, uint32_t mb, uint32_t me) {
    return m_form(21, rs, ra, sh, mb, me, 0);
}
constexpr uint32_t rlwinm_dot(uint32_t ra, uint32_t rs, uint32_t sh, uint32_t mb, uint32_t me) {
    return m_form(21, rs, ra, sh, mb, me, 1);
}
constexpr uint32_t rlwimi(uint32_t ra, uint32_t rs, uint32_t sh, uint32_t mb, uint32_t me) {
    return m_form(20, rs, ra, sh, mb, me, 0);
}
constexpr uint32_t srawi(uint32_t ra, uint32_t rs, uint32_t sh) {
    return x_form(31, rs, ra, sh, 824, 0);
}
constexpr uint32_t srawi_dot(uint32_t ra, uint32_t rs, uint32_t sh) {
    return x_form(31, rs, ra, sh, 824, 1);
}
constexpr uint32_t srw(uint32_t ra, uint32_t rs, uint32_t rb) {
    return x_form(31, rs, ra, rb, 536, 0);
}

// ---- Compares (cr0 only) ----
constexpr uint32_t cmpw(uint32_t ra, uint32_t rb) {
    return cmp_x_form(0, 0, 0, ra, rb);
}
constexpr uint32_t cmplw(uint32_t ra, uint32_t rb) {
    return cmp_x_form(32, 0, 0, ra, rb);
}
constexpr uint32_t cmpwi(uint32_t ra, int32_t simm) {
    return cmp_d_form(11, 0, 0, ra, imm(simm));
}
constexpr uint32_t cmplwi(uint32_t ra, uint32_t uimm) {
    return cmp_d_form(10, 0, 0, ra, uimm);
}

// ---- Branches (at = the branch's own address, target absolute) ----
constexpr uint32_t b(uint32_t at, uint32_t target) {
    return i_form(rel(at, target), 0, 0);
}
constexpr uint32_t bl(uint32_t at, uint32_t target) {
    return i_form(rel(at, target), 0, 1);
}
constexpr uint32_t bc(uint32_t bo, uint32_t bi, uint32_t at, uint32_t target) {
    return b_form(bo, bi, rel(at, target), 0, 0);
}
constexpr uint32_t beq(uint32_t at, uint32_t target) {
    return bc(kBoTrue, kBiEq, at, target);
}
constexpr uint32_t bne(uint32_t at, uint32_t target) {
    return bc(kBoFalse, kBiEq, at, target);
}
constexpr uint32_t blt(uint32_t at, uint32_t target) {
    return bc(kBoTrue, kBiLt, at, target);
}
constexpr uint32_t bge(uint32_t at, uint32_t target) {
    return bc(kBoFalse, kBiLt, at, target);
}
constexpr uint32_t bgt(uint32_t at, uint32_t target) {
    return bc(kBoTrue, kBiGt, at, target);
}
constexpr uint32_t ble(uint32_t at, uint32_t target) {
    return bc(kBoFalse, kBiGt, at, target);
}
constexpr uint32_t bdnz(uint32_t at, uint32_t target) {
    return bc(kBoDnz, 0, at, target);
}
constexpr uint32_t blr() {
    return xl_form(kBoAlways, 0, 0, 16, 0);
}
constexpr uint32_t bclr(uint32_t bo, uint32_t bi) {
    return xl_form(bo, bi, 0, 16, 0);
}
constexpr uint32_t beqlr() {
    return bclr(kBoTrue, kBiEq);
}
constexpr uint32_t bnelr() {
    return bclr(kBoFalse, kBiEq);
}
constexpr uint32_t bltlr() {
    return bclr(kBoTrue, kBiLt);
}
constexpr uint32_t bgelr() {
    return bclr(kBoFalse, kBiLt);
}
constexpr uint32_t bgtlr() {
    return bclr(kBoTrue, kBiGt);
}
constexpr uint32_t blelr() {
    return bclr(kBoFalse, kBiGt);
}
constexpr uint32_t bctr() {
    return xl_form(kBoAlways, 0, 0, 528, 0);
}
constexpr uint32_t mflr(uint32_t rd) {
    return spr_form(339, rd, kSprLr);
}
constexpr uint32_t mtlr(uint32_t rs) {
    return spr_form(467, rs, kSprLr);
}
constexpr uint32_t mtctr(uint32_t rs) {
    return spr_form(467, rs, kSprCtr);
}

// ---- Loads and stores ----
constexpr uint32_t lwz(uint32_t rd, int32_t d, uint32_t ra) {
    return d_form(32, rd, ra, imm(d));
}
constexpr uint32_t lwzu(uint32_t rd, int32_t d, uint32_t ra) {
    return d_form(33, rd, ra, imm(d));
}
constexpr uint32_t lbz(uint32_t rd, int32_t d, uint32_t ra) {
    return d_form(34, rd, ra, imm(d));
}
constexpr uint32_t lbzu(uint32_t rd, int32_t d, uint32_t ra) {
    return d_form(35, rd, ra, imm(d));
}
constexpr uint32_t stw(uint32_t rs, int32_t d, uint32_t ra) {
    return d_form(36, rs, ra, imm(d));
}
constexpr uint32_t stwu(uint32_t rs, int32_t d, uint32_t ra) {
    return d_form(37, rs, ra, imm(d));
}
constexpr uint32_t stb(uint32_t rs, int32_t d, uint32_t ra) {
    return d_form(38, rs, ra, imm(d));
}
constexpr uint32_t stbu(uint32_t rs, int32_t d, uint32_t ra) {
    return d_form(39, rs, ra, imm(d));
}
constexpr uint32_t lhz(uint32_t rd, int32_t d, uint32_t ra) {
    return d_form(40, rd, ra, imm(d));
}
constexpr uint32_t lha(uint32_t rd, int32_t d, uint32_t ra) {
    return d_form(42, rd, ra, imm(d));
}
constexpr uint32_t sth(uint32_t rs, int32_t d, uint32_t ra) {
    return d_form(44, rs, ra, imm(d));
}
constexpr uint32_t lmw(uint32_t rd, int32_t d, uint32_t ra) {
    return d_form(46, rd, ra, imm(d));
}
constexpr uint32_t stmw(uint32_t rs, int32_t d, uint32_t ra) {
    return d_form(47, rs, ra, imm(d));
}
constexpr uint32_t lfd(uint32_t fd, int32_t d, uint32_t ra) {
    return d_form(50, fd, ra, imm(d));
}
constexpr uint32_t stfd(uint32_t fs, int32_t d, uint32_t ra) {
    return d_form(54, fs, ra, imm(d));
}
constexpr uint32_t stfdu(uint32_t fs, int32_t d, uint32_t ra) {
    return d_form(55, fs, ra, imm(d));
}
constexpr uint32_t lwzx(uint32_t rd, uint32_t ra, uint32_t rb) {
    return x_form(31, rd, ra, rb, 23, 0);
}
constexpr uint32_t lbzx(uint32_t rd, uint32_t ra, uint32_t rb) {
    return x_form(31, rd, ra, rb, 87, 0);
}
constexpr uint32_t stwx(uint32_t rs, uint32_t ra, uint32_t rb) {
    return x_form(31, rs, ra, rb, 151, 0);
}
constexpr uint32_t stbx(uint32_t rs, uint32_t ra, uint32_t rb) {
    return x_form(31, rs, ra, rb, 215, 0);
}
constexpr uint32_t lhzx(uint32_t rd, uint32_t ra, uint32_t rb) {
    return x_form(31, rd, ra, rb, 279, 0);
}
constexpr uint32_t lhax(uint32_t rd, uint32_t ra, uint32_t rb) {
    return x_form(31, rd, ra, rb, 343, 0);
}
constexpr uint32_t sthx(uint32_t rs, uint32_t ra, uint32_t rb) {
    return x_form(31, rs, ra, rb, 407, 0);
}

// The pointer-call glue as the game shapes it: load the vector's code word,
// save the caller's TOC, jump through ctr with the callee's TOC.
inline constexpr uint32_t kGlueWords[5] = {lwz(0, 0, 12), stw(2, 20, 1), mtctr(0), lwz(2, 4, 12), bctr()};

// ---- Guest images ----

// A block of guest bytes starting at `base`, filled with big-endian words at
// chosen guest addresses. It grows as words are placed; unplaced words are 0.
class ProgramImage {
  public:
    explicit ProgramImage(uint32_t base, size_t size_bytes = 0) : base_(base), bytes_(size_bytes, 0) {}

    // Places `word` at guest address `address` (a multiple of 4, >= base).
    void put(uint32_t address, uint32_t word);
    // Places consecutive words from `address` on; returns the address after them.
    uint32_t put(uint32_t address, std::initializer_list<uint32_t> words);
    void put(uint32_t address, const std::vector<uint32_t>& words);
    // The word at `address`, or 0 outside the image.
    uint32_t word(uint32_t address) const;

    uint32_t base() const { return base_; }
    uint32_t end() const { return base_ + static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    uint32_t base_;
    std::vector<uint8_t> bytes_;
};

// Places words one after another; branch helpers read `pc()` for their own address.
class CodeCursor {
  public:
    CodeCursor(ProgramImage& image, uint32_t address) : image_(&image), pc_(address) {}
    // Places `word` at the cursor and returns the address it went to.
    uint32_t emit(uint32_t word);
    uint32_t pc() const { return pc_; }

  private:
    ProgramImage* image_;
    uint32_t pc_;
};

}  // namespace ppc_asm
