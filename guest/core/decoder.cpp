// Instruction decoding: a word becomes a DecodedOp through two tables of rows,
// one for the primary opcodes and one for opcode 31's extended codes. Every
// field a row does not accept (a record bit, OE, a CR field other than cr0, a
// reserved field, a base register the game never uses) makes the word
// Unsupported, so that running it stops with 2.
#include <array>

#include "guest/core/decoded_op.h"
#include "guest/core/guest_program.h"

namespace {

constexpr uint32_t field_d(uint32_t w) {
    return (w >> 21) & 31u;
}
constexpr uint32_t field_a(uint32_t w) {
    return (w >> 16) & 31u;
}
constexpr uint32_t field_b(uint32_t w) {
    return (w >> 11) & 31u;
}
constexpr uint32_t field_rc(uint32_t w) {
    return w & 1u;
}
constexpr uint32_t simm(uint32_t w) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w & 0xFFFFu)));
}
constexpr uint32_t uimm(uint32_t w) {
    return w & 0xFFFFu;
}

constexpr DecodedOp unsupported() {
    return DecodedOp{OpKind::Unsupported, 0, 0, 0, 0};
}

constexpr DecodedOp op(OpKind kind, uint32_t d, uint32_t a, uint32_t b, uint32_t imm) {
    return DecodedOp{kind, static_cast<uint8_t>(d), static_cast<uint8_t>(a), static_cast<uint8_t>(b), imm};
}

// Mask with ones from bit mb to bit me (bit 0 most significant), wrapping when mb > me.
constexpr uint32_t rotate_mask(uint32_t mb, uint32_t me) {
    const uint32_t from_mb = 0xFFFFFFFFu >> mb;
    const uint32_t to_me = 0xFFFFFFFFu << (31u - me);
    return mb <= me ? (from_mb & to_me) : (from_mb | to_me);
}

struct Context {
    uint32_t word;
    uint32_t address;
    uint32_t extra_kinds;
};
using DecodeFn = DecodedOp (*)(const Context&);

// ---- primary opcode forms -------------------------------------------------

// rD = rA op SIMM (rA = 0 names r0 here, as these kinds have no literal-zero form).
template <OpKind Kind>
DecodedOp decode_d_arith(const Context& c) {
    return op(Kind, field_d(c.word), field_a(c.word), 0, simm(c.word));
}

// addi and addis: rA = 0 is the literal zero (li, lis).
template <OpKind Plain, OpKind Literal, int Shift>
DecodedOp decode_add_immediate(const Context& c) {
    const uint32_t a = field_a(c.word);
    const uint32_t imm = simm(c.word) << Shift;
    return op(a == 0 ? Literal : Plain, field_d(c.word), a, 0, imm);
}

// cmpi and cmpli: only cr0 and L = 0.
template <OpKind Kind, bool Signed>
DecodedOp decode_compare_immediate(const Context& c) {
    if (field_d(c.word) != 0) return unsupported();  // crfD, the reserved bit and L all zero
    return op(Kind, 0, field_a(c.word), 0, Signed ? simm(c.word) : uimm(c.word));
}

// ori and andi.: rA = rS op UIMM.
template <OpKind Kind>
DecodedOp decode_logic_immediate(const Context& c) {
    return op(Kind, field_a(c.word), field_d(c.word), 0, uimm(c.word));
}

template <OpKind Plain, OpKind Record>
DecodedOp decode_rotate(const Context& c) {
    const uint32_t w = c.word;
    const OpKind kind = field_rc(w) ? Record : Plain;
    if (kind == OpKind::Unsupported) return unsupported();
    return op(kind, field_a(w), field_d(w), field_b(w), rotate_mask((w >> 6) & 31u, (w >> 1) & 31u));
}

// D-form loads and stores. Every access names a base register; an update
// form's base must differ from the loaded register.
template <OpKind Kind, bool Update, bool Load>
DecodedOp decode_d_memory(const Context& c) {
    const uint32_t d = field_d(c.word);
    const uint32_t a = field_a(c.word);
    if (a == 0) return unsupported();
    if (Update && Load && a == d) return unsupported();
    return op(Kind, d, a, 0, simm(c.word));
}

