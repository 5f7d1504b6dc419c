// Seeded random programs run by the core and by the reference stepper must
// end in identical state (every register, the run control, the result and
// every byte of guest memory), under the game's code set and the plug-in's,
// and a run cut into slices must end exactly as one run. The generator is shaped so that the programs reach
// every way a run ends; the test counts them and fails if one was never reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "guest/core/guest_program.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/kit/reference_stepper.h"

namespace {

using namespace ppc_asm;

constexpr uint32_t kBase = 0x10000000u;
constexpr uint32_t kSize = 0x10000u;  // the core must not assume 16 MiB
constexpr uint32_t kEnd = kBase + kSize;
constexpr uint32_t kStubs = 0x10000600u;
constexpr uint32_t kStride = 24;
constexpr uint32_t kStubCount = 6;  // slots 0..2 are branched to; 3..5 only reached through lr/ctr
constexpr uint32_t kGlue = 0x10000700u;
constexpr uint32_t kBlockSize = 0x800;
// kData and kVectors share one address: the three 8-byte transition vectors fill kData+0x00..0x17,
// and the random data filled in machine() starts at kData+0x100, so the two never overlap.
constexpr uint32_t kData = 0x10008000u;
constexpr uint32_t kVectors = 0x10008000u;
constexpr uint32_t kStack = 0x1000F000u;

// Start of stub slot k. Six slots of 24 bytes run from 0x10000600 to 0x1000068F, ending below the
// glue at kGlue.
constexpr uint32_t slot(uint32_t k) {
    return kStubs + kStride * k;
}

// The instruction kinds of the two programs the core runs: the game's
// (floating-point carriers, no lhzx) and the music plug-in's (the reverse).
struct CodeSetKinds {
    uint32_t extra_kinds;
    bool float_carriers;
};
constexpr CodeSetKinds kGameKinds{kExtraNone, true};
constexpr CodeSetKinds kPluginKinds{kExtraLoadHalfZeroIndexed, false};

// One generated program with its starting machine.
struct RandomProgram {
    // Each run is {first, last}, both word addresses that belong to the run.
    std::vector<CodeRun> runs;
    // Code addresses listed to the layout as unsupported. There is at most one, picked from the
    // run words.
    std::vector<uint32_t> forced;
    // Live-play hook addresses, handed to the layout as live_hooks.
    std::vector<uint32_t> hooks;
    // Code block of kBlockSize bytes at kBase. Stubs at +0x600 and glue at +0x700 lie inside it,
    // while data and stack lie outside it.
    ProgramImage image{kBase, kBlockSize};
    CodeSetLayout layout;
    MachineState start;
    // Filled in run order. any_code() picks from a copy of this list, so every code target is a
    // word start inside some run.
    std::vector<uint32_t> code_words;  // every address of the runs
};

class Generator {
  public:
    // All randomness comes from rng_ seeded here, so a failing seed printed by a test rebuilds the
    // same program and machine.
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // Lays out three runs from kBase, each 6..40 words followed by a gap of 1..8 words. For
    // example, 10 words at kBase give the run kBase..kBase+0x24, and a gap of 3 moves the next run
    // to kBase+0x34. At most 3*(40+8)*4 = 0x240 bytes are used, so the runs stay below the stubs
    // at +0x600.
    RandomProgram make() {
        RandomProgram p;
        uint32_t a = kBase;
        for (int i = 0; i < 3; ++i) {
            const uint32_t count = pick(6, 40);
            p.runs.push_back({a, a + 4 * (count - 1)});
            for (uint32_t w = 0; w < count; ++w) p.code_words.push_back(a + 4 * w);
            a += 4 * (count + pick(1, 8));  // a gap after each run
        }
        // gaps_ and code_ must be set before instruction() and machine() run, since branch
        // targets, hooks and jump addresses are drawn from them.
        gaps_.clear();
        for (size_t i = 0; i < p.runs.size(); ++i) gaps_.push_back(p.runs[i].last + 4);
        code_ = p.code_words;
        if (chance(50)) p.forced.push_back(p.code_words[pick(0, static_cast<uint32_t>(code_.size() - 1))]);
        std::sort(p.forced.begin(), p.forced.end());
        // Hooks are mostly code addresses; one may sit where there is no code.
        for (int i = 0; i < 2; ++i) p.hooks.push_back(chance(15) ? jump_address() : any_code());

        // Every run word gets a random instruction. Gap words are never written, so nothing is
        // placed between runs.
        for (uint32_t address : p.code_words) p.image.put(address, instruction(address));
        // Most runs end in a jump back into the code, so runs last longer than one pass.
        for (const CodeRun& run : p.runs)
            if (chance(70)) p.image.put(run.last, ppc_asm::b(run.last, any_code()));
        // Copies the five kit glue words to kGlue..kGlue+16, the range that layout.glue names
        // below.
        for (uint32_t i = 0; i < 5; ++i) p.image.put(kGlue + 4 * i, kGlueWords[i]);

        p.layout.block_address = kBase;
        p.layout.runs = p.runs;
        p.layout.unsupported = p.forced;
        p.layout.stub_first = kStubs;
        p.layout.stub_stride = kStride;
        p.layout.stub_count = kStubCount;
        p.layout.glue = {kGlue, kGlue + 16};
        p.layout.live_hooks = p.hooks;
        // Each program picks one of the two code sets with equal odds, so both are exercised
        // across the seeds.
        const CodeSetKinds kinds = chance(50) ? kPluginKinds : kGameKinds;
        p.layout.extra_kinds = kinds.extra_kinds;
        p.layout.float_carriers = kinds.float_carriers;
        // Runs last, because machine() draws from code_ and gaps_ and continues the same random
        // stream.
        p.start = machine();
        return p;
    }

