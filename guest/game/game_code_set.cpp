/*
 * Describes the game's code layout to the program builder and checks the builder's diagnostics
 * against the counts the header records. game_code_set_layout fills a CodeSetLayout from the
 * address-map and code-set constants. After decoding, game_code_is_as_expected gives a yes/no
 * verdict and game_code_report writes the same comparison as text, one item a line. Both rely on
 * is_forced, so the forced unsupported words are never treated as unexpected.
 */
#include "guest/game/game_code_set.h"

#include <algorithm>
#include <cstdio>

namespace {

// A linear search over the three forced addresses.
bool is_forced(uint32_t address) {
    return std::find(kGameForcedUnsupported.begin(), kGameForcedUnsupported.end(), address) !=
           kGameForcedUnsupported.end();
}

// The expected value is printed only on a mismatch, e.g. 32344 against 32345 gives "instructions:
// 32344 (expected 32345)".
void append_count(std::string* text, const char* what, uint32_t actual, uint32_t expected) {
    char line[128];
    if (actual == expected)
        std::snprintf(line, sizeof line, "%s: %u\n", what, actual);
    else
        std::snprintf(line, sizeof line, "%s: %u (expected %u)\n", what, actual, expected);
    *text += line;
}

void append_address(std::string* text, const char* what, uint32_t address) {
    char line[96];
    // %08x pads to eight hex digits, so 0x100195D4 prints as "100195d4".
    std::snprintf(line, sizeof line, "%s at %08x\n", what, address);
    *text += line;
}

}  // namespace

CodeSetLayout game_code_set_layout() {
    CodeSetLayout layout;
    layout.block_address = kGameCodeStart;
    layout.runs = kGameCodeRuns;
    layout.unsupported = kGameForcedUnsupported;
    layout.stub_first = kStubAreaStart;
    layout.stub_stride = kStubStride;
    layout.stub_count = kStubCount;
    layout.glue = CodeRun{kGlueFirst, kGlueLast};
    layout.extra_kinds = kExtraNone;
    layout.live_hooks = kGameLiveHooks;
    return layout;
}

bool game_code_is_as_expected(const ProgramDiagnostics& d) {
    // Any count mismatch, or any branch into an address without code, fails before the addresses
    // are scanned. glue_instructions is reported but not checked here.
    if (d.instructions != kExpectedInstructions || d.served_stubs != kExpectedServedStubs ||
        d.stub_calls != kExpectedStubCalls || d.glue_calls != kExpectedGlueCalls ||
        d.unsupported_words != kExpectedUnsupportedWords || !d.branches_without_code.empty())
        return false;
    // Every unsupported address must be a forced one; an empty list passes.
    return std::all_of(d.unsupported_addresses.begin(), d.unsupported_addresses.end(), is_forced);
}

std::string game_code_report(const ProgramDiagnostics& d) {
    std::string text;
    append_count(&text, "instructions", d.instructions, kExpectedInstructions);
    // The glue count is inclusive of both ends, e.g. first 0x100 and last 0x10C give 0x43 - 0x40 +
    // 1 = 4 words.
    append_count(&text, "glue instructions", d.glue_instructions, kGlueLast / 4 - kGlueFirst / 4 + 1);
    append_count(&text, "served import stubs", d.served_stubs, kExpectedServedStubs);
    append_count(&text, "calls to import stubs", d.stub_calls, kExpectedStubCalls);
    append_count(&text, "calls to the pointer-call glue", d.glue_calls, kExpectedGlueCalls);
    append_count(&text, "unsupported words", d.unsupported_words, kExpectedUnsupportedWords);
    // Forced words are only counted in the line above; only the other addresses get a line of
    // their own.
    for (uint32_t address : d.unsupported_addresses)
        if (!is_forced(address)) append_address(&text, "unexpected unsupported word", address);
    for (uint32_t site : d.branches_without_code)
        append_address(&text, "branch into an address without code", site);
    return text;
}
