// The synthetic game's assembler: straight-line guest code written into the
// game's code runs, hopping from one run to the next when a run fills up,
// with the calls the services key on the return address made from the real
// call sites. Private to the synthetic game builder.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/kit/ppc_encoder.h"

namespace synthetic_game {

// A stretch of a code run the script may fill: [first, last].
struct CodeStretch {
    uint32_t first;
    uint32_t last;
};

class Script {
  public:
    Script(ppc_asm::ProgramImage& image, std::vector<CodeStretch> stretches, uint32_t toc);

    // reg := value (two words, whatever the value).
    Script& set(uint32_t reg, uint32_t value);
    // reg := the address of a game variable (r2-relative).
    Script& address(uint32_t reg, uint32_t variable);
    // reg := the word, half-word (sign-extended) or byte of a game variable.
    Script& load(uint32_t reg, uint32_t variable);
    Script& load_half(uint32_t reg, uint32_t variable);
    // The word, half-word or byte of reg into a game variable.
    Script& store(uint32_t reg, uint32_t variable);
    Script& store_half(uint32_t reg, uint32_t variable);
    Script& store_byte(uint32_t reg, uint32_t variable);
    Script& emit(uint32_t word);
    // bl stub from wherever the script stands.
    Script& call(uint32_t stub);
    // The same call made by the bl just before `site`, so that the service
    // sees lr = site. The site's two words (bl, then a jump through r30 back
    // to the script) serve every script call made from it.
    Script& call_from(uint32_t site, uint32_t stub);
    // bl to one of the game's own routines; not an import call, so not counted.
    Script& routine(uint32_t entry);
    // Ends the script with a branch.
    void jump(uint32_t target);

    uint32_t calls() const { return calls_; }
    uint32_t pc() const { return at_.pc(); }

  private:
    // Makes sure `words` more words fit in the current stretch, else hops.
    void room(uint32_t words);
    int16_t toc_offset(uint32_t variable) const;

    ppc_asm::ProgramImage* image_;
    std::vector<CodeStretch> stretches_;
    size_t stretch_ = 0;
    ppc_asm::CodeCursor at_;
    uint32_t toc_;
    uint32_t calls_ = 0;
};

}  // namespace synthetic_game
