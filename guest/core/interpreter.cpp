// The interpreter core: runs a decoded GuestProgram over a GuestState and a
// RunControl. Before every instruction it makes the head tests in their fixed
// order (budget, stop address, live-play hooks, count the step, select the
// code by pc); each instruction then either completes and names its successor
// or ends the run with 1, 2 or 4 leaving pc on itself.
//
// Speed: dispatch is threaded (every handler ends with its own copy of the
// head and an indirect jump through a label table, which the branch predictor
// learns per instruction kind); the step count is kept as the steps left;
// guest memory's window and the program's table are read once per run, since
// a guest store goes through a byte pointer and would otherwise force them to
// be reloaded after every store.
#include <bit>

#include "guest/core/decoded_op.h"
#include "guest/core/guest_memory.h"
#include "guest/core/guest_program.h"

#if !defined(__GNUC__)
#error "the interpreter core dispatches through labels-as-values (GCC or Clang)"
#endif

namespace {

using guest_memory_detail::in_range;

inline uint32_t sign_extend16(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}
inline uint32_t sign_extend8(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}

// cr0 from a signed reading of `value`, with SO copied from XER.
inline uint32_t record_cr0(uint32_t cr, uint32_t xer, uint32_t value) {
    const auto s = static_cast<int32_t>(value);
    const uint32_t flag = s < 0 ? 8u : (s > 0 ? 4u : 2u);
    return (cr & 0x0FFFFFFFu) | ((flag | (xer >> 31)) << 28);
}

template <typename T>
inline uint32_t compare_cr0(uint32_t cr, uint32_t xer, T a, T b) {
    const uint32_t flag = a < b ? 8u : (a > b ? 4u : 2u);
    return (cr & 0x0FFFFFFFu) | ((flag | (xer >> 31)) << 28);
}

inline uint32_t with_carry(uint32_t xer, uint64_t sum) {
    return (sum >> 32) != 0 ? (xer | kXerCa) : (xer & ~kXerCa);
}
inline uint32_t carry_in(uint32_t xer) {
    return (xer >> 29) & 1u;
}
inline bool cr0_bit(uint32_t cr, uint32_t bit) {
    return ((cr << bit) & 0x80000000u) != 0;
}

// Guest memory as one run sees it. With kSimple (the window neither wraps
// the address space nor is smaller than the widest access) one unsigned
// comparison decides whether an access fits; otherwise the accessors' own
// check is made. Both give the same answer wherever kSimple is chosen.
template <bool kSimple>
struct Window {
    uint8_t* bytes;
    uint32_t base;
    uint32_t size;