  private:
    // Both bounds are inclusive. For example, pick(0, 99) has 100 outcomes, so chance(30) is true
    // for 30 of them.
    uint32_t pick(uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng_); }
    bool chance(uint32_t percent) { return pick(0, 99) < percent; }
    uint32_t any_code() { return code_[pick(0, static_cast<uint32_t>(code_.size() - 1))]; }

    // Values that reach the edge cases: zero, all ones, the most negative
    // number, small numbers, random words.
    uint32_t value() {
        // Picked 60% of the time. The rest are full random words.
        static constexpr uint32_t kSpecial[] = {0,      1,      2,  0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu,
                                                0xFFFF, 0x8000, 32, 63,          64};
        if (chance(60)) return kSpecial[pick(0, std::size(kSpecial) - 1)];
        return static_cast<uint32_t>(rng_());
    }

    // Addresses a register-held jump may go to: code, a gap, a served or an
    // unserved stub, the glue, or a misaligned code address.
    uint32_t jump_address() {
        // Twelve cases: gap, any of the six stub slots (including unserved 3..5), glue, or a
        // misaligned code word. The remaining 8 of 12 go to plain code.
        switch (pick(0, 11)) {
            case 0:
                return gaps_[pick(0, static_cast<uint32_t>(gaps_.size() - 1))];
            case 1:
                return slot(pick(0, kStubCount - 1));
            case 2:
                return kGlue;
            case 3:
                // Code words are 4-aligned, so OR-ing 1..3 gives an address off by one to three
                // bytes.
                return any_code() | pick(1, 3);  // masked by blr/bctr
            default:
                return any_code();
        }
    }

    // A direct branch target: mostly code; sometimes a gap, a served stub slot or the glue.
    uint32_t branch_target() {
        // Slots are limited to 0..2 here, so direct branches only ever serve those slots. Slots
        // 3..5 stay reachable only through register jumps.
        switch (pick(0, 9)) {
            case 0:
                return gaps_[pick(0, static_cast<uint32_t>(gaps_.size() - 1))];
            case 1:
                return slot(pick(0, 2));
            case 2:
                return kGlue;
            default:
                return any_code();
        }
    }

    // Ordinary operands use r3..r19, leaving r1, r2 and r20..r31 to the roles machine() gives
    // them. r13..r16, the index registers, can still be overwritten.
    uint32_t reg() { return pick(3, 19); }
    uint32_t base_reg() {
        // Weighted bases: r1 (stack) 2 in 8, r20 (data) 3 in 8, and r21 (near the end), r22 (odd)
        // and r23 (near the start) 1 in 8 each.
        static constexpr uint32_t kBases[] = {1, 1, 20, 20, 20, 21, 22, 23};
        return kBases[pick(0, std::size(kBases) - 1)];
    }
    // Displacement from -32 to +32 inclusive.
    int32_t disp() { return static_cast<int32_t>(pick(0, 64)) - 32; }

