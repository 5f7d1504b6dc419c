// Checks every encoder function, and the raw field helpers on encodings the
// guest machine refuses, against GNU as for 32-bit big-endian PowerPC. The
// listing is assembled as one .text section; instruction i stands at
// kListingBase + 4 * i, and branch targets are written as `.+displacement`
// so GNU as encodes the same displacement the encoder computes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kit/ppc_encoder.h"

namespace {

using namespace ppc_asm;

// Only branch displacements depend on addresses, and the assembler text states them relative to
// `.`. The base value therefore cancels out, while absolute forms such as `ba 0x100` carry literal
// targets.
constexpr uint32_t kListingBase = 0x10000000u;

// One line of assembler text together with the word the encoder produced for it, compared at the
// same index.
struct EncodedLine {
    std::string text;
    uint32_t word;
};

// Collects listing lines; `at()` is the address of the next line.
class Listing {
  public:
    // Lines are 4 bytes apart, so after three lines the next one stands at 0x1000000C.
    uint32_t at() const { return kListingBase + 4u * static_cast<uint32_t>(lines_.size()); }
    void add(const std::string& text, uint32_t word) { lines_.push_back({text, word}); }
    // A branch line: `mnemonic_prefix` followed by `.+d` / `.-d` for target.
    void branch(const std::string& prefix, int32_t displacement, uint32_t (*encode)(uint32_t, uint32_t)) {
        const uint32_t here = at();
        add(prefix + dot_relative(displacement), encode(here, here + static_cast<uint32_t>(displacement)));
    }
    // Output is decimal, so 0x20 becomes ".+32" and −8 becomes ".-8". The negation is done in
    // int64_t so that INT32_MIN has a positive counterpart.
    static std::string dot_relative(int32_t displacement) {
        std::ostringstream s;
        if (displacement < 0)
            s << ".-" << -static_cast<int64_t>(displacement);
        else
            s << ".+" << displacement;
        return s.str();
    }
    const std::vector<EncodedLine>& lines() const { return lines_; }

