// Encodings outside the supported set decode as unsupported: running one
// ends the run with 2 at its address after one counted step, writing nothing.
// The machine state is set up so that each word, were it accepted with the
// UISA's meaning, would complete or fault instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "guest/core/decoded_op.h"
#include "guest/core/guest_program.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/kit/reference_stepper.h"

namespace {

using namespace ppc_asm;

// The machine's memory starts at kBase and spans kSize (0x10000) bytes, so it ends at 0x10010000.
// Code sits 0x100 into that block and data sits 0x8000 into it, so every address the tests touch
// is in bounds.
constexpr uint32_t kBase = 0x10000000u;
constexpr uint32_t kSize = 0x10000u;
constexpr uint32_t kCode = 0x10000100u;
constexpr uint32_t kData = 0x10008000u;

// One encoding the decoder must refuse. The name serves only to label failures in the trace.
struct Refused {
    const char* name;
    uint32_t word;
};

std::vector<Refused> refused_words() {
    // The branch target lies 0x40 past kCode, where each word is placed, so every conditional
    // branch built with bc carries a forward displacement of 0x40.
    const uint32_t fwd = kCode + 0x40;
    // Entries are grouped by family. Each one differs from a listed form in one field (OE, Rc, a
    // CR field, L, BO/BI, BH, a reserved bit, the SPR number, or rA), or else it belongs to a kind
    // the set lacks.
    return {
        // OE = 1 and record forms the set does not list.
        {"addo", xo_form(3, 4, 5, 1, 266, 0)},
        {"add.", xo_form(3, 4, 5, 0, 266, 1)},
        {"subfo", xo_form(3, 4, 5, 1, 40, 0)},
        {"subfo.", xo_form(3, 4, 5, 1, 40, 1)},
        {"nego", xo_form(3, 4, 0, 1, 104, 0)},
        {"neg.", xo_form(3, 4, 0, 0, 104, 1)},
        {"neg with rB", xo_form(3, 4, 5, 0, 104, 0)},
        {"mullwo", xo_form(3, 4, 5, 1, 235, 0)},
        {"divwo", xo_form(3, 4, 5, 1, 491, 0)},
        {"divw.", xo_form(3, 4, 5, 0, 491, 1)},
        {"divwuo.", xo_form(3, 4, 5, 1, 459, 1)},
        {"addzeo", xo_form(3, 4, 0, 1, 202, 0)},
        {"addze.", xo_form(3, 4, 0, 0, 202, 1)},
        {"addze with rB", xo_form(3, 4, 5, 0, 202, 0)},
        {"subfco", xo_form(3, 4, 5, 1, 8, 0)},
        {"subfc.", xo_form(3, 4, 5, 0, 8, 1)},
        {"subfeo", xo_form(3, 4, 5, 1, 136, 0)},
        {"subfe.", xo_form(3, 4, 5, 0, 136, 1)},
        {"or. other than mr.", x_form(31, 4, 3, 5, 444, 1)},
        {"and.", x_form(31, 4, 3, 5, 28, 1)},
        {"cntlzw.", x_form(31, 4, 3, 0, 26, 1)},
        {"cntlzw with rB", x_form(31, 4, 3, 5, 26, 0)},
        {"extsh with rB", x_form(31, 4, 3, 5, 922, 0)},
        {"extsb with rB", x_form(31, 4, 3, 5, 954, 1)},
        {"srw.", x_form(31, 4, 3, 5, 536, 1)},
        {"rlwimi.", m_form(20, 4, 3, 8, 0, 15, 1)},
        // Compares on other CR fields, with L = 1 or reserved bits.
        {"cmpw cr1", cmp_x_form(0, 1, 0, 3, 4)},
        {"cmplw cr7", cmp_x_form(32, 7, 0, 3, 4)},
        {"cmpd (L=1)", cmp_x_form(0, 0, 1, 3, 4)},
        {"cmpw reserved bit 22", cmpw(3, 4) | (1u << 22)},
        {"cmpw Rc bit", cmpw(3, 4) | 1u},
        {"cmpwi cr7", cmp_d_form(11, 7, 0, 3, 5)},
        {"cmpdi (L=1)", cmp_d_form(11, 0, 1, 3, 5)},
        {"cmplwi cr2", cmp_d_form(10, 2, 0, 3, 9)},
        {"cmplwi L=1", cmp_d_form(10, 0, 1, 3, 9)},
        // Branch forms the set does not list.
        {"ba", i_form(0x100, 1, 0)},
        {"bla", i_form(0x100, 1, 1)},
        {"bca", b_form(12, 2, 0x40, 1, 0)},
        {"bcl", b_form(12, 2, 0x40, 0, 1)},
        {"bc on SO (BI 3)", bc(12, 3, kCode, fwd)},
        {"bc on cr1 (BI 6)", bc(12, 6, kCode, fwd)},
        {"bc on cr7 EQ (BI 30)", bc(4, 30, kCode, fwd)},
        {"bc BO 13 (hint)", bc(13, 2, kCode, fwd)},
        {"bc BO 5 (hint)", bc(5, 2, kCode, fwd)},
        {"bc BO 20 (always)", bc(20, 0, kCode, fwd)},
        {"bc BO 18 (bdz)", bc(18, 0, kCode, fwd)},
        {"bc BO 0 (bdnzf)", bc(0, 2, kCode, fwd)},
        {"bc BO 8 (bdnzt)", bc(8, 2, kCode, fwd)},
        {"bdnz on SO (BI 3)", bc(16, 3, kCode, fwd)},
        {"bdnz on cr1 (BI 4)", bc(16, 4, kCode, fwd)},
        {"blrl", xl_form(20, 0, 0, 16, 1)},
        {"beqlrl", xl_form(12, 2, 0, 16, 1)},
        {"bctrl", xl_form(20, 0, 0, 528, 1)},
        {"beqctr", xl_form(12, 2, 0, 528, 0)},
        {"bdnzlr", xl_form(16, 0, 0, 16, 0)},
        {"bsolr (BI 3)", xl_form(12, 3, 0, 16, 0)},
        {"bgtlr cr1", xl_form(12, 5, 0, 16, 0)},
        {"blr with BH", xl_form(20, 0, 1, 16, 0)},
        {"blr with BI 5", xl_form(20, 5, 0, 16, 0)},
        {"bctr with BI 5", xl_form(20, 5, 0, 528, 0)},
        {"blr with BI 3", xl_form(20, 3, 0, 16, 0)},
        {"isync", xl_form(0, 0, 0, 150, 0)},
        {"crxor", xl_form(6, 6, 6, 193, 0)},
        // Special registers other than lr (both ways) and ctr (to it).
        {"mfctr", spr_form(339, 3, kSprCtr)},
        {"mfxer", spr_form(339, 3, 1)},
        {"mtxer", spr_form(467, 3, 1)},
        {"mtspr 272", spr_form(467, 3, 272)},
        {"mfspr 264 (lr | 0x100)", spr_form(339, 3, kSprLr | 0x100)},
        {"mflr with Rc", mflr(3) | 1u},
        {"mtctr with Rc", mtctr(3) | 1u},
        {"mfcr", x_form(31, 3, 0, 0, 19, 0)},
        {"mtcrf", x_form(31, 3, 0x1F, 0x10, 144, 0)},
        // Loads and stores with the literal-0 base.
        {"lwz rA=0", lwz(3, 8, 0)},
        {"lbz rA=0", lbz(3, 8, 0)},
        {"lhz rA=0", lhz(3, 8, 0)},
        {"lha rA=0", lha(3, 8, 0)},
        {"stw rA=0", stw(3, 8, 0)},
        {"stb rA=0", stb(3, 8, 0)},
        {"sth rA=0", sth(3, 8, 0)},
        {"lfd rA=0", lfd(1, 8, 0)},
        {"stfd rA=0", stfd(1, 8, 0)},
        {"lwzx rA=0", lwzx(3, 0, 5)},
        {"lbzx rA=0", lbzx(3, 0, 5)},
        {"lhax rA=0", lhax(3, 0, 5)},
        {"stwx rA=0", stwx(3, 0, 5)},
        {"stbx rA=0", stbx(3, 0, 5)},
        {"sthx rA=0", sthx(3, 0, 5)},
        {"lmw rA=0", lmw(30, 8, 0)},
        {"stmw rA=0", stmw(30, 8, 0)},
        // Update forms with rA = 0 or, for loads, rA = rD.
        {"lwzu rA=0", lwzu(3, 4, 0)},
        {"lbzu rA=0", lbzu(3, 4, 0)},
        {"stwu rA=0", stwu(3, -4, 0)},
        {"stbu rA=0", stbu(3, 1, 0)},
        {"stfdu rA=0", stfdu(0, 8, 0)},
        {"lwzu rA=rD", lwzu(3, 4, 3)},
        {"lbzu rA=rD", lbzu(4, 1, 4)},
        // lmw whose base is one of the loaded registers.
        {"lmw rA=rD", lmw(24, 0, 24)},
        {"lmw rA inside", lmw(24, 0, 25)},
        {"lmw rA=r31", lmw(24, 0, 31)},
        // Indexed forms with the Rc bit.
        {"lwzx.", lwzx(3, 4, 5) | 1u},
        {"stwx.", stwx(3, 4, 5) | 1u},
        {"lhax.", lhax(3, 4, 5) | 1u},
        // lhzx only for programs that accept it.
        {"lhzx without the extra kind", lhzx(3, 4, 5)},
        // Kinds the set does not contain.
        {"lwzux", x_form(31, 3, 4, 5, 55, 0)},
        {"lhzu", d_form(41, 3, 4, 2)},
        {"lhau", d_form(43, 3, 4, 2)},
        {"sthu", d_form(45, 3, 4, 2)},
        {"lfdu", d_form(51, 1, 4, 8)},
        {"lfs", d_form(48, 1, 4, 8)},
        {"stfs", d_form(52, 1, 4, 8)},
        {"oris", d_form(25, 4, 3, 1)},
        {"xori", d_form(26, 4, 3, 1)},
        {"andis.", d_form(29, 4, 3, 1)},
        {"rlwnm", m_form(23, 4, 3, 5, 0, 31, 0)},
        {"slw", x_form(31, 4, 3, 5, 24, 0)},
        {"sraw", x_form(31, 4, 3, 5, 792, 0)},
        {"xor", x_form(31, 4, 3, 5, 316, 0)},
        {"mulhw", xo_form(3, 4, 5, 0, 75, 0)},
        {"adde", xo_form(3, 4, 5, 0, 138, 0)},
        {"twi", d_form(3, 31, 3, 0)},
        {"sc", 0x44000002u},
        {"fadd", 0xFC21102Au},
        {"zero word", 0x00000000u},
        {"all ones", 0xFFFFFFFFu},
    };
}

// The same starting state is built for the expected result, the core run and the reference run.
// Any difference after the run can therefore come only from how the single word was handled.
MachineState start_machine() {
    MachineState m = make_machine(kBase, kSize);
    // Every general register points at aligned data, so any load or store
    // would succeed; divisors are non-zero.
    for (uint32_t i = 0; i < 32; ++i) m.regs.r[i] = kData + 0x100;
    // Each floating register gets a distinct non-zero 64-bit pattern: fpr[0] is 0x0102030405060708
    // and fpr[1] is 0x020406080A0C0E10. A stray floating load or store would change visible bytes.
    for (uint32_t i = 0; i < 32; ++i) m.regs.fpr[i] = 0x0102030405060708ull * (i + 1);
    // lr and ctr point at different addresses inside the code area and away from kCode. Any
    // accepted branch through either would move pc off the refused word.
    m.regs.lr = kCode + 0x80;
    m.regs.ctr = kCode + 0x90;
    m.regs.cr = 0x2468ACE0u;  // EQ set in cr0, patterns elsewhere
    // With the carry set, an accepted carry-reading or carry-writing form would leave a detectable
    // trace.
    m.regs.xer = kXerCa;
    // Each data word from kData to kData + 0x1FC holds its own address times 7. Neighbouring words
    // therefore differ, and a store through kData + 0x100 plus a small displacement would
    // overwrite a known value.
    for (uint32_t a = kData; a < kData + 0x200; a += 4) machine_write32(&m, a, a * 7);
    // pc starts at the word under test; the remaining fields are identical in the expected, core
    // and reference copies.
    m.control = {kCode, 0xFFFFFFF0u, 10, 3};
    return m;
}

TEST(DecodeRefusal, EachRefusedEncodingEndsWith2AndWritesNothing) {
    for (const Refused& r : refused_words()) {
        char title[96];
        // Both the name and the hex word go into the trace, so a failure inside the loop
        // identifies its table entry.
        std::snprintf(title, sizeof title, "%s (0x%08X)", r.name, r.word);
        SCOPED_TRACE(title);
        // The reference decoder with an empty layout (no extra kinds) must refuse the word on its
        // own, before anything runs.
        EXPECT_FALSE(reference_decodes(r.word, CodeSetLayout{}));

        ProgramImage image(kBase);
        // A nop follows the word in the image, but the code run below covers only the refused
        // word.
        image.put(kCode, {r.word, nop()});
        const CodeRun run{kCode, kCode + 4};
        CodeSetLayout layout;
        layout.block_address = kBase;
        layout.runs = std::span<const CodeRun>(&run, 1);
        // A refused word does not fail the build. The program must still be produced, with the
        // word marked unsupported and counted once in the diagnostics.
        GuestProgramBuild build = guest_program_build(layout, image.bytes().data(), image.bytes().size());
        ASSERT_NE(build.program, nullptr) << build.error;
        EXPECT_STREQ(guest_program_kind_name(*build.program, kCode), "unsupported");
        EXPECT_EQ(build.diagnostics.unsupported_words, 1u);

        // Expected outcome: identical to the start except one more counted step and the no-code
        // result. pc stays on the refused word, and no register or memory byte changes.
        MachineState expected = start_machine();
        expected.control.steps += 1;
        expected.result = kRunNoCode;
        MachineState core = start_machine();
        // Core and reference each start from a fresh copy, so neither run can see the other's
        // writes.
        run_core(*build.program, &core);
        MachineState reference = start_machine();
        run_reference(layout, image.bytes(), &reference);
        // machine_difference yields an empty string when the states match. On a mismatch, the full
        // machine dump is attached to the failure.
        EXPECT_EQ(machine_difference(expected, reference), "") << "reference:\n"
                                                               << describe_machine(reference);
        EXPECT_EQ(machine_difference(expected, core), "") << "core:\n" << describe_machine(core);
    }
}

// The siblings of the refused forms that the set does contain decode.
TEST(DecodeRefusal, SupportedSiblingsDecode) {
    // These are the accepted neighbours of the refused entries. lwzu(3, 4, 4) has rA ≠ rD. lmw(24,
    // 0, 23) takes its base from r23, below the loaded r24..r31. stmw(24, 0, 25) is accepted even
    // with its base inside the stored range, whereas lmw(24, 0, 25) is refused.
    const uint32_t accepted[] = {
        add(3, 4, 5), subf_dot(3, 4, 5), mullw_dot(3, 4, 5), divwu_dot(3, 4, 5), mr_dot(3, 4), or_(3, 4, 5),
        cmpw(3, 4), cmplwi(3, 9), bdnz(kCode, kCode + 8), beqlr(), blr(), bctr(), mflr(3), mtlr(3), mtctr(3),
        lwzu(3, 4, 4), stwu(4, -4, 4), lmw(24, 0, 23), stmw(24, 0, 25), extsb_dot(3, 4), srawi_dot(3, 4, 3),
        rlwinm_dot(3, 4, 1, 0, 30), andi_dot(3, 4, 0xFF),
        // BO 16 and 20 ignore the condition bit; a cr0 bit there is accepted.
        bc(16, 2, kCode, kCode + 8), xl_form(20, 1, 0, 16, 0), xl_form(20, 2, 0, 528, 0)};
    // Each word must be accepted both by the reference decoder and by decode_instruction with no
    // extra kinds, so the two decoders agree on the accepted side as well.
    for (uint32_t word : accepted) {
        EXPECT_TRUE(reference_decodes(word, CodeSetLayout{})) << std::hex << word;
        EXPECT_NE(OpKind::Unsupported, decode_instruction(word, kCode, kExtraNone).kind) << std::hex << word;
    }
    // lhzx is accepted only when the layout names kExtraLoadHalfZeroIndexed. The refused table
    // holds plain lhzx under the empty layout.
    CodeSetLayout lhzxSet;
    lhzxSet.extra_kinds = kExtraLoadHalfZeroIndexed;
    EXPECT_TRUE(reference_decodes(lhzx(3, 4, 5), lhzxSet));
    EXPECT_NE(OpKind::Unsupported, decode_instruction(lhzx(3, 4, 5), kCode, kExtraLoadHalfZeroIndexed).kind);
}

// With the extra kind named, lhzx loads a zero-extended halfword in both engines.
TEST(DecodeRefusal, LhzxRunsWhenTheProgramAcceptsIt) {
    ProgramImage image(kBase);
    // Both loads use base r4. The first adds r5 and the second adds r7.
    image.put(kCode, {lhzx(3, 4, 5), lhzx(6, 4, 7)});
    const CodeRun run{kCode, kCode + 4};
    CodeSetLayout layout;
    layout.block_address = kBase;
    layout.runs = std::span<const CodeRun>(&run, 1);
    layout.extra_kinds = kExtraLoadHalfZeroIndexed;
    GuestProgramBuild build = guest_program_build(layout, image.bytes().data(), image.bytes().size());
    ASSERT_NE(build.program, nullptr) << build.error;

    MachineState start = make_machine(kBase, kSize);
    start.regs.r[4] = kData;
    start.regs.r[5] = 2;
    // r4 + r7 is kData + 5, an odd address for a halfword.
    start.regs.r[7] = 5;  // misaligned: the second load faults
    // Stored big-endian, so kData + 2 holds 0xFF 0xFE. r4 + r5 is kData + 2, and the zero-extended
    // result is 0x0000FFFE rather than the sign-extended 0xFFFFFFFE.
    machine_write32(&start, kData, 0x1234FFFEu);
    start.control = {kCode, 0, 10, 0};
    // The first load completes and writes r3. The second counts a step but faults, so pc stays at
    // kCode + 4, the step count is 2, and no other register changes.
    MachineState expected = start;
    expected.regs.r[3] = 0xFFFE;
    expected.control.pc = kCode + 4;
    expected.control.steps = 2;
    expected.result = kRunMemoryFault;

    MachineState core = start, reference = start;
    run_core(*build.program, &core);
    run_reference(layout, image.bytes(), &reference);
    EXPECT_EQ(machine_difference(expected, reference), "");
    EXPECT_EQ(machine_difference(expected, core), "");
}

}  // namespace
