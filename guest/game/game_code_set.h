// The game's code set: which guest addresses of block 0 hold code the guest
// machine runs, and the counts the real code block is known to give, so a
// loaded block can be reported against them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "guest/core/guest_program.h"
#include "guest/game/address_map.h"

// The 33 runs of consecutive instruction words; the words between them have no code.
inline constexpr std::array<CodeRun, 33> kGameCodeRuns = {{
    {0x10000000u, 0x1000387Cu}, {0x1000392Cu, 0x100044E8u}, {0x10004960u, 0x10005610u},
    {0x10005A24u, 0x100085D8u}, {0x100098A8u, 0x1000A8BCu}, {0x1000A9CCu, 0x1000AA10u},
    {0x1000AC60u, 0x10011640u}, {0x10011690u, 0x100116C4u}, {0x1001171Cu, 0x100117BCu},
    {0x100118B4u, 0x10012FF8u}, {0x100131D0u, 0x10013490u}, {0x10013698u, 0x10014B80u},
    {0x10014C14u, 0x10015FECu}, {0x10016130u, 0x10017008u}, {0x10017038u, 0x100171C0u},
    {0x10017248u, 0x100195D4u}, {0x100195E8u, 0x100199C8u}, {0x10019ACCu, 0x10019C90u},
    {0x10019D9Cu, 0x1001A51Cu}, {0x1001A524u, 0x1001FAA8u}, {0x100240B4u, 0x100243D4u},
    {0x10024458u, 0x10024C60u}, {0x10024D30u, 0x10025164u}, {0x10025198u, 0x100251F4u},
    {0x100252ACu, 0x10025910u}, {0x10025918u, 0x100259CCu}, {0x100259D4u, 0x10025EA0u},
    {0x10026290u, 0x100262A8u}, {0x10026844u, 0x10027004u}, {0x100270C4u, 0x10027204u},
    {0x100273B0u, 0x100273B8u}, {0x10027A5Cu, 0x10027AD8u}, {0x10027D34u, 0x10027FDCu},
}};

// Words inside the runs whose instruction lies outside the supported set;
// reaching one stops the run with 2 whatever the block holds there.
inline constexpr std::array<uint32_t, 3> kGameForcedUnsupported = {0x100195D4u, 0x10025EA0u, 0x100262A8u};

// What the real code block decodes to.
inline constexpr uint32_t kExpectedInstructions = 32345;
inline constexpr uint32_t kExpectedServedStubs = 229;
inline constexpr uint32_t kExpectedStubCalls = 1213;
inline constexpr uint32_t kExpectedGlueCalls = 10;
inline constexpr uint32_t kExpectedUnsupportedWords = 3;

// The smallest code block that holds every run and the glue.
inline constexpr uint32_t kGameCodeBlockMinimumSize = kGlueLast + 4 - kGameCodeStart;

namespace game_code_set_detail {
constexpr uint32_t run_words() {
    uint32_t total = 0;
    for (const CodeRun& run : kGameCodeRuns) total += (run.last - run.first) / 4 + 1;
    return total;
}
}  // namespace game_code_set_detail
static_assert(game_code_set_detail::run_words() == kExpectedInstructions, "the runs hold 32,345 words");

// The game's code set for guest_program_build: the runs, the forced
// addresses, the stub area, the glue and the live-play hooks.
CodeSetLayout game_code_set_layout();

// True when the decoded block gives exactly the known counts and its only
// unsupported words are the forced ones. A block that differs is still run;
// this only says whether to warn.
bool game_code_is_as_expected(const ProgramDiagnostics& diagnostics);

// A text report of the decoded counts, one item a line, naming every count
// that differs from the known one, every unexpected unsupported word and
// every branch whose target has no code.
std::string game_code_report(const ProgramDiagnostics& diagnostics);
