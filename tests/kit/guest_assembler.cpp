/*
 * Places PowerPC words into a ProgramImage at a moving pc inside the region set by org, and
 * resolves branches to labels in a second pass. A branch to a label emits a nop placeholder and
 * records a fixup. finish rewrites each placeholder once its label is bound, so it must run after
 * the last bind. Labels are indices into labels_, where -1 means unbound and label_at binds in
 * advance. Game variables are reached relative to r2 through offsets from the TOC.
 */
#include "tests/kit/guest_assembler.h"

#include <stdexcept>
#include <string>

namespace synthetic_game {

namespace a = ppc_asm;

namespace {
constexpr uint32_t kFrameBytes = 96;
// stmw from r24 stores eight words, which is 32 bytes, so the save area ends just below the
// caller's stack pointer.
constexpr int32_t kSavedRegisters = -32;  // r24 to r31 below the caller's stack pointer
constexpr uint32_t kFirstSaved = 24;
}  // namespace

// pc_ starts at 0, so an emit before org throws.
GuestAssembler::GuestAssembler(a::ProgramImage& image, uint32_t toc) : image_(&image), toc_(toc) {}

void GuestAssembler::org(uint32_t first, uint32_t last) {
    pc_ = first;
    last_ = last;
}

Label GuestAssembler::label() {
    labels_.push_back(-1);
    return Label{static_cast<uint32_t>(labels_.size() - 1)};
}

Label GuestAssembler::label_at(uint32_t address) {
    labels_.push_back(address);
    return Label{static_cast<uint32_t>(labels_.size() - 1)};
}

void GuestAssembler::bind(Label label) {
    // A label made at a fixed entry may only be bound there.
    const int64_t bound = labels_.at(label.id);
    // A bound label, plain or fixed, throws if it is bound at another pc; binding it again at the
    // same pc does nothing new.
    if (bound >= 0 && bound != pc_) throw std::logic_error("guest assembler: label bound twice");
    labels_[label.id] = pc_;
}

void GuestAssembler::emit(uint32_t word) {
    // last is inclusive: org(0x100, 0x10C) takes four words, and the fifth emit throws at pc
    // 0x110.
    if (pc_ == 0 || pc_ > last_)
        throw std::length_error("guest assembler: region full at " + std::to_string(pc_));
    image_->put(pc_, word);
    pc_ += 4;
}

void GuestAssembler::branch(Label target, Kind kind, uint32_t bo, uint32_t bi) {
    // The fixup records pc before emit advances it. The placeholder also makes a region overflow
    // show up now rather than in finish.
    fixups_.push_back({pc_, target.id, kind, bo, bi});
    emit(a::nop());
}

void GuestAssembler::b(Label target) {
    branch(target, Kind::kBranch, 0, 0);
}
void GuestAssembler::bl(Label target) {
    branch(target, Kind::kLink, 0, 0);
}
void GuestAssembler::b(uint32_t target) {
    emit(a::b(pc_, target));
}
void GuestAssembler::bl(uint32_t target) {
    emit(a::bl(pc_, target));
}
void GuestAssembler::beq(Label target) {
    branch(target, Kind::kConditional, a::kBoTrue, a::kBiEq);
}
void GuestAssembler::bne(Label target) {
    branch(target, Kind::kConditional, a::kBoFalse, a::kBiEq);
}
void GuestAssembler::blt(Label target) {
    branch(target, Kind::kConditional, a::kBoTrue, a::kBiLt);
}
// bge, ble and bne branch on the false sense of the lt, gt and eq bits.
void GuestAssembler::bge(Label target) {
    branch(target, Kind::kConditional, a::kBoFalse, a::kBiLt);
}
void GuestAssembler::bgt(Label target) {
    branch(target, Kind::kConditional, a::kBoTrue, a::kBiGt);
}
void GuestAssembler::ble(Label target) {
    branch(target, Kind::kConditional, a::kBoFalse, a::kBiGt);
}
void GuestAssembler::bdnz(Label target) {
    branch(target, Kind::kConditional, a::kBoDnz, 0);
}

int16_t GuestAssembler::toc_offset(uint32_t variable) const {
    return ppc_asm::toc_offset(variable, toc_);
}

void GuestAssembler::la(uint32_t rd, uint32_t variable) {
    emit(a::addi(rd, 2, toc_offset(variable)));
}
void GuestAssembler::lwz(uint32_t rd, uint32_t variable) {
    emit(a::lwz(rd, toc_offset(variable), 2));
}
void GuestAssembler::lha(uint32_t rd, uint32_t variable) {
    emit(a::lha(rd, toc_offset(variable), 2));
}
void GuestAssembler::lbz(uint32_t rd, uint32_t variable) {
    emit(a::lbz(rd, toc_offset(variable), 2));
}
void GuestAssembler::stw(uint32_t rs, uint32_t variable) {
    emit(a::stw(rs, toc_offset(variable), 2));
}
void GuestAssembler::sth(uint32_t rs, uint32_t variable) {
    emit(a::sth(rs, toc_offset(variable), 2));
}
void GuestAssembler::stb(uint32_t rs, uint32_t variable) {
    emit(a::stb(rs, toc_offset(variable), 2));
}

void GuestAssembler::li32(uint32_t rd, uint32_t value) {
    const auto as_signed = static_cast<int32_t>(value);
    // 0xFFFF8000 counts as -32768 and takes a single li. 0x00008000 is 32768, so it takes lis 0
    // then ori 0x8000, because ori does not sign-extend and li would. 0x00010000 needs only lis 1.
    if (as_signed >= -32768 && as_signed <= 32767) {
        emit(a::li(rd, as_signed));
        return;
    }
    emit(a::lis(rd, static_cast<int16_t>(value >> 16)));
    if ((value & 0xFFFFu) != 0) emit(a::ori(rd, rd, value & 0xFFFFu));
}

void GuestAssembler::enter() {
    // Both saves use the caller's r1, so they must come before the stwu that moves r1 down 96
    // bytes and stores the back chain.
    emit(a::mflr(0));
    emit(a::stw(0, 8, 1));
    emit(a::stmw(kFirstSaved, kSavedRegisters, 1));
    emit(a::stwu(1, -static_cast<int32_t>(kFrameBytes), 1));
}

void GuestAssembler::leave() {
    // r1 is restored first, so the saved lr at 8(r1) and the registers at -32(r1) are read at the
    // same offsets enter wrote them.
    emit(a::addi(1, 1, kFrameBytes));
    emit(a::lwz(0, 8, 1));
    emit(a::mtlr(0));
    emit(a::lmw(kFirstSaved, kSavedRegisters, 1));
    emit(a::blr());
}

void GuestAssembler::finish() {
    for (const Fixup& f : fixups_) {
        const int64_t target = labels_.at(f.label);
        if (target < 0) throw std::logic_error("guest assembler: unbound label " + std::to_string(f.label));
        const auto to = static_cast<uint32_t>(target);
        switch (f.kind) {
            case Kind::kBranch:
                image_->put(f.at, a::b(f.at, to));
                break;
            case Kind::kLink:
                image_->put(f.at, a::bl(f.at, to));
                break;
            case Kind::kConditional: {
                // The displacement is a signed 16-bit byte count whose low two bits are zero, so
                // its reach is -32768 to 32764. Unconditional branches are encoded here without a
                // reach check.
                const int64_t distance = target - static_cast<int64_t>(f.at);
                if (distance < -32768 || distance > 32764)
                    throw std::out_of_range("guest assembler: conditional branch out of reach");
                image_->put(f.at, a::bc(f.bo, f.bi, f.at, to));
                break;
            }
        }
    }
    // Clearing the fixups means a later finish, after more code, patches only the new branches.
    fixups_.clear();
}

}  // namespace synthetic_game
