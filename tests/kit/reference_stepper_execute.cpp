// What each accepted instruction does to the register file and guest
// memory, written plainly from the instruction semantics; memory only through
// the accessors, registers only after every access succeeded.
#include "guest/core/guest_memory.h"
#include "guest/core/guest_program.h"
#include "tests/kit/reference_stepper_word.h"

namespace reference_stepper {
namespace {

// Replaces only the top nibble (cr0) and copies XER's summary-overflow bit into its lowest bit.
// The code is 8 for LT, 4 for GT and 2 for EQ.
void set_cr0(GuestState* s, uint32_t code) {
    const uint32_t so = (s->xer & kXerSo) ? 1u : 0u;
    s->cr = (s->cr & 0x0FFFFFFFu) | ((code | so) << 28);
}

// Record forms compare the result with zero as a signed word. For example, 0x80000000 gives LT,
// code 8.
void record(GuestState* s, uint32_t result) {
    const int32_t v = static_cast<int32_t>(result);
    set_cr0(s, v < 0 ? 8u : v > 0 ? 4u : 2u);
}

void compare_signed(GuestState* s, uint32_t a, uint32_t b) {
    const int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
    set_cr0(s, x < y ? 8u : x > y ? 4u : 2u);
}

void compare_unsigned(GuestState* s, uint32_t a, uint32_t b) {
    set_cr0(s, a < b ? 8u : a > b ? 4u : 2u);
}

uint32_t carry_in(const GuestState* s) {
    return (s->xer & kXerCa) ? 1u : 0u;
}

// Writes the sum of three operands to rD and its carry out to XER CA.
void add_with_carry(GuestState* s, uint32_t rd, uint32_t a, uint32_t b, uint32_t c) {
    // Summed in 64 bits so that bit 32 is the carry out. For example, 0xFFFFFFFF + 1 + 0 gives
    // 0x100000000, which stores 0 and sets CA.
    const uint64_t sum = uint64_t{a} + uint64_t{b} + uint64_t{c};
    s->r[rd] = static_cast<uint32_t>(sum);
    s->xer = (sum > 0xFFFFFFFFull) ? (s->xer | kXerCa) : (s->xer & ~kXerCa);
}

// The n == 0 case avoids a shift by 32, which C++ leaves undefined.
uint32_t rotl(uint32_t v, uint32_t n) {
    return n == 0 ? v : (v << n) | (v >> (32 - n));
}

// Bits are numbered from the most significant bit as bit 0. When mb > me the mask wraps around: mb
// 28 and me 3 give 0xF000000F, while mb 16 and me 23 give 0x0000FF00.
uint32_t mask(uint32_t mb, uint32_t me) {
    const uint32_t from_mb = 0xFFFFFFFFu >> mb;
    const uint32_t to_me = 0xFFFFFFFFu << (31 - me);
    return mb <= me ? (from_mb & to_me) : (from_mb | to_me);
}

// bi 0, 1 and 2 are cr0's LT, GT and EQ bits, the only values the decoder lets through.
bool cr0_bit(const GuestState* s, uint32_t bi) {
    return (s->cr & (0x80000000u >> bi)) != 0;
}

// BO 12 branches when the bit is set. Any other BO that reaches here (4, from the decoder)
// branches when the bit is clear.
bool condition_holds(const GuestState* s, uint32_t bo, uint32_t bi) {
    return bo == 12 ? cr0_bit(s, bi) : !cr0_bit(s, bi);
}

int execute_op31(const Word& i, GuestState* s, uint32_t pc, uint32_t* next) {
    uint32_t* r = s->r;
    const uint32_t d = i.rt(), a = i.ra(), b = i.rb();
    // Computed for every op31 form but used only by the indexed loads and stores. The decoder
    // requires ra != 0 for those, so the base is always a real register.
    const uint32_t ea = r[a] + r[b];
    uint32_t v = 0;
    *next = pc + 4;
    switch (i.xo()) {
        case 0:
            compare_signed(s, r[a], r[b]);
            return kContinue;
        case 32:
            compare_unsigned(s, r[a], r[b]);
            return kContinue;
        case 266:
            r[d] = r[a] + r[b];
            return kContinue;
        case 40:
            // subf computes rB - rA. Like mullw and divwu, it breaks out of the switch so that the
            // shared record step after it can set cr0 for the dot form.
            r[d] = r[b] - r[a];
            break;
        case 104:
            r[d] = 0u - r[a];
            return kContinue;
        case 235:
            r[d] = r[a] * r[b];
            break;
        case 491:
            // Division by zero and 0x80000000 / -1 return kRunNoCode instead of being computed;
            // C++ signed division is undefined for both.
            if (r[b] == 0 || (r[a] == 0x80000000u && r[b] == 0xFFFFFFFFu)) return kRunNoCode;
            r[d] = static_cast<uint32_t>(static_cast<int32_t>(r[a]) / static_cast<int32_t>(r[b]));
            return kContinue;
        case 459:
            if (r[b] == 0) return kRunNoCode;
            r[d] = r[a] / r[b];
            break;
        case 202:
            add_with_carry(s, d, r[a], 0, carry_in(s));
            return kContinue;
        case 8:
            // subfc forms ~rA + rB + 1, which equals rB - rA with CA set when no borrow occurs.
            // For example, rA 5 and rB 3 give 0xFFFFFFFE with CA clear.
            add_with_carry(s, d, ~r[a], r[b], 1);
            return kContinue;
        case 136:
            // subfe chains the previous borrow through the incoming CA instead of a constant 1.
            add_with_carry(s, d, ~r[a], r[b], carry_in(s));
            return kContinue;
        // X-forms below: rS in the rt field, result in rA.
        case 444:
            // With rt equal to rb this is mr, the only case in which the decoder allows the record
            // form.
            r[a] = r[d] | r[b];
            if (i.rc()) record(s, r[a]);
            return kContinue;
        case 28:
            r[a] = r[d] & r[b];
            return kContinue;
        case 922:
            r[a] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r[d])));
            if (i.rc()) record(s, r[a]);
            return kContinue;
        case 954:
            r[a] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(r[d])));
            if (i.rc()) record(s, r[a]);
            return kContinue;
        case 26: {
            uint32_t n = 0;
            while (n < 32 && (r[d] & (0x80000000u >> n)) == 0) ++n;
            r[a] = n;
            return kContinue;
        }
        case 824: {
            const uint32_t sh = b, rs = r[d];
            const bool negative = (rs & 0x80000000u) != 0;
            // CA is set only for a negative source that shifts out 1 bits. For example, -5
            // (0xFFFFFFFB) shifted by 1 gives -3 and sets CA, while -4 shifted by 1 gives -2 with
            // CA clear.
            const bool lost_ones = sh != 0 && (rs & ((1u << sh) - 1u)) != 0;
            r[a] = static_cast<uint32_t>(static_cast<int32_t>(rs) >> sh);
            s->xer = (negative && lost_ones) ? (s->xer | kXerCa) : (s->xer & ~kXerCa);
            if (i.rc()) record(s, r[a]);
            return kContinue;
        }
        case 536: {
            // Six bits of rB are used, so shift amounts 32 to 63 clear rA instead of reaching an
            // undefined C++ shift.
            const uint32_t n = r[b] & 0x3Fu;
            r[a] = n < 32 ? r[d] >> n : 0u;
            return kContinue;
        }
        case 339:
            r[d] = s->lr;
            return kContinue;
        case 467:
            // The decoder lets only 8 (lr) or 9 (ctr) through in this field, so anything other
            // than 8 writes ctr.
            if (a == 8)
                s->lr = r[d];
            else
                s->ctr = r[d];
            return kContinue;
        case 23:
            // A nonzero accessor return is taken as a fault. The destination register is written
            // only after success, so a faulting load leaves it unchanged.
            if (ppc_load32_unaligned(s, ea, &v)) return kRunMemoryFault;
            r[d] = v;
            return kContinue;
        case 87:
            if (ppc_load8(s, ea, &v)) return kRunMemoryFault;
            r[d] = v;
            return kContinue;
        case 343:
            if (ppc_load16_signed(s, ea, &v)) return kRunMemoryFault;
            r[d] = v;
            return kContinue;
        case 279:
            if (ppc_load16_signed(s, ea, &v)) return kRunMemoryFault;
            // Masking keeps only the low 16 bits, so the result is zero-extended whatever the load
            // put above them. For example, 0x8001 in memory ends as 0x00008001.
            r[d] = v & 0xFFFFu;
            return kContinue;
        case 151:
            return ppc_store32_unaligned(s, ea, r[d]) ? kRunMemoryFault : kContinue;
        case 215:
            return ppc_store8(s, ea, r[d]) ? kRunMemoryFault : kContinue;
        case 407:
            return ppc_store16(s, ea, r[d]) ? kRunMemoryFault : kContinue;
        default:
            return kRunNoCode;
    }
    // The XO-forms that may record land here.
    if (i.rc()) record(s, r[d]);
    return kContinue;
}

}  // namespace