    uint32_t instruction(uint32_t at) {
        const uint32_t d = reg(), a = reg(), b = reg();
        // Keeps only the low 16 bits of value(), sign-extended. For example, 0xFFFF and 0x7FFFFFFF
        // both become -1, 0x8000 becomes -32768, and 32 stays 32.
        const auto simm = [&] { return static_cast<int32_t>(static_cast<int16_t>(value())); };
        // Draws one of 80 outcomes. Division and the lmw/stmw forms each take two cases, and only
        // outcome 79 reaches the default.
        switch (pick(0, 79)) {
            case 0:
                return addi(d, a, simm());
            case 1:
                return li(d, simm());
            case 2:
                return addis(d, a, simm());
            case 3:
                return lis(d, simm());
            case 4:
                return add(d, a, b);
            case 5:
                return subf(d, a, b);
            case 6:
                return subf_dot(d, a, b);
            case 7:
                return neg(d, a);
            case 8:
                return mullw(d, a, b);
            case 9:
                return mullw_dot(d, a, b);
            case 10:
                return mulli(d, a, simm());
            case 11:
            case 12:
                return divw(d, a, b);
            case 13:
                return divwu(d, a, b);
            case 14:
                return divwu_dot(d, a, b);
            case 15:
                return addic(d, a, simm());
            case 16:
                return addic_dot(d, a, simm());
            case 17:
                return addze(d, a);
            case 18:
                return subfc(d, a, b);
            case 19:
                return subfe(d, a, b);
            case 20:
                return subfic(d, a, simm());
            case 21:
                return mr(d, a);
            case 22:
                return mr_dot(d, a);
            case 23:
                return or_(d, a, b);
            case 24:
                return ori(d, a, value() & 0xFFFF);
            case 25:
                return and_(d, a, b);
            case 26:
                return andi_dot(d, a, value() & 0xFFFF);
            case 27:
                return extsh(d, a);
            case 28:
                return extsh_dot(d, a);
            case 29:
                return extsb(d, a);
            case 30:
                return extsb_dot(d, a);
            case 31:
                return cntlzw(d, a);
            case 32:
                return rlwinm(d, a, pick(0, 31), pick(0, 31), pick(0, 31));
            case 33:
                return rlwinm_dot(d, a, pick(0, 31), pick(0, 31), pick(0, 31));
            case 34:
                return rlwimi(d, a, pick(0, 31), pick(0, 31), pick(0, 31));
            case 35:
                return srawi(d, a, pick(0, 31));
            case 36:
                return srawi_dot(d, a, pick(0, 31));
            case 37:
                return srw(d, a, b);
            case 38:
                return cmpw(a, b);
            case 39:
                return cmplw(a, b);
            case 40:
                return cmpwi(a, simm());
            case 41:
                return cmplwi(a, value() & 0xFFFF);
            case 42:
                return ppc_asm::b(at, branch_target());
            case 43:
                return bl(at, branch_target());
            case 44: {
                static constexpr uint32_t (*kConditional[])(uint32_t, uint32_t) = {beq, bne, blt,
                                                                                   bge, bgt, ble};
                return kConditional[pick(0, 5)](at, branch_target());
            }
            case 45:
                return bdnz(at, branch_target());
            case 46:
                return blr();
            case 47: {
                static constexpr uint32_t (*kReturns[])() = {beqlr, bnelr, bltlr, bgelr, bgtlr, blelr};
                return kReturns[pick(0, 5)]();
            }
            case 48:
                return bctr();
            case 49:
                return mflr(d);
            case 50:
                // mtlr and mtctr take r24..r27, which machine() fills with jump addresses, so a
                // later blr or bctr jumps to code, a gap, a stub, the glue or a misaligned word.
                return mtlr(pick(24, 27));
            case 51:
                return mtctr(pick(24, 27));
            case 52:
                return lwz(d, disp(), base_reg());
            case 53:
                // Index registers r13..r16 hold 8, 2, 1 and 0xFFFFFFFC, so indexed forms step
                // forward, land on an odd address, or step back 4.
                return lwzx(d, base_reg(), pick(13, 16));
            case 54:
                return lwzu(d, disp(), base_reg());
            case 55:
                return lha(d, disp(), base_reg());
            case 56:
                return lhax(d, base_reg(), pick(13, 16));
            case 57:
                return lhz(d, disp(), base_reg());
            case 58:
                return lbz(d, disp(), base_reg());
            case 59:
                return lbzx(d, base_reg(), pick(13, 16));
            case 60:
                return lbzu(d, disp(), base_reg());
            case 61:
                return stw(d, disp(), base_reg());
            case 62:
                return stwx(d, base_reg(), pick(13, 16));
            case 63:
                return stwu(d, disp(), base_reg());
            case 64:
                return sth(d, disp(), base_reg());
            case 65:
                return sthx(d, base_reg(), pick(13, 16));
            case 66:
                return stb(d, disp(), base_reg());
            case 67:
                return stbx(d, base_reg(), pick(13, 16));
            case 68:
                return stbu(d, disp(), base_reg());
            case 69:
            case 70:
                // lmw loads r24..r31 at displacements -16..16 in steps of 4. With r21 near kEnd,
                // the later words can pass the end of memory.
                return lmw(pick(24, 31), static_cast<int32_t>(pick(0, 8)) * 4 - 16, base_reg());
            case 71:
            case 72:
                // stmw starts as low as r20, so it stores up to twelve words and crosses kEnd more
                // often than lmw.
                return stmw(pick(20, 31), static_cast<int32_t>(pick(0, 8)) * 4 - 16, base_reg());
            case 73:
                // ending() classifies a kRunNoCode at these opcodes (50, 54, 55) as a refused
                // floating-point carrier.
                return lfd(pick(0, 31), disp(), base_reg());
            case 74:
                return stfd(pick(0, 31), disp(), base_reg());
            case 75:
                return stfdu(pick(0, 31), disp(), base_reg());
            case 76:
                // Cases 76 and 77 rebuild r12 as kVectors plus 0, 8 or 16 through a lis/ori pair,
                // aiming it at one of the three transition vectors before a glue call.
                return lis(12, static_cast<int32_t>(kVectors >> 16));
            case 77:
                return ori(12, 12, (kVectors & 0xFFFF) + 8 * pick(0, 2));
            case 78:
                // Half the time this is a bl into the glue. Otherwise it is lhzx, the extra kind
                // that only the plug-in set carries.
                return chance(50) ? bl(at, kGlue) : lhzx(d, base_reg(), pick(13, 16));
            default: {
                // Fixed words built with the kit's form encoders plus an all-ones word, drawn 1
                // time in 80.
                static constexpr uint32_t kRefused[] = {xo_form(3, 4, 5, 0, 266, 1),
                                                        cmp_x_form(0, 1, 0, 3, 4),
                                                        i_form(0x100, 1, 0),
                                                        spr_form(339, 3, kSprCtr),
                                                        lwz(3, 0, 0),
                                                        0xFFFFFFFFu};
                return kRefused[pick(0, std::size(kRefused) - 1)];
            }
        }
    }