DecodedOp decode_lmw(const Context& c) {
    const uint32_t d = field_d(c.word);
    const uint32_t a = field_a(c.word);
    if (a == 0 || a >= d) return unsupported();  // the base must not be among the loaded registers
    return op(OpKind::Lmw, d, a, 0, simm(c.word));
}

DecodedOp decode_stmw(const Context& c) {
    const uint32_t a = field_a(c.word);
    if (a == 0) return unsupported();
    return op(OpKind::Stmw, field_d(c.word), a, 0, simm(c.word));
}

// bc: BO 12 (condition set), 4 (clear) or 16 (bdnz) on cr0's LT, GT or EQ; no
// AA, no LK. bdnz, blr and bctr ignore BI, which still may only name a cr0
// bit the game tests.
DecodedOp decode_bc(const Context& c) {
    const uint32_t w = c.word;
    const uint32_t bo = field_d(w);
    const uint32_t bi = field_a(w);
    if ((w & 3u) != 0 || bi > 2) return unsupported();
    const uint32_t target =
        c.address + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w & 0xFFFCu)));
    switch (bo) {
        case 12:
            return op(OpKind::BcTrue, 0, 0, bi, target);
        case 4:
            return op(OpKind::BcFalse, 0, 0, bi, target);
        case 16:
            return op(OpKind::Bdnz, 0, 0, 0, target);
        default:
            return unsupported();
    }
}

DecodedOp decode_b(const Context& c) {
    const uint32_t w = c.word;
    if (w & 2u) return unsupported();  // absolute addressing
    const int32_t li = static_cast<int32_t>((w & 0x03FFFFFCu) << 6) >> 6;
    return op((w & 1u) ? OpKind::Bl : OpKind::B, 0, 0, 0, c.address + static_cast<uint32_t>(li));
}

// Opcode 19: bclr (blr and the cr0-conditional returns) and bcctr (bctr only).
DecodedOp decode_op19(const Context& c) {
    const uint32_t w = c.word;
    const uint32_t xo = (w >> 1) & 0x3FFu;
    const uint32_t bo = field_d(w);
    const uint32_t bi = field_a(w);
    if (field_b(w) != 0 || field_rc(w) != 0 || bi > 2) return unsupported();  // BH, reserved bits, LK
    if (xo == 16) {
        switch (bo) {
            case 20:
                return op(OpKind::Blr, 0, 0, 0, 0);
            case 12:
                return op(OpKind::BclrTrue, 0, 0, bi, 0);
            case 4:
                return op(OpKind::BclrFalse, 0, 0, bi, 0);
            default:
                return unsupported();
        }
    }
    if (xo == 528 && bo == 20) return op(OpKind::Bctr, 0, 0, 0, 0);
    return unsupported();
}

// ---- opcode 31 ------------------------------------------------------------

enum class Form : uint8_t {
    Arith,        // rD = rA op rB
    ArithUnary,   // rD = op rA; rB must be 0
    Logic,        // rA = rS op rB
    LogicUnary,   // rA = op rS; rB must be 0
    ShiftImm,     // rA = rS op SH (in the rB field)
    Compare,      // cr0 = rA ? rB; crfD, L and reserved bits 0
    MoveFromSpr,  // mfspr rD, LR
    MoveToSpr,    // mtspr LR or CTR, rS
    Indexed,      // rD/rS, (rA + rB); rA must not be 0
};

struct ExtendedRow {
    uint16_t xo;
    Form form;
    OpKind plain;
    OpKind record;  // Unsupported when the record form is not accepted
    uint32_t requires_kinds = 0;
};

constexpr OpKind kNone = OpKind::Unsupported;