// Executes one accepted instruction. Returns kContinue with *next set, or a run result.
int execute(const Word& i, GuestState* s, uint32_t pc, uint32_t* next) {
    uint32_t* r = s->r;
    const uint32_t d = i.rt(), a = i.ra();
    // The D-form address is r[a] plus the sign-extended displacement. For the loads and stores the
    // decoder requires ra != 0, so r0 is never the base.
    const uint32_t ea = r[a] + i.simm();
    uint32_t v = 0;
    uint64_t v64 = 0;
    *next = pc + 4;
    switch (i.op()) {
        case 14:
            // addi and addis take ra 0 as the value zero, not as r0, which lets them load
            // constants.
            r[d] = (a == 0 ? 0u : r[a]) + i.simm();
            return kContinue;
        case 15:
            r[d] = (a == 0 ? 0u : r[a]) + (i.uimm() << 16);
            return kContinue;
        case 12:
            add_with_carry(s, d, r[a], i.simm(), 0);
            return kContinue;
        case 13:
            add_with_carry(s, d, r[a], i.simm(), 0);
            record(s, r[d]);
            return kContinue;
        case 7:
            r[d] = r[a] * i.simm();
            return kContinue;
        case 8:
            // subfic forms ~rA + simm + 1, which is simm - rA, and takes CA from the same sum.
            add_with_carry(s, d, ~r[a], i.simm(), 1);
            return kContinue;
        case 24:
            // ori and andi. read rS from the rt field and write rA. Only andi. records, and it
            // always does.
            r[a] = r[d] | i.uimm();
            return kContinue;
        case 28:
            r[a] = r[d] & i.uimm();
            record(s, r[a]);
            return kContinue;
        case 11:
            compare_signed(s, r[a], i.simm());
            return kContinue;
        case 10:
            compare_unsigned(s, r[a], i.uimm());
            return kContinue;
        case 21:
            // rlwinm rotates by the SH value in the rb field, then keeps the masked bits. For
            // example, SH 0, mb 24 and me 31 keep only the low byte.
            r[a] = rotl(r[d], i.rb()) & mask(i.mb(), i.me());
            if (i.rc()) record(s, r[a]);
            return kContinue;
        case 20: {
            const uint32_t m = mask(i.mb(), i.me());
            // rlwimi inserts only the masked bits of the rotated value and keeps rA's other bits.
            r[a] = (rotl(r[d], i.rb()) & m) | (r[a] & ~m);
            return kContinue;
        }
        case 18: {
            // The LK bit saves the return address before *next is redirected.
            if (i.w & 1u) s->lr = pc + 4;
            *next = branch_target(i.w, pc);
            return kContinue;
        }
        case 16: {
            const uint32_t target = pc + sext16(i.w & 0xFFFCu);
            // bdnz decrements ctr before testing it. A ctr of 1 falls through, and a ctr of 0
            // wraps to 0xFFFFFFFF and branches.
            if (d == 16) {
                s->ctr -= 1;
                if (s->ctr != 0) *next = target;
            } else if (condition_holds(s, d, a)) {
                *next = target;
            }
            return kContinue;
        }
        case 19:
            // bcctr always jumps to ctr. bclr jumps to lr when BO is 20 or when the cr0 test
            // holds. Both clear the low two bits of the target.
            if (i.xo() == 528)
                *next = s->ctr & 0xFFFFFFFCu;
            else if (d == 20 || condition_holds(s, d, a))
                *next = s->lr & 0xFFFFFFFCu;
            return kContinue;
        case 32:
            if (ppc_load32_unaligned(s, ea, &v)) return kRunMemoryFault;
            r[d] = v;
            return kContinue;
        case 33:
            if (ppc_load32_unaligned(s, ea, &v)) return kRunMemoryFault;
            r[d] = v;
            // Update forms write the address back to rA only after the access succeeded. The
            // decoder keeps ra != rt for lwzu and lbzu, so this write never overwrites the loaded
            // value.
            r[a] = ea;
            return kContinue;
        case 34:
            if (ppc_load8(s, ea, &v)) return kRunMemoryFault;
            r[d] = v;
            return kContinue;
        case 35:
            if (ppc_load8(s, ea, &v)) return kRunMemoryFault;
            r[d] = v;
            r[a] = ea;
            return kContinue;
        case 40:
            if (ppc_load16_signed(s, ea, &v)) return kRunMemoryFault;
            // lhz, like lhzx, masks the load down to its low 16 bits.
            r[d] = v & 0xFFFFu;
            return kContinue;
        case 42:
            if (ppc_load16_signed(s, ea, &v)) return kRunMemoryFault;
            r[d] = v;
            return kContinue;
        case 36:
            return ppc_store32_unaligned(s, ea, r[d]) ? kRunMemoryFault : kContinue;
        case 37:
            if (ppc_store32_unaligned(s, ea, r[d])) return kRunMemoryFault;
            r[a] = ea;
            return kContinue;
        case 38:
            return ppc_store8(s, ea, r[d]) ? kRunMemoryFault : kContinue;
        case 39:
            if (ppc_store8(s, ea, r[d])) return kRunMemoryFault;
            r[a] = ea;
            return kContinue;
        case 44:
            return ppc_store16(s, ea, r[d]) ? kRunMemoryFault : kContinue;
        case 46:
            // Each word moved stays moved when a later one faults.
            for (uint32_t reg = d; reg < 32; ++reg) {
                // Registers rt through r31 come from consecutive words. For example, rt 29 moves
                // three words, from ea, ea + 4 and ea + 8.
                if (ppc_load32(s, ea + 4 * (reg - d), &v)) return kRunMemoryFault;
                r[reg] = v;
            }
            return kContinue;
        case 47:
            // stmw stores rt through r31 in order, so the words stored before a faulting one stay
            // in memory.
            for (uint32_t reg = d; reg < 32; ++reg)
                if (ppc_store32(s, ea + 4 * (reg - d), r[reg])) return kRunMemoryFault;
            return kContinue;
        case 50:
            // fpr holds raw 64-bit patterns, and no floating-point conversion takes place.
            if (ppc_load64_bits(s, ea, &v64)) return kRunMemoryFault;
            s->fpr[d] = v64;
            return kContinue;
        case 54:
            return ppc_store64_bits(s, ea, s->fpr[d]) ? kRunMemoryFault : kContinue;
        case 55:
            if (ppc_store64_bits(s, ea, s->fpr[d])) return kRunMemoryFault;
            r[a] = ea;
            return kContinue;
        case 31:
            return execute_op31(i, s, pc, next);
        default:
            return kRunNoCode;
    }
}

}  // namespace reference_stepper