    MachineState machine() {
        MachineState m = make_machine(kBase, kSize);
        for (uint32_t i = 0; i < 32; ++i) m.regs.r[i] = value();
        m.regs.r[1] = kStack + 4 * pick(0, 8);
        m.regs.r[2] = 0x1002A3A0u;
        // kEnd-2 leaves only two bytes before the end of memory, so reading a vector through it
        // faults inside the glue.
        m.regs.r[12] = chance(80) ? kVectors + 8 * pick(0, 2) : kEnd - 2;  // a vector, or one that faults
        m.regs.r[13] = 8;
        m.regs.r[14] = 2;
        m.regs.r[15] = 1;
        // r13..r16 are the indexes that the indexed loads and stores draw from.
        m.regs.r[16] = 0xFFFFFFFCu;
        m.regs.r[20] = kData + 0x100 + 4 * pick(0, 16);
        m.regs.r[21] = kEnd - 4 * pick(1, 8);   // near the end: multiple-word forms cross it
        m.regs.r[22] = kData + 0x201;           // odd: halfword accesses fault
        m.regs.r[23] = kBase + 4 * pick(0, 8);  // near the start: negative displacements fault
        // r24..r27 are the sources for mtlr and mtctr.
        for (uint32_t i = 24; i < 28; ++i) m.regs.r[i] = jump_address();
        for (uint32_t i = 0; i < 32; ++i) m.regs.fpr[i] = (uint64_t{rng_()} << 32) | rng_();
        m.regs.lr = jump_address();
        // A 25% chance of a small count 0..4 lets bdnz loops finish. Otherwise ctr is a target for
        // bctr.
        m.regs.ctr = chance(25) ? pick(0, 4) : jump_address();
        m.regs.cr = static_cast<uint32_t>(rng_());
        m.regs.xer = (chance(30) ? kXerSo : 0u) | (chance(50) ? kXerCa : 0u);
        // Three transition vectors: code words of the program (one with low bits set).
        for (uint32_t i = 0; i < 3; ++i) {
            // Vectors 0 and 1 point at code words. Vector 2 takes any jump address, so a glue call
            // can reach a gap, a stub or a misaligned word.
            machine_write32(&m, kVectors + 8 * i, i == 2 ? jump_address() : any_code());
            machine_write32(&m, kVectors + 8 * i + 4, 0x20000000u + i);
        }
        // Random words at kData+0x100..0x3FC cover the bases reached from r20 (0x100..0x140, plus
        // or minus 32) and from r22 (0x201).
        for (uint32_t o = 0x100; o < 0x400; o += 4)
            machine_write32(&m, kData + o, static_cast<uint32_t>(rng_()));
        // The last 0x40 bytes are randomized too, since r21 accesses stay within 32 bytes of kEnd.
        for (uint32_t o = kSize - 0x40; o < kSize; o += 4)
            machine_write32(&m, kBase + o, static_cast<uint32_t>(rng_()));
        // Stop kinds: 0..2 (30%) the live-play stop, 3..5 (30%) a code word, 6 (10%) a jump
        // address, 7 (10%) zero, and 8..9 (20%) kStack, which holds no code.
        const uint32_t stop_kind = pick(0, 9);
        const uint32_t stop = stop_kind < 3   ? kLivePlayStop
                              : stop_kind < 6 ? any_code()
                              : stop_kind < 7 ? jump_address()
                              : stop_kind < 8 ? 0u
                                              : kStack;
        // Fields in order are pc, stop, budget and steps: budget is 0..400 and steps already taken
        // is 0..3.
        m.control = {any_code(), stop, pick(0, 400), pick(0, 3)};
        // With 5% odds, steps already reach or pass the budget, so the run must end at once with
        // the budget used.
        if (chance(5)) m.control.steps = m.control.budget + pick(0, 2);
        return m;
    }