constexpr ExtendedRow kExtendedRows[] = {
    {266, Form::Arith, OpKind::Add, kNone},
    {40, Form::Arith, OpKind::Subf, OpKind::SubfDot},
    {104, Form::ArithUnary, OpKind::Neg, kNone},
    {235, Form::Arith, OpKind::Mullw, OpKind::MullwDot},
    {491, Form::Arith, OpKind::Divw, kNone},
    {459, Form::Arith, OpKind::Divwu, OpKind::DivwuDot},
    {202, Form::ArithUnary, OpKind::Addze, kNone},
    {8, Form::Arith, OpKind::Subfc, kNone},
    {136, Form::Arith, OpKind::Subfe, kNone},
    {444, Form::Logic, OpKind::Or, OpKind::OrDot},
    {28, Form::Logic, OpKind::And, kNone},
    {922, Form::LogicUnary, OpKind::Extsh, OpKind::ExtshDot},
    {954, Form::LogicUnary, OpKind::Extsb, OpKind::ExtsbDot},
    {26, Form::LogicUnary, OpKind::Cntlzw, kNone},
    {824, Form::ShiftImm, OpKind::Srawi, OpKind::SrawiDot},
    {536, Form::Logic, OpKind::Srw, kNone},
    {0, Form::Compare, OpKind::Cmpw, kNone},
    {32, Form::Compare, OpKind::Cmplw, kNone},
    {339, Form::MoveFromSpr, OpKind::Mflr, kNone},
    {467, Form::MoveToSpr, OpKind::Mtlr, kNone},
    {23, Form::Indexed, OpKind::Lwzx, kNone},
    {343, Form::Indexed, OpKind::Lhax, kNone},
    {279, Form::Indexed, OpKind::Lhzx, kNone, kExtraLoadHalfZeroIndexed},
    {87, Form::Indexed, OpKind::Lbzx, kNone},
    {151, Form::Indexed, OpKind::Stwx, kNone},
    {407, Form::Indexed, OpKind::Sthx, kNone},
    {215, Form::Indexed, OpKind::Stbx, kNone},
};

constexpr uint32_t kSprLr = 8;
constexpr uint32_t kSprCtr = 9;

// The SPR number of mfspr/mtspr, whose two 5-bit halves are swapped in the word.
constexpr uint32_t spr_number(uint32_t w) {
    return field_a(w) | (field_b(w) << 5);
}

DecodedOp decode_extended_row(const ExtendedRow& row, const Context& c) {
    const uint32_t w = c.word;
    const uint32_t d = field_d(w), a = field_a(w), b = field_b(w);
    if (row.requires_kinds != 0 && (c.extra_kinds & row.requires_kinds) != row.requires_kinds)
        return unsupported();
    OpKind kind = field_rc(w) ? row.record : row.plain;
    if (kind == OpKind::Unsupported) return unsupported();
    switch (row.form) {
        case Form::Arith:
            return op(kind, d, a, b, 0);
        case Form::ArithUnary:
            return b == 0 ? op(kind, d, a, 0, 0) : unsupported();
        case Form::Logic:
            // The only record form of or is mr. (rS = rB).
            if (kind == OpKind::OrDot && d != b) return unsupported();
            return op(kind, a, d, b, 0);
        case Form::LogicUnary:
            return b == 0 ? op(kind, a, d, 0, 0) : unsupported();
        case Form::ShiftImm:
            return op(kind, a, d, b, 0);
        case Form::Compare:
            return d == 0 ? op(kind, 0, a, b, 0) : unsupported();
        case Form::MoveFromSpr:
            return spr_number(w) == kSprLr ? op(kind, d, 0, 0, 0) : unsupported();
        case Form::MoveToSpr:
            if (spr_number(w) == kSprLr) return op(OpKind::Mtlr, d, 0, 0, 0);
            if (spr_number(w) == kSprCtr) return op(OpKind::Mtctr, d, 0, 0, 0);
            return unsupported();
        case Form::Indexed:
            return a != 0 ? op(kind, d, a, b, 0) : unsupported();
    }
    return unsupported();
}

DecodedOp decode_op31(const Context& c) {
    const uint32_t xo = (c.word >> 1) & 0x3FFu;
    for (const ExtendedRow& row : kExtendedRows) {
        if (row.xo == xo) return decode_extended_row(row, c);
    }
    return unsupported();
}

