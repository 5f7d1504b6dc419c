// The decoded form of one guest instruction word: its kind and pre-extracted
// operands, so that running it needs no field decoding. The kind list and its
// names are one table; the interpreter switches on the kind.
#pragma once

#include <cstdint>

// X(Kind, "name")
#define GUEST_OP_KINDS(X)                                                                       \
    X(NoCode, "no-code")                                                                        \
    X(Unsupported, "unsupported")                                                               \
    X(ImportStub, "import-stub")                                                                \
    X(Addi, "addi") X(Li, "li") X(Addis, "addis") X(Lis, "lis") X(Add, "add")                  \
    X(Subf, "subf") X(SubfDot, "subf.") X(Neg, "neg") X(Mullw, "mullw") X(MullwDot, "mullw.")  \
    X(Mulli, "mulli") X(Divw, "divw") X(Divwu, "divwu") X(DivwuDot, "divwu.")                  \
    X(Addic, "addic") X(AddicDot, "addic.") X(Addze, "addze") X(Subfc, "subfc")                \
    X(Subfe, "subfe") X(Subfic, "subfic")                                                       \
    X(Or, "or") X(OrDot, "mr.") X(Ori, "ori") X(And, "and") X(AndiDot, "andi.")                \
    X(Extsh, "extsh") X(ExtshDot, "extsh.") X(Extsb, "extsb") X(ExtsbDot, "extsb.")            \
    X(Cntlzw, "cntlzw")                                                                         \
    X(Rlwinm, "rlwinm") X(RlwinmDot, "rlwinm.") X(Rlwimi, "rlwimi")                            \
    X(Srawi, "srawi") X(SrawiDot, "srawi.") X(Srw, "srw")                                      \
    X(Cmpw, "cmpw") X(Cmplw, "cmplw") X(Cmpwi, "cmpwi") X(Cmplwi, "cmplwi")                    \
    X(B, "b") X(Bl, "bl") X(BcTrue, "bc-true") X(BcFalse, "bc-false") X(Bdnz, "bdnz")          \
    X(Blr, "blr") X(BclrTrue, "bclr-true") X(BclrFalse, "bclr-false") X(Bctr, "bctr")          \
    X(Mflr, "mflr") X(Mtlr, "mtlr") X(Mtctr, "mtctr")                                           \
    X(Lwz, "lwz") X(Lwzx, "lwzx") X(Lwzu, "lwzu")                                               \
    X(Lha, "lha") X(Lhax, "lhax") X(Lhz, "lhz") X(Lhzx, "lhzx")                                 \
    X(Lbz, "lbz") X(Lbzx, "lbzx") X(Lbzu, "lbzu")                                               \
    X(Stw, "stw") X(Stwx, "stwx") X(Stwu, "stwu") X(Sth, "sth") X(Sthx, "sthx")                 \
    X(Stb, "stb") X(Stbx, "stbx") X(Stbu, "stbu") X(Lmw, "lmw") X(Stmw, "stmw")                 \
    X(Lfd, "lfd") X(Stfd, "stfd") X(Stfdu, "stfdu")

enum class OpKind : uint8_t {
#define GUEST_OP_ENUM(kind, name) kind,
    GUEST_OP_KINDS(GUEST_OP_ENUM)
#undef GUEST_OP_ENUM
};

const char* op_kind_name(OpKind kind);

// Operands by family:
//   arithmetic, logic:  d = rD (or rA for the logic forms), a = rA (rS), b = rB, imm = immediate
//   rotates and shifts: d = rA, a = rS, b = SH (rB for srw), imm = mask
//   compares:           a = rA, b = rB, imm = immediate
//   branches:           imm = absolute target; b = condition bit (0 LT, 1 GT, 2 EQ)
//   loads and stores:   d = rD/rS, a = rA, b = rB, imm = displacement
struct DecodedOp {
    OpKind kind = OpKind::NoCode;
    uint8_t d = 0;
    uint8_t a = 0;
    uint8_t b = 0;
    uint32_t imm = 0;
};
static_assert(sizeof(DecodedOp) == 8, "decoded ops are packed for the dispatch table");

// Decodes one instruction word at guest address `address`. Anything outside
// the supported kinds (and `extra_kinds`, a GuestExtraKinds set) decodes as
// Unsupported.
DecodedOp decode_instruction(uint32_t word, uint32_t address, uint32_t extra_kinds);

// True for the kinds whose target (imm) is a direct branch target.
inline bool op_is_direct_branch(OpKind kind) {
    return kind == OpKind::B || kind == OpKind::Bl || kind == OpKind::BcTrue || kind == OpKind::BcFalse ||
           kind == OpKind::Bdnz;
}