    // Shared by every draw, so the order of calls in make() and machine() fixes the program a seed
    // produces.
    std::mt19937 rng_;
    std::vector<uint32_t> code_;
    std::vector<uint32_t> gaps_;
};

// How a run ended, for the coverage check.
std::string ending(const RandomProgram& p, const MachineState& m) {
    // Classifies the final state by its result, then by where pc stopped and by the word found
    // there.
    const uint32_t pc = m.control.pc;
    const uint32_t word = p.image.word(pc);
    const uint32_t op = word >> 26, xo = (word >> 1) & 0x3FF;
    const bool in_code = std::any_of(p.runs.begin(), p.runs.end(), [&](const CodeRun& r) {
        return pc >= r.first && pc <= r.last && (pc & 3u) == 0;
    });
    const bool in_glue = pc >= kGlue && pc <= kGlue + 16 && (pc & 3u) == 0;
    // True only at the start of one of the six slots, served or not.
    const bool stub = pc >= kStubs && (pc - kStubs) % kStride == 0 && (pc - kStubs) / kStride < kStubCount;
    switch (m.result) {
        case kRunStopped:
            // A kRunStopped at the stop address counts as a stop even if that address is also a
            // hook.
            return pc == m.control.stop ? "stop" : "live-play hook";
        case kRunBudgetUsed:
            return in_glue ? "budget inside glue" : "budget";
        case kRunImportStub:
            return "served stub";
        case kRunMemoryFault:
            if (in_glue) return "fault in glue";
            if (op == 46 || op == 47) return "lmw/stmw fault";
            // Only the low bit of rA plus the displacement is tested, and sign extension of the
            // 16-bit field does not change that bit. For example, r22 = kData+0x201 with
            // displacement -32 gives an odd address.
            if ((op == 40 || op == 42 || op == 44) && ((m.regs.r[(word >> 16) & 31] + (word & 0xFFFF)) & 1u))
                return "misaligned halfword";
            return "other fault";
        case kRunNoCode:
            // The stub test comes first, because slot addresses lie outside every run and would
            // otherwise count as "no code".
            if (stub) return "unserved stub";
            if (!in_code && !in_glue) return "no code";
            // Opcode 31 with extended codes 491 or 459 are the divw and divwu words that the
            // generator emits.
            if (op == 31 && (xo == 491 || xo == 459)) return "undefined division";
            if (op == 50 || op == 54 || op == 55) return "floating-point carrier refused";
            return "unsupported";
        default:
            return "bad result";
    }
}

constexpr uint32_t kPrograms = 600;

