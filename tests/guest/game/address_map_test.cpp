// Consistency of the address map: stubs on slot boundaries, routines and call
// sites inside the code runs, regions in order without overlap.
#include "guest/game/address_map.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "guest/game/game_code_set.h"
#include "tests/guest/game/synthetic_game.h"

namespace {

// True when the address falls inside some run of kGameCodeRuns; both run.first and run.last count
// as inside, so the last word of a run is a valid address for every check that uses this.
bool in_code_run(uint32_t address) {
    return std::any_of(kGameCodeRuns.begin(), kGameCodeRuns.end(),
                       [&](const CodeRun& run) { return address >= run.first && address <= run.last; });
}

// Each named stub must lie between kStubAreaStart and kStubLast inclusive and sit on a slot
// boundary, a whole number of kStubStride steps from the start of the stub area.
TEST(AddressMap, NamedStubsStartSlots) {
    namespace s = game_stubs;
    const uint32_t stubs[] = {s::NewPtrClear,    s::BlockMove,       s::MemError,   s::HUnlock,
                              s::SetHandleSize,  s::WaitNextEvent,   s::HLock,      s::NewHandleClear,
                              s::GetResource,    s::CloseResFile,    s::PluginCall, s::NewGWorld,
                              s::DetachResource, s::HeldResourceEnd, s::FSClose,    s::FSOpen,
                              s::FSRead,         s::PrimeTime,       s::EventAvail, s::GetNextEvent,
                              s::GetEOF};
    for (uint32_t stub : stubs) {
        EXPECT_GE(stub, kStubAreaStart) << hex32(stub);
        EXPECT_LE(stub, kStubLast) << hex32(stub);
        // The subtraction is unsigned, so a stub below kStubAreaStart would wrap and the remainder
        // test could pass or fail by chance; the EXPECT_GE above is what reports such a stub.
        EXPECT_EQ((stub - kStubAreaStart) % kStubStride, 0u) << hex32(stub);
    }
    // Pins kStubLast to one fixed value, so a change to it fails here even when the bounds checks
    // above still hold.
    EXPECT_EQ(kStubLast, 0x1002A130u);
}

// Every routine entry, every live hook and every known call site must lie inside a code run.
TEST(AddressMap, RoutinesAndCallSitesLieInTheCode) {
    namespace r = game_routines;
    const uint32_t entries[] = {r::gameEntry,
                                r::gameMain,
                                r::gameMainLoop,
                                r::gamePreferencesCommand,
                                r::gameEditorCommand,
                                r::loadPreferencesRoutine,
                                r::defaultPreferencesRoutine,
                                r::gameSaveRoutine,
                                r::addPointsRoutine,
                                r::stopMusicRoutine,
                                r::playSongRoutine,
                                r::songCaptionRoutine,
                                r::hallOfFameEntryRoutine,
                                r::frameTimerRoutine,
                                r::doubleBackRoutineA,
                                r::doubleBackRoutineB,
                                r::startGameRoutine,
                                r::playLoop,
                                r::menuRecordBuilder,
                                r::keyboardCheckPoint,
                                r::kMainLoopReturn,
                                r::kMainLoopWaitCall,
                                r::kRuntimeExit};
    for (uint32_t entry : entries) EXPECT_TRUE(in_code_run(entry)) << hex32(entry);
    for (uint32_t hook : kGameLiveHooks) EXPECT_TRUE(in_code_run(hook)) << hex32(hook);
    for (const KnownCallSite& site : kKnownCallSites) {
        // return_address is the word after the bl, so the call instruction itself sits at
        // return_address - 4, and that is the word required to be code; the stub it calls must
        // also start a slot.
        EXPECT_TRUE(in_code_run(site.return_address - 4)) << hex32(site.return_address) << " " << site.what;
        EXPECT_EQ((site.stub - kStubAreaStart) % kStubStride, 0u) << hex32(site.stub);
    }
    // The recorded main-loop wait site is the return address of the bl at kMainLoopWaitCall, one
    // 4-byte word later.
    EXPECT_EQ(game_call_sites::kMainLoopWait, r::kMainLoopWaitCall + 4);
}

TEST(AddressMap, RegionsAscendWithoutOverlap) {
    struct Region {
        const char* name;
        uint32_t start;
        uint32_t size;
    };
    // Regions are listed in ascending address order; code and glue are bounded by the address of
    // their last word, so 4 is added to cover that word, e.g. start 0x1000 with last word 0x1008
    // gives size 0x1008 + 4 - 0x1000 = 12.
    const Region regions[] = {
        {"code", kGameCodeStart, kGameCodeLast + 4 - kGameCodeStart},
        {"stubs", kStubAreaStart, kStubStride * kStubCount},
        {"glue", kGlueFirst, kGlueLast + 4 - kGlueFirst},
        {"data", kGameDataStart, kGameDataEnd - kGameDataStart},
        {"zone A", kZoneAStart, kZoneASize},
        {"1-bit screen", kScreenBitmap, kScreenBitmapSize},
        {"main device", mainDeviceBlock, kMainDeviceBlockSize},
        {"boot stack", kBootStackTop - kBootStackRoom, kBootStackRoom},
        {"zone C", kZoneCStart, kZoneCSize},
        {"song name scratch", kSongNameScratch, kSongNameScratchSize},
        {"timer stack", kTimerStackTop - kNestedStackSize, kNestedStackSize},
        {"sound stack", kSoundStackTop - kNestedStackSize, kNestedStackSize},
        {"plug-in", kPluginBase, kPluginThirdSection - kPluginBase},
        {"zone B", kZoneBStart, kZoneBSize},
    };
    // Each region must end at or before the next one starts; the end is summed in 64 bits so a
    // region reaching the top of the 32-bit space cannot wrap to a small value and pass.
    for (size_t i = 1; i < std::size(regions); ++i)
        EXPECT_LE(uint64_t{regions[i - 1].start} + regions[i - 1].size, regions[i].start)
            << regions[i - 1].name << " runs into " << regions[i].name;
    // Zone B, the last listed region, must also end within guest memory, again summed in 64 bits.
    EXPECT_LE(uint64_t{kZoneBStart} + kZoneBSize, uint64_t{kGuestMemoryBase} + kGuestMemorySize);
    EXPECT_EQ(kBootStackRoom, 16264u);
    EXPECT_EQ(kGameDataEnd - kGameDataStart, 17322u);
    EXPECT_EQ(kQuickDrawGlobals + kQuickDrawGlobalsSize, kGameDataEnd);
    EXPECT_EQ(kQdThePort, 0x1002E746u);
    // Guest block files 1 to 5 are placed at their offset from kGuestMemoryBase, and each must
    // land exactly at the address the map names for it; entry 0 is not checked here.
    EXPECT_EQ(kGuestBlockFiles[1].offset + kGuestMemoryBase, kGameDataStart);
    EXPECT_EQ(kGuestBlockFiles[2].offset + kGuestMemoryBase, kGameBlock3Address);
    EXPECT_EQ(kGuestBlockFiles[3].offset + kGuestMemoryBase, kPluginBase);
    EXPECT_EQ(kGuestBlockFiles[4].offset + kGuestMemoryBase, kPluginToc);
    EXPECT_EQ(kGuestBlockFiles[5].offset + kGuestMemoryBase, kPluginThirdSection);
}

}  // namespace
