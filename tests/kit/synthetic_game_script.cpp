/*
 * Writes guest code word by word through a cursor into a list of code stretches, starting with the
 * first. Each step calls room first; when its words would not fit, room ends the stretch with a
 * branch to the next stretch and moves the cursor there. Variables are reached r2-relative through
 * their TOC offsets. Only call and call_from add to calls; routine and jump do not.
 */
#include "tests/kit/synthetic_game_script.h"

#include <stdexcept>

namespace synthetic_game {

namespace a = ppc_asm;

namespace {
constexpr uint32_t kReturnRegister = 30;  // where call_from keeps the script's resume address
constexpr uint32_t kLargestStep = 8;      // words of the longest single step, hop included
}  // namespace

// stretches_ must not be empty, since at(0) throws std::out_of_range on an empty list.
Script::Script(a::ProgramImage& image, std::vector<CodeStretch> stretches, uint32_t toc)
    : image_(&image), stretches_(std::move(stretches)), at_(image, stretches_.at(0).first), toc_(toc) {}

void Script::room(uint32_t words) {
    // The last word of a stretch stays free for the hop to the next one.
    if (at_.pc() + 4 * (words + 1) <= stretches_[stretch_].last) return;
    // Running past the last stretch throws rather than writing beyond it.
    if (++stretch_ >= stretches_.size()) throw std::length_error("synthetic game: code runs are full");
    const uint32_t next = stretches_[stretch_].first;
    at_.emit(a::b(at_.pc(), next));
    at_ = a::CodeCursor(*image_, next);
}

int16_t Script::toc_offset(uint32_t variable) const {
    return ppc_asm::toc_offset(variable, toc_);
}

Script& Script::set(uint32_t reg, uint32_t value) {
    room(2);
    // lis places the high half and ori fills the low half without sign extension, so any value
    // works: 0x10000030 gives lis 0x1000, then ori 0x0030.
    at_.emit(a::lis(reg, static_cast<int16_t>(value >> 16)));
    at_.emit(a::ori(reg, reg, value & 0xFFFFu));
    return *this;
}

Script& Script::address(uint32_t reg, uint32_t variable) {
    return emit(a::addi(reg, 2, toc_offset(variable)));
}
Script& Script::load(uint32_t reg, uint32_t variable) {
    return emit(a::lwz(reg, toc_offset(variable), 2));
}
Script& Script::load_half(uint32_t reg, uint32_t variable) {
    return emit(a::lha(reg, toc_offset(variable), 2));
}
Script& Script::store(uint32_t reg, uint32_t variable) {
    return emit(a::stw(reg, toc_offset(variable), 2));
}
Script& Script::store_half(uint32_t reg, uint32_t variable) {
    return emit(a::sth(reg, toc_offset(variable), 2));
}
Script& Script::store_byte(uint32_t reg, uint32_t variable) {
    return emit(a::stb(reg, toc_offset(variable), 2));
}

Script& Script::emit(uint32_t word) {
    room(1);
    at_.emit(word);
    return *this;
}

Script& Script::call(uint32_t stub) {
    room(1);
    at_.emit(a::bl(at_.pc(), stub));
    ++calls_;
    return *this;
}

Script& Script::call_from(uint32_t site, uint32_t stub) {
    room(kLargestStep);
    // r30 := the word after the branch below, where the script goes on.
    const uint32_t resume = at_.pc() + 12;
    at_.emit(a::lis(kReturnRegister, static_cast<int16_t>(resume >> 16)));
    at_.emit(a::ori(kReturnRegister, kReturnRegister, resume & 0xFFFFu));
    at_.emit(a::b(at_.pc(), site - 4));
    // The stub returns to site, where mtctr and bctr take control back to the resume address held
    // in r30.
    image_->put(site - 4, a::bl(site - 4, stub));
    image_->put(site, a::mtctr(kReturnRegister));
    image_->put(site + 4, a::bctr());
    ++calls_;
    return *this;
}

Script& Script::routine(uint32_t entry) {
    room(1);
    at_.emit(a::bl(at_.pc(), entry));
    return *this;
}

void Script::jump(uint32_t target) {
    room(1);
    at_.emit(a::b(at_.pc(), target));
}

}  // namespace synthetic_game