    uint8_t* at(uint32_t a) const { return bytes + (a - base); }
    bool fits(uint32_t a, uint32_t n) const {
        if constexpr (kSimple) return a - base <= size - n;
        return in_range(base, size, a, n);
    }
    bool fits_half(uint32_t a) const { return fits(a, 2) && (a & 1u) == 0; }
    bool fits_aligned_word(uint32_t a) const { return fits(a, 4) && (a & 3u) == 0; }
};

template <bool kLive, bool kSimple>
int run_loop(const GuestProgram& program, GuestState* state, RunControl* control) {
    const Window<kSimple> mem{state->bytes, state->base, state->size};
    const DecodedOp* const ops = program.ops.data();
    const uint32_t code_base = program.base;
    const uint32_t slot_count = program.slot_count;
    const std::array<uint32_t, kMaxLiveHooks> hooks = program.hooks;
    uint32_t* const r = state->r;
    const uint32_t stop = control->stop;
    const uint32_t budget = control->budget;
    uint32_t pc = control->pc;
    if (control->steps >= budget) return kRunBudgetUsed;
    uint32_t remaining = budget - control->steps;
    uint32_t cr = state->cr;  // the busiest special register stays in a local
    const DecodedOp* op = nullptr;
    int result = kRunNoCode;

    static const void* const kHandlers[] = {
#define GUEST_OP_LABEL(kind, name) &&op_##kind,
        GUEST_OP_KINDS(GUEST_OP_LABEL)
#undef GUEST_OP_LABEL
    };

// The head, in its fixed order, then a jump to the instruction's handler.
#define DISPATCH()                                                                                   \
    do {                                                                                             \
        if (remaining == 0) {                                                                        \
            result = kRunBudgetUsed;                                                                 \
            goto done;                                                                               \
        }                                                                                            \
        if (pc == stop) {                                                                            \
            result = kRunStopped;                                                                    \
            goto done;                                                                               \
        }                                                                                            \
        if constexpr (kLive) {                                                                       \
            if (pc == hooks[0] || pc == hooks[1] || pc == hooks[2] || pc == hooks[3]) {              \
                result = kRunStopped;                                                                \
                goto done;                                                                           \
            }                                                                                        \
        }                                                                                            \
        --remaining;                                                                                 \
        const uint32_t offset_ = pc - code_base;                                                     \
        const uint32_t index_ = (offset_ >> 2) | (offset_ << 30); /* misaligned: far out of range */ \
        if (index_ >= slot_count) {                                                                  \
            result = kRunNoCode;                                                                     \
            goto done;                                                                               \
        }                                                                                            \
        op = &ops[index_];                                                                           \
        goto* kHandlers[static_cast<uint8_t>(op->kind)];                                             \
    } while (0)
#define NEXT()      \
    do {            \
        pc += 4;    \
        DISPATCH(); \
    } while (0)
#define JUMP(target)   \
    do {               \
        pc = (target); \
        DISPATCH();    \
    } while (0)
#define OP(kind) op_##kind:
#define RD r[op->d]
#define RA r[op->a]
#define RB r[op->b]
#define IMM (op->imm)
#define RECORD(value) cr = record_cr0(cr, state->xer, (value))

    DISPATCH();

    // The handlers read as a table: one line each where the instruction is one
    // statement.
    // clang-format off
    OP(NoCode) OP(Unsupported) {
        result = kRunNoCode;
        goto done;
    }
    OP(ImportStub) {
        result = kRunImportStub;
        goto done;
    }

    // ---- integer arithmetic: d = rD, a = rA, b = rB ----
    OP(Addi) { RD = RA + IMM; NEXT(); }
    OP(Li) { RD = IMM; NEXT(); }
    OP(Addis) { RD = RA + IMM; NEXT(); }
    OP(Lis) { RD = IMM; NEXT(); }
    OP(Add) { RD = RA + RB; NEXT(); }
    OP(Subf) { RD = RB - RA; NEXT(); }
    OP(SubfDot) { RD = RB - RA; RECORD(RD); NEXT(); }
    OP(Neg) { RD = 0u - RA; NEXT(); }
    OP(Mullw) { RD = RA * RB; NEXT(); }
    OP(MullwDot) { RD = RA * RB; RECORD(RD); NEXT(); }
    OP(Mulli) { RD = RA * IMM; NEXT(); }
    OP(Divw) {
        // The two divisions the architecture leaves undefined stop the run, writing nothing.
        const uint32_t dividend = RA, divisor = RB;
        if (divisor == 0 || (dividend == 0x80000000u && divisor == 0xFFFFFFFFu)) {
            result = kRunNoCode;
            goto done;
        }
        RD = static_cast<uint32_t>(static_cast<int32_t>(dividend) / static_cast<int32_t>(divisor));
        NEXT();
    }
    OP(Divwu) {
        if (RB == 0) {
            result = kRunNoCode;
            goto done;
        }
        RD = RA / RB;
        NEXT();
    }
    OP(DivwuDot) {
        if (RB == 0) {
            result = kRunNoCode;
            goto done;
        }
        RD = RA / RB;
        RECORD(RD);
        NEXT();
    }
    OP(Addic) {
        const uint64_t sum = uint64_t{RA} + IMM;
        RD = static_cast<uint32_t>(sum);
        state->xer = with_carry(state->xer, sum);
        NEXT();
    }
    OP(AddicDot) {
        const uint64_t sum = uint64_t{RA} + IMM;
        RD = static_cast<uint32_t>(sum);
        state->xer = with_carry(state->xer, sum);
        RECORD(RD);
        NEXT();
    }
    OP(Addze) {
        const uint64_t sum = uint64_t{RA} + carry_in(state->xer);
        RD = static_cast<uint32_t>(sum);
        state->xer = with_carry(state->xer, sum);
        NEXT();
    }
    OP(Subfc) {
        const uint64_t sum = uint64_t{~RA} + RB + 1u;
        RD = static_cast<uint32_t>(sum);
        state->xer = with_carry(state->xer, sum);
        NEXT();
    }
    OP(Subfe) {
        const uint64_t sum = uint64_t{~RA} + RB + carry_in(state->xer);
        RD = static_cast<uint32_t>(sum);
        state->xer = with_carry(state->xer, sum);
        NEXT();
    }
    OP(Subfic) {
        const uint64_t sum = uint64_t{~RA} + IMM + 1u;
        RD = static_cast<uint32_t>(sum);
        state->xer = with_carry(state->xer, sum);
        NEXT();
    }

    // ---- logic, extension, counting: d = rA (target), a = rS ----
    OP(Or) { RD = RA | RB; NEXT(); }
    OP(OrDot) { RD = RA | RB; RECORD(RD); NEXT(); }
    OP(Ori) { RD = RA | IMM; NEXT(); }
    OP(And) { RD = RA & RB; NEXT(); }
    OP(AndiDot) { RD = RA & IMM; RECORD(RD); NEXT(); }
    OP(Extsh) { RD = sign_extend16(RA); NEXT(); }
    OP(ExtshDot) { RD = sign_extend16(RA); RECORD(RD); NEXT(); }
    OP(Extsb) { RD = sign_extend8(RA); NEXT(); }
    OP(ExtsbDot) { RD = sign_extend8(RA); RECORD(RD); NEXT(); }
    OP(Cntlzw) { RD = static_cast<uint32_t>(std::countl_zero(RA)); NEXT(); }

    // ---- rotates and shifts: d = rA, a = rS, b = SH (rB for srw), imm = mask ----
    OP(Rlwinm) { RD = std::rotl(RA, op->b) & IMM; NEXT(); }
    OP(RlwinmDot) { RD = std::rotl(RA, op->b) & IMM; RECORD(RD); NEXT(); }
    OP(Rlwimi) { RD = (std::rotl(RA, op->b) & IMM) | (RD & ~IMM); NEXT(); }
    OP(Srawi) OP(SrawiDot) {
        const uint32_t source = RA;
        const uint32_t sh = op->b;
        const uint32_t shifted_out = sh == 0 ? 0u : (source & ((1u << sh) - 1u));
        const bool carry = static_cast<int32_t>(source) < 0 && shifted_out != 0;
        RD = static_cast<uint32_t>(static_cast<int32_t>(source) >> sh);
        state->xer = carry ? (state->xer | kXerCa) : (state->xer & ~kXerCa);
        if (op->kind == OpKind::SrawiDot) RECORD(RD);
        NEXT();
    }
    OP(Srw) {
        const uint32_t n = RB & 0x3Fu;
        RD = n < 32 ? (RA >> n) : 0u;
        NEXT();
    }

    // ---- compares into cr0 ----
    OP(Cmpw) { cr = compare_cr0(cr, state->xer, static_cast<int32_t>(RA), static_cast<int32_t>(RB)); NEXT(); }
    OP(Cmplw) { cr = compare_cr0(cr, state->xer, RA, RB); NEXT(); }
    OP(Cmpwi) { cr = compare_cr0(cr, state->xer, static_cast<int32_t>(RA), static_cast<int32_t>(IMM)); NEXT(); }
    OP(Cmplwi) { cr = compare_cr0(cr, state->xer, RA, IMM); NEXT(); }

    // ---- branches and special registers: imm = target, b = cr0 bit ----
    OP(B) { JUMP(IMM); }
    OP(Bl) {
        state->lr = pc + 4;
        JUMP(IMM);
    }
    OP(BcTrue) {
        if (cr0_bit(cr, op->b)) JUMP(IMM);
        NEXT();
    }
    OP(BcFalse) {
        if (!cr0_bit(cr, op->b)) JUMP(IMM);
        NEXT();
    }
    OP(Bdnz) {
        state->ctr -= 1;
        if (state->ctr != 0) JUMP(IMM);
        NEXT();
    }
    OP(Blr) { JUMP(state->lr & 0xFFFFFFFCu); }
    OP(BclrTrue) {
        if (cr0_bit(cr, op->b)) JUMP(state->lr & 0xFFFFFFFCu);
        NEXT();
    }
    OP(BclrFalse) {
        if (!cr0_bit(cr, op->b)) JUMP(state->lr & 0xFFFFFFFCu);
        NEXT();
    }
    OP(Bctr) { JUMP(state->ctr & 0xFFFFFFFCu); }
    OP(Mflr) { RD = state->lr; NEXT(); }
    OP(Mtlr) { state->lr = RD; NEXT(); }
    OP(Mtctr) { state->ctr = RD; NEXT(); }

    // ---- loads: the target is written only after the access succeeded ----
    OP(Lwz) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 4)) goto fault;
        RD = read_be32(mem.at(ea));
        NEXT();
    }
    OP(Lwzx) {
        const uint32_t ea = RA + RB;
        if (!mem.fits(ea, 4)) goto fault;
        RD = read_be32(mem.at(ea));
        NEXT();
    }
    OP(Lwzu) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 4)) goto fault;
        RD = read_be32(mem.at(ea));
        RA = ea;
        NEXT();
    }
    OP(Lha) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits_half(ea)) goto fault;
        RD = sign_extend16(read_be16(mem.at(ea)));
        NEXT();
    }
    OP(Lhax) {
        const uint32_t ea = RA + RB;
        if (!mem.fits_half(ea)) goto fault;
        RD = sign_extend16(read_be16(mem.at(ea)));
        NEXT();
    }
    // lhz is the sign-extending halfword load masked to 16 bits.
    OP(Lhz) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits_half(ea)) goto fault;
        RD = sign_extend16(read_be16(mem.at(ea))) & 0xFFFFu;
        NEXT();
    }
    OP(Lhzx) {
        const uint32_t ea = RA + RB;
        if (!mem.fits_half(ea)) goto fault;
        RD = sign_extend16(read_be16(mem.at(ea))) & 0xFFFFu;
        NEXT();
    }
    OP(Lbz) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 1)) goto fault;
        RD = *mem.at(ea);
        NEXT();
    }
    OP(Lbzx) {
        const uint32_t ea = RA + RB;
        if (!mem.fits(ea, 1)) goto fault;
        RD = *mem.at(ea);
        NEXT();
    }
    OP(Lbzu) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 1)) goto fault;
        RD = *mem.at(ea);
        RA = ea;
        NEXT();
    }
    OP(Lfd) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 8)) goto fault;
        state->fpr[op->d] = (uint64_t{read_be32(mem.at(ea))} << 32) | read_be32(mem.at(ea) + 4);
        NEXT();
    }

    // ---- stores: an update form writes rA after the store, so stwu stores rA's old value ----
    OP(Stw) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 4)) goto fault;
        write_be32(mem.at(ea), RD);
        NEXT();
    }
    OP(Stwx) {
        const uint32_t ea = RA + RB;
        if (!mem.fits(ea, 4)) goto fault;
        write_be32(mem.at(ea), RD);
        NEXT();
    }
    OP(Stwu) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 4)) goto fault;
        write_be32(mem.at(ea), RD);
        RA = ea;
        NEXT();
    }
    OP(Sth) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits_half(ea)) goto fault;
        write_be16(mem.at(ea), RD);
        NEXT();
    }
    OP(Sthx) {
        const uint32_t ea = RA + RB;
        if (!mem.fits_half(ea)) goto fault;
        write_be16(mem.at(ea), RD);
        NEXT();
    }
    OP(Stb) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 1)) goto fault;
        *mem.at(ea) = static_cast<uint8_t>(RD);
        NEXT();
    }
    OP(Stbx) {
        const uint32_t ea = RA + RB;
        if (!mem.fits(ea, 1)) goto fault;
        *mem.at(ea) = static_cast<uint8_t>(RD);
        NEXT();
    }
    OP(Stbu) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 1)) goto fault;
        *mem.at(ea) = static_cast<uint8_t>(RD);
        RA = ea;
        NEXT();
    }
    OP(Stfd) OP(Stfdu) {
        const uint32_t ea = RA + IMM;
        if (!mem.fits(ea, 8)) goto fault;
        const uint64_t bits = state->fpr[op->d];
        write_be32(mem.at(ea), static_cast<uint32_t>(bits >> 32));
        write_be32(mem.at(ea) + 4, static_cast<uint32_t>(bits));
        if (op->kind == OpKind::Stfdu) RA = ea;
        NEXT();
    }

    // ---- multiple words: each word is its own aligned access, and the words
    // moved before a refused one stay moved ----
    OP(Lmw) {
        const uint32_t ea = RA + IMM;
        for (uint32_t reg = op->d; reg < 32; ++reg) {
            const uint32_t address = ea + 4 * (reg - op->d);
            if (!mem.fits_aligned_word(address)) goto fault;
            r[reg] = read_be32(mem.at(address));
        }
        NEXT();
    }
    OP(Stmw) {
        const uint32_t ea = RA + IMM;
        for (uint32_t reg = op->d; reg < 32; ++reg) {
            const uint32_t address = ea + 4 * (reg - op->d);
            if (!mem.fits_aligned_word(address)) goto fault;
            write_be32(mem.at(address), r[reg]);
        }
        NEXT();
    }

    // clang-format on

#undef DISPATCH
#undef NEXT
#undef JUMP
#undef OP
#undef RD
#undef RA
#undef RB
#undef IMM
#undef RECORD

fault:
    result = kRunMemoryFault;
done:
    state->cr = cr;
    control->pc = pc;
    control->steps = budget - remaining;
    return result;
}

}  // namespace

int guest_program_run(const GuestProgram& program, GuestState* state, RunControl* control) {
    const bool live = control->stop == kLivePlayStop && program.hook_count != 0;
    const bool simple = uint64_t{state->base} + state->size <= 0x100000000ull && state->size >= 8;
    if (live)
        return simple ? run_loop<true, true>(program, state, control)
                      : run_loop<true, false>(program, state, control);
    return simple ? run_loop<false, true>(program, state, control)
                  : run_loop<false, false>(program, state, control);
}
