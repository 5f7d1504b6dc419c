// A small two-pass assembler for the kit game's routines: code placed at
// chosen guest addresses inside bounded regions, with labels that branches may
// name before they are bound, and the few idioms every routine repeats (the
// stack frame, game-variable access through the TOC, 32-bit constants).
// Private to the synthetic game builder.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/kit/ppc_encoder.h"

namespace synthetic_game {

struct Label {
    uint32_t id;
};

class GuestAssembler {
  public:
    GuestAssembler(ppc_asm::ProgramImage& image, uint32_t toc);

    // Code goes from `first` on and may not pass `last` (the last usable word).
    void org(uint32_t first, uint32_t last);
    uint32_t pc() const { return pc_; }

    Label label();
    // A label bound at a fixed address (a routine the game has at a known entry).
    Label label_at(uint32_t address);
    void bind(Label label);

    void emit(uint32_t word);
    void b(Label target);
    void bl(Label target);
    void b(uint32_t target);
    void bl(uint32_t target);
    // Conditional branches on cr0.
    void beq(Label target);
    void bne(Label target);
    void blt(Label target);
    void bge(Label target);
    void bgt(Label target);
    void ble(Label target);
    // Decrements ctr and branches while it is not zero.
    void bdnz(Label target);

    // Game variables (r2-relative).
    void la(uint32_t rd, uint32_t variable);
    void lwz(uint32_t rd, uint32_t variable);
    void lha(uint32_t rd, uint32_t variable);
    void lbz(uint32_t rd, uint32_t variable);
    void stw(uint32_t rs, uint32_t variable);
    void sth(uint32_t rs, uint32_t variable);
    void stb(uint32_t rs, uint32_t variable);
    // rd := value, in one word when it fits a signed 16-bit immediate.
    void li32(uint32_t rd, uint32_t value);

    // The frame every routine that calls out uses: lr saved in the caller's
    // linkage area, r24 to r31 saved, 96 bytes of frame (the TOC slot at
    // 20(r1) that import calls store into lies inside it).
    void enter();
    void leave();

    // Encodes every branch to its label; throws on an unbound label or a
    // conditional branch out of reach.
    void finish();

  private:
    enum class Kind : uint8_t { kBranch, kLink, kConditional };
    struct Fixup {
        uint32_t at;
        uint32_t label;
        Kind kind;
        uint32_t bo;
        uint32_t bi;
    };
    void branch(Label target, Kind kind, uint32_t bo, uint32_t bi);
    int16_t toc_offset(uint32_t variable) const;

    ppc_asm::ProgramImage* image_;
    uint32_t toc_;
    uint32_t pc_ = 0;
    uint32_t last_ = 0;
    std::vector<int64_t> labels_;
    std::vector<Fixup> fixups_;
};

}  // namespace synthetic_game
