// Which words the reference stepper accepts: the supported kinds with only
// the field values they are listed with; everything else is refused.
#include "guest/core/guest_program.h"
#include "tests/kit/reference_stepper_word.h"

namespace reference_stepper {
namespace {

// A conditional branch on one of cr0's LT, GT, EQ bits, taken when set or clear.
bool condition_form(uint32_t bo, uint32_t bi) {
    return (bo == 12 || bo == 4) && bi <= 2;
}

bool valid_op31(const Word& i, uint32_t extra_kinds) {
    switch (i.xo()) {
        case 0:   // cmpw: cr0, no L, reserved bits clear
        case 32:  // cmplw
            return i.rt() == 0 && i.rc() == 0;
        case 266:  // add (add. is not in the set)
        case 491:  // divw
        case 8:    // subfc
        case 136:  // subfe
        case 28:   // and
        case 536:  // srw
            return i.rc() == 0;
        case 40:   // subf, subf.
        case 235:  // mullw, mullw.
        case 459:  // divwu, divwu.
        case 824:  // srawi, srawi.
            return true;
        case 104:  // neg
        case 202:  // addze
        case 26:   // cntlzw
            return i.rb() == 0 && i.rc() == 0;
        case 922:  // extsh, extsh.
        case 954:  // extsb, extsb.
            return i.rb() == 0;
        case 444:  // or; its record form only as mr.
            return i.rc() == 0 || i.rt() == i.rb();
        case 339:  // mfspr: lr only
            return i.rc() == 0 && i.ra() == 8 && i.rb() == 0;
        case 467:  // mtspr: lr or ctr
            return i.rc() == 0 && i.rb() == 0 && (i.ra() == 8 || i.ra() == 9);
        case 23:   // lwzx
        case 87:   // lbzx
        case 151:  // stwx
        case 215:  // stbx
        case 343:  // lhax
        case 407:  // sthx
            return i.rc() == 0 && i.ra() != 0;
        case 279:  // lhzx, only for programs that accept it
            return (extra_kinds & kExtraLoadHalfZeroIndexed) != 0 && i.rc() == 0 && i.ra() != 0;
        default:
            return false;
    }
}

}  // namespace

bool valid(const Word& i, const CodeSetLayout& layout) {
    switch (i.op()) {
        case 7:
        case 8:
        case 12:
        case 13:
        case 14:
        case 15:
        case 21:
        case 24:
        case 28:
            return true;
        case 10:
        case 11:  // cmplwi, cmpwi: cr0, no L
            return i.rt() == 0;
        case 20:  // rlwimi (no record form)
            return i.rc() == 0;
        // bdnz (BO 16) and the unconditional blr and bctr (BO 20) ignore BI, which
        // may still only name one of cr0's LT, GT, EQ bits.
        case 16:  // bc: no AA, no LK
            return (i.w & 3u) == 0 && (condition_form(i.rt(), i.ra()) || (i.rt() == 16 && i.ra() <= 2));
        case 18:  // b, bl: no AA
            return (i.w & 2u) == 0;
        case 19:  // bclr, bcctr: no BH, no LK
            if (i.rb() != 0 || i.rc() != 0) return false;
            if (i.xo() == 16) return (i.rt() == 20 && i.ra() <= 2) || condition_form(i.rt(), i.ra());
            if (i.xo() == 528) return i.rt() == 20 && i.ra() <= 2;
            return false;
        case 32:
        case 34:
        case 36:
        case 38:
        case 40:
        case 42:
        case 44:
            return i.ra() != 0;
        case 50:
        case 54:  // lfd, stfd: only for programs with floating-point carriers
            return layout.float_carriers && i.ra() != 0;
        case 33:
        case 35:  // lwzu, lbzu
            return i.ra() != 0 && i.ra() != i.rt();
        case 37:
        case 39:  // stwu, stbu
            return i.ra() != 0;
        case 55:  // stfdu
            return layout.float_carriers && i.ra() != 0;
        case 46:  // lmw: the base must not be one of the loaded registers
            return i.ra() != 0 && i.ra() < i.rt();
        case 47:
            return i.ra() != 0;
        case 31:
            return valid_op31(i, layout.extra_kinds);
        default:
            return false;
    }
}

uint32_t branch_target(uint32_t word, uint32_t at) {
    uint32_t d = word & 0x03FFFFFCu;
    if (d & 0x02000000u) d |= 0xFC000000u;
    return at + d;
}

// The absolute target of a direct branch the decoder accepts, if `word` is one.
bool direct_branch_target(uint32_t word, uint32_t at, const CodeSetLayout& layout, uint32_t* target) {
    const Word i{word};
    if (!valid(i, layout)) return false;
    if (i.op() == 18) {
        *target = branch_target(word, at);
        return true;
    }
    if (i.op() == 16) {
        *target = at + sext16(word & 0xFFFCu);
        return true;
    }
    return false;
}

}  // namespace reference_stepper