  private:
    std::vector<EncodedLine> lines_;
};

// The order of the add and branch calls fixes each line's address, and that address is what
// relative branches are encoded against.
Listing build_listing() {
    Listing l;
    // Integer arithmetic.
    l.add("addi 3,4,-5", addi(3, 4, -5));
    // 32767 and −32768 sit at the two ends of the signed 16-bit immediate.
    l.add("addi 31,1,32767", addi(31, 1, 32767));
    l.add("li 9,-32768", li(9, -32768));
    l.add("addis 5,6,-1", addis(5, 6, -1));
    l.add("lis 7,0x1002", lis(7, 0x1002));
    l.add("add 3,4,5", add(3, 4, 5));
    l.add("subf 31,30,29", subf(31, 30, 29));
    l.add("subf. 3,4,5", subf_dot(3, 4, 5));
    l.add("neg 6,7", neg(6, 7));
    l.add("mullw 8,9,10", mullw(8, 9, 10));
    l.add("mullw. 8,9,10", mullw_dot(8, 9, 10));
    l.add("mulli 3,4,-100", mulli(3, 4, -100));
    l.add("divw 11,12,13", divw(11, 12, 13));
    l.add("divwu 14,15,16", divwu(14, 15, 16));
    l.add("divwu. 14,15,16", divwu_dot(14, 15, 16));
    l.add("addic 3,4,-1", addic(3, 4, -1));
    l.add("addic. 3,4,7", addic_dot(3, 4, 7));
    l.add("addze 17,18", addze(17, 18));
    l.add("subfc 19,20,21", subfc(19, 20, 21));
    l.add("subfe 22,23,24", subfe(22, 23, 24));
    l.add("subfic 25,26,10", subfic(25, 26, 10));
    l.add("subfic 25,26,-10", subfic(25, 26, -10));
    // Logic, extension, counting.
    l.add("mr 3,31", mr(3, 31));
    l.add("mr. 3,4", mr_dot(3, 4));
    l.add("or 3,4,5", or_(3, 4, 5));
    l.add("ori 3,4,0xFFFF", ori(3, 4, 0xFFFF));
    l.add("nop", nop());
    l.add("and 5,6,7", and_(5, 6, 7));
    l.add("andi. 8,9,0xFF", andi_dot(8, 9, 0xFF));
    l.add("extsh 10,11", extsh(10, 11));
    l.add("extsh. 10,11", extsh_dot(10, 11));
    l.add("extsb 12,13", extsb(12, 13));
    l.add("extsb. 12,13", extsb_dot(12, 13));
    l.add("cntlzw 14,15", cntlzw(14, 15));
    // Rotates and shifts.
    l.add("rlwinm 3,4,5,6,7", rlwinm(3, 4, 5, 6, 7));
    l.add("rlwinm 3,4,0,24,31", rlwinm(3, 4, 0, 24, 31));
    // MB 30 > ME 2 gives a wrapped mask, which must encode the same as GNU as writes it.
    l.add("rlwinm 3,4,31,30,2", rlwinm(3, 4, 31, 30, 2));
    l.add("rlwinm. 5,6,2,0,29", rlwinm_dot(5, 6, 2, 0, 29));
    l.add("rlwimi 7,8,16,0,15", rlwimi(7, 8, 16, 0, 15));
    l.add("srawi 9,10,31", srawi(9, 10, 31));
    l.add("srawi. 9,10,1", srawi_dot(9, 10, 1));
    l.add("srw 11,12,13", srw(11, 12, 13));
    // Compares.
    l.add("cmpw 3,4", cmpw(3, 4));
    l.add("cmplw 5,6", cmplw(5, 6));
    l.add("cmpwi 7,-1", cmpwi(7, -1));
    l.add("cmplwi 8,0xFFFF", cmplwi(8, 0xFFFF));
    // Branches: forward, backward, long.
    l.branch("b ", 0x20, b);
    l.branch("b ", -8, b);
    // These are the largest forward and backward displacements of the 24-bit word-scaled field:
    // 0x1FFFFFC and −0x2000000.
    l.branch("b ", 0x1FFFFFC, b);
    l.branch("b ", -0x2000000, b);
    l.branch("bl ", 0x28150, bl);
    l.branch("bl ", -0x100, bl);
    l.branch("beq ", 8, beq);
    l.branch("bne ", -4, bne);
    // 0x7FFC and −0x8000 are the ends of the 14-bit word-scaled conditional displacement.
    l.branch("blt ", 0x7FFC, blt);
    l.branch("bge ", -0x8000, bge);
    l.branch("bgt ", 0x40, bgt);
    l.branch("ble ", -0x40, ble);
    l.branch("bdnz ", -12, bdnz);
    {
        // bc takes BO and BI as well as the addresses, so it cannot go through branch(), which
        // only accepts two-argument encoders. The address is taken by hand instead.
        const uint32_t here = l.at();
        l.add("bc 12,1," + Listing::dot_relative(16), bc(12, 1, here, here + 16));
    }
    l.add("blr", blr());
    l.add("beqlr", beqlr());
    l.add("bnelr", bnelr());
    l.add("bltlr", bltlr());
    l.add("bgelr", bgelr());
    l.add("bgtlr", bgtlr());
    l.add("blelr", blelr());
    l.add("bctr", bctr());
    l.add("mflr 0", mflr(0));
    l.add("mflr 31", mflr(31));
    l.add("mtlr 0", mtlr(0));
    l.add("mtctr 12", mtctr(12));
    // Loads and stores.
    l.add("lwz 3,-8(4)", lwz(3, -8, 4));
    l.add("lwzx 3,4,5", lwzx(3, 4, 5));
    l.add("lwzu 3,4(5)", lwzu(3, 4, 5));
    l.add("lha 6,-2(7)", lha(6, -2, 7));
    l.add("lhax 6,7,8", lhax(6, 7, 8));
    l.add("lhz 9,32766(10)", lhz(9, 32766, 10));
    l.add("lhzx 9,10,11", lhzx(9, 10, 11));
    l.add("lbz 12,1(13)", lbz(12, 1, 13));
    l.add("lbzx 12,13,14", lbzx(12, 13, 14));
    l.add("lbzu 12,-1(13)", lbzu(12, -1, 13));
    l.add("stw 0,8(1)", stw(0, 8, 1));
    l.add("stwx 0,1,2", stwx(0, 1, 2));
    l.add("stwu 1,-64(1)", stwu(1, -64, 1));
    l.add("sth 3,2(4)", sth(3, 2, 4));
    l.add("sthx 3,4,5", sthx(3, 4, 5));
    l.add("stb 6,-32768(7)", stb(6, -32768, 7));
    l.add("stbx 6,7,8", stbx(6, 7, 8));
    l.add("stbu 6,1(7)", stbu(6, 1, 7));
    l.add("lmw 24,-32(1)", lmw(24, -32, 1));
    l.add("stmw 13,-76(1)", stmw(13, -76, 1));
    l.add("lfd 1,8(3)", lfd(1, 8, 3));
    l.add("stfd 31,-8(1)", stfd(31, -8, 1));
    l.add("stfdu 0,8(4)", stfdu(0, 8, 4));
    // The pointer-call glue.
    l.add("lwz 0,0(12)", kGlueWords[0]);
    l.add("stw 2,20(1)", kGlueWords[1]);
    l.add("mtctr 0", kGlueWords[2]);
    l.add("lwz 2,4(12)", kGlueWords[3]);
    l.add("bctr", kGlueWords[4]);
    // Raw fields: encodings outside the supported set, as tests build them.
    l.add("addo 3,4,5", xo_form(3, 4, 5, 1, 266, 0));
    l.add("add. 3,4,5", xo_form(3, 4, 5, 0, 266, 1));
    l.add("subfo. 3,4,5", xo_form(3, 4, 5, 1, 40, 1));
    l.add("cmpw 1,3,4", cmp_x_form(0, 1, 0, 3, 4));
    l.add("cmpwi 7,3,5", cmp_d_form(11, 7, 0, 3, imm(5)));
    l.add("cmpd 3,4", cmp_x_form(0, 0, 1, 3, 4));
    l.add("cmplwi 2,3,9", cmp_d_form(10, 2, 0, 3, 9));
    l.add("ba 0x100", i_form(0x100, 1, 0));
    l.add("bla 0x100", i_form(0x100, 1, 1));
    l.add("bca 12,2,0x40", b_form(12, 2, 0x40, 1, 0));
    {
        const uint32_t here = l.at();
        // b_form takes the displacement itself, here + 8 − here = 8, rather than a target address.
        l.add("bcl 12,2," + Listing::dot_relative(8),
              b_form(12, 2, static_cast<int32_t>(here + 8 - here), 0, 1));
    }
    {
        const uint32_t here = l.at();
        l.add("bc 12,6," + Listing::dot_relative(8),
              b_form(12, 6, static_cast<int32_t>(here + 8 - here), 0, 0));
    }
    {
        const uint32_t here = l.at();
        l.add("bc 12,3," + Listing::dot_relative(8),
              b_form(12, 3, static_cast<int32_t>(here + 8 - here), 0, 0));
    }
    {
        const uint32_t here = l.at();
        l.add("bc 18,0," + Listing::dot_relative(8),
              b_form(18, 0, static_cast<int32_t>(here + 8 - here), 0, 0));
    }
    l.add("blrl", xl_form(20, 0, 0, 16, 1));
    l.add("bctrl", xl_form(20, 0, 0, 528, 1));
    l.add("beqctr", xl_form(12, 2, 0, 528, 0));
    l.add("bdnzlr", xl_form(16, 0, 0, 16, 0));
    l.add("mfctr 3", spr_form(339, 3, kSprCtr));
    l.add("mtxer 3", spr_form(467, 3, 1));
    l.add("mfspr 3,272", spr_form(339, 3, 272));
    l.add("lwzux 3,4,5", x_form(31, 3, 4, 5, 55, 0));
    l.add("lhzu 3,2(4)", d_form(41, 3, 4, 2));
    l.add("lfdu 1,8(3)", d_form(51, 1, 3, 8));
    return l;
}

// Runs a shell command; true when it exits 0.
bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

bool tool_present(const char* name) {
    // `command -v` finds the tool on PATH; its output and errors are discarded.
    return run(std::string("command -v ") + name + " >/dev/null 2>&1");
}

TEST(EncoderVsGnuAs, EveryEncoderWordMatchesTheAssembler) {
    if (!tool_present("powerpc-linux-gnu-as") || !tool_present("powerpc-linux-gnu-objcopy")) {
        // Without the tools, the test is skipped locally but fails when CI is set, so a CI job
        // cannot pass without ever comparing.
        if (std::getenv("CI") != nullptr)
            FAIL() << "powerpc-linux-gnu-as/objcopy missing (binutils-powerpc-linux-gnu)";
        GTEST_SKIP() << "powerpc-linux-gnu-as not installed (apt-get install binutils-powerpc-linux-gnu)";
    }
    char dir_template[] = "/tmp/ppc_encoder_XXXXXX";
    // mkdtemp replaces the X's in dir_template in place and returns a pointer into it, so
    // dir_template must outlive every use of dir.
    const char* dir = mkdtemp(dir_template);
    ASSERT_NE(dir, nullptr);
    const std::string source = std::string(dir) + "/listing.s";
    const std::string object = std::string(dir) + "/listing.o";
    const std::string binary = std::string(dir) + "/listing.bin";

    const Listing listing = build_listing();
    {
        // The inner scope closes the stream, so the file is flushed before the assembler reads it.
        std::ofstream out(source);
        out << "\t.text\n";
        for (const EncodedLine& line : listing.lines()) out << "\t" << line.text << "\n";
    }
    // -a32 -mbig selects 32-bit big-endian, and -many accepts forms outside the base set, such as
    // cmpd and lfdu. objcopy then writes the raw bytes of .text in order.
    const bool assembled = run("powerpc-linux-gnu-as -a32 -mbig -many -o " + object + " " + source) &&
                           run("powerpc-linux-gnu-objcopy -O binary -j .text " + object + " " + binary);
    std::vector<uint8_t> bytes;
    if (assembled) {
        std::ifstream in(binary, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The temporary directory is removed before any ASSERT can return early, so a failure leaves
    // no files behind.
    run("rm -rf " + std::string(dir));
    ASSERT_TRUE(assembled) << "GNU as rejected the listing";
    // One 4-byte word per line is required. A line that expanded to a different size would
    // misalign every later comparison.
    ASSERT_EQ(bytes.size(), 4 * listing.lines().size());

    for (size_t i = 0; i < listing.lines().size(); ++i) {
        // Big-endian bytes are reassembled into a word: bytes 0x60 0x00 0x00 0x00 give 0x60000000.
        const uint32_t expected = (uint32_t{bytes[4 * i]} << 24) | (uint32_t{bytes[4 * i + 1]} << 16) |
                                  (uint32_t{bytes[4 * i + 2]} << 8) | uint32_t{bytes[4 * i + 3]};
        char hex[64];
        std::snprintf(hex, sizeof hex, "as 0x%08X, encoder 0x%08X", expected, listing.lines()[i].word);
        EXPECT_EQ(listing.lines()[i].word, expected) << listing.lines()[i].text << ": " << hex;
    }
}

// The image builder places big-endian words at guest addresses and grows.
TEST(ProgramImage, PlacesBigEndianWordsAtGuestAddresses) {
    ProgramImage image(0x10000000u);
    image.put(0x10000008u, 0x11223344u);
    // A two-word put returns the address just past its last word: 0x10000010 + 8 = 0x10000018.
    const uint32_t after = image.put(0x10000010u, {0xAABBCCDDu, 0x01020304u});
    EXPECT_EQ(after, 0x10000018u);
    // The image grows from its base to the end of the furthest write, and the gap before
    // 0x10000008 reads back as zero.
    ASSERT_EQ(image.bytes().size(), 0x18u);
    EXPECT_EQ(image.bytes()[8], 0x11);
    EXPECT_EQ(image.bytes()[11], 0x44);
    EXPECT_EQ(image.bytes()[0], 0x00);
    EXPECT_EQ(image.word(0x10000014u), 0x01020304u);
    // Reading at the image's end (size 0x18) yields 0 rather than failing.
    EXPECT_EQ(image.word(0x10000018u), 0u);
    CodeCursor cursor(image, 0x10000020u);
    // emit writes at the cursor's pc, returns that address and advances by 4.
    EXPECT_EQ(cursor.emit(nop()), 0x10000020u);
    EXPECT_EQ(cursor.pc(), 0x10000024u);
    EXPECT_EQ(image.word(0x10000020u), 0x60000000u);
}

}  // namespace