TEST(RandomPrograms, CoreMatchesTheReferenceStepper) {
    std::map<std::string, int> endings;
    uint64_t total_steps = 0;
    for (uint32_t seed = 1; seed <= kPrograms; ++seed) {
        Generator generator(seed);
        RandomProgram p = generator.make();
        GuestProgramBuild build =
            guest_program_build(p.layout, p.image.bytes().data(), p.image.bytes().size());
        ASSERT_NE(build.program, nullptr) << "seed " << seed << ": " << build.error;
        // Both engines start from copies of the same state. The start is kept for the failure
        // report.
        MachineState core = p.start, reference = p.start;
        run_core(*build.program, &core);
        run_reference(p.layout, p.image.bytes(), &reference);
        const std::string difference = machine_difference(reference, core);
        ASSERT_EQ(difference, "") << "seed " << seed << "\nstart:\n"
                                  << describe_machine(p.start) << "reference:\n"
                                  << describe_machine(reference) << "core:\n"
                                  << describe_machine(core);
        // Taken from the reference. The assertion above has already shown the core ended
        // identically.
        ++endings[ending(p, reference)];
        // Counts only the steps taken in this run, since steps may start at 1..3 or above.
        total_steps += reference.control.steps - p.start.control.steps;
    }
    // Thirteen endings. The generator's odds are set so that 600 seeds reach each of them.
    const char* required[] = {"stop",
                              "live-play hook",
                              "budget",
                              "budget inside glue",
                              "served stub",
                              "lmw/stmw fault",
                              "misaligned halfword",
                              "fault in glue",
                              "unserved stub",
                              "no code",
                              "undefined division",
                              "floating-point carrier refused",
                              "unsupported"};
    std::string seen;
    for (const auto& [name, count] : endings) seen += name + "=" + std::to_string(count) + " ";
    std::printf("run endings: %s\nmean steps per run: %.1f\n", seen.c_str(), double(total_steps) / kPrograms);
    // operator[] inserts a zero count for a name never seen, so the EXPECT reports it instead of
    // failing on a missing key.
    for (const char* name : required)
        EXPECT_GT(endings[name], 0) << "never reached: " << name << "\nseen: " << seen;
}

// One run against the same run cut into slices of 1..k steps.
TEST(RandomPrograms, SlicedRunEndsExactlyAsOneRun) {
    for (uint32_t seed = 1; seed <= kPrograms / 2; ++seed) {
        // Multiplying by 7919 gives seeds, and so programs, that differ from those of the first
        // test.
        Generator generator(seed * 7919u);
        RandomProgram p = generator.make();
        GuestProgramBuild build =
            guest_program_build(p.layout, p.image.bytes().data(), p.image.bytes().size());
        ASSERT_NE(build.program, nullptr) << build.error;
        MachineState whole = p.start;
        run_core(*build.program, &whole);

        std::mt19937 slicer(seed);
        // Slices are 1..6 steps long, depending on the seed.
        const uint32_t max_slice = 1 + seed % 6;
        const uint32_t budget = p.start.control.budget;
        MachineState sliced = p.start, sliced_reference = p.start;
        int slices = 0;
        // The slicer stream continues from the core loop into the reference loop, so the two are
        // cut at different points.
        for (MachineState* m : {&sliced, &sliced_reference}) {
            do {
                const uint32_t step = std::uniform_int_distribution<uint32_t>(1, max_slice)(slicer);
                // Each slice may go up to `step` steps past the count so far, never beyond the
                // full budget. For example, with budget 10 and steps 0, a draw of 4 gives a slice
                // budget of 4. The run stops at 4 steps, and the next slice allows 4 plus the next
                // draw. If steps already reach the budget, one call ends it at once.
                m->control.budget =
                    m->control.steps >= budget ? budget : std::min(budget, m->control.steps + step);
                if (m == &sliced)
                    run_core(*build.program, m);
                else
                    run_reference(p.layout, p.image.bytes(), m);
                ++slices;
            } while (m->result == kRunBudgetUsed && m->control.steps < budget);
            m->control.budget = budget;  // the slices' own budgets are the only intended difference
        }
        ASSERT_EQ(machine_difference(whole, sliced), "") << "seed " << seed << " (" << slices << " slices)\n"
                                                         << describe_machine(sliced);
        ASSERT_EQ(machine_difference(whole, sliced_reference), "")
            << "seed " << seed << " (reference slices)";
    }
}

}  // namespace