// ---- primary table --------------------------------------------------------

struct PrimaryRow {
    uint8_t opcode;
    DecodeFn decode;
};

constexpr PrimaryRow kPrimaryRows[] = {
    {7, decode_d_arith<OpKind::Mulli>},
    {8, decode_d_arith<OpKind::Subfic>},
    {10, decode_compare_immediate<OpKind::Cmplwi, false>},
    {11, decode_compare_immediate<OpKind::Cmpwi, true>},
    {12, decode_d_arith<OpKind::Addic>},
    {13, decode_d_arith<OpKind::AddicDot>},
    {14, decode_add_immediate<OpKind::Addi, OpKind::Li, 0>},
    {15, decode_add_immediate<OpKind::Addis, OpKind::Lis, 16>},
    {16, decode_bc},
    {18, decode_b},
    {19, decode_op19},
    {20, decode_rotate<OpKind::Rlwimi, OpKind::Unsupported>},
    {21, decode_rotate<OpKind::Rlwinm, OpKind::RlwinmDot>},
    {24, decode_logic_immediate<OpKind::Ori>},
    {28, decode_logic_immediate<OpKind::AndiDot>},
    {31, decode_op31},
    {32, decode_d_memory<OpKind::Lwz, false, true>},
    {33, decode_d_memory<OpKind::Lwzu, true, true>},
    {34, decode_d_memory<OpKind::Lbz, false, true>},
    {35, decode_d_memory<OpKind::Lbzu, true, true>},
    {36, decode_d_memory<OpKind::Stw, false, false>},
    {37, decode_d_memory<OpKind::Stwu, true, false>},
    {38, decode_d_memory<OpKind::Stb, false, false>},
    {39, decode_d_memory<OpKind::Stbu, true, false>},
    {40, decode_d_memory<OpKind::Lhz, false, true>},
    {42, decode_d_memory<OpKind::Lha, false, true>},
    {44, decode_d_memory<OpKind::Sth, false, false>},
    {46, decode_lmw},
    {47, decode_stmw},
    {50, decode_d_memory<OpKind::Lfd, false, true>},
    {54, decode_d_memory<OpKind::Stfd, false, false>},
    {55, decode_d_memory<OpKind::Stfdu, true, false>},
};

DecodedOp decode_unsupported(const Context&) {
    return unsupported();
}

// The dense 64-entry table, prefilled with the unsupported decoder; building
// it fails to compile if two rows claim one opcode.
constexpr std::array<DecodeFn, 64> build_primary_table() {
    std::array<DecodeFn, 64> table{};
    for (DecodeFn& entry : table) entry = decode_unsupported;
    for (const PrimaryRow& row : kPrimaryRows) {
        if (table[row.opcode] != decode_unsupported) throw "two rows claim one primary opcode";
        table[row.opcode] = row.decode;
    }
    return table;
}

constexpr std::array<DecodeFn, 64> kPrimaryTable = build_primary_table();

constexpr bool extended_rows_unique() {
    for (size_t i = 0; i < std::size(kExtendedRows); ++i)
        for (size_t j = i + 1; j < std::size(kExtendedRows); ++j)
            if (kExtendedRows[i].xo == kExtendedRows[j].xo) return false;
    return true;
}
static_assert(extended_rows_unique(), "two rows claim one extended opcode");

constexpr const char* kKindNames[] = {
#define GUEST_OP_NAME(kind, name) name,
    GUEST_OP_KINDS(GUEST_OP_NAME)
#undef GUEST_OP_NAME
};

}  // namespace

const char* op_kind_name(OpKind kind) {
    const auto index = static_cast<size_t>(kind);
    return index < std::size(kKindNames) ? kKindNames[index] : "?";
}

DecodedOp decode_instruction(uint32_t word, uint32_t address, uint32_t extra_kinds) {
    const Context context{word, address, extra_kinds};
    return kPrimaryTable[word >> 26](context);
}
