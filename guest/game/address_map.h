// The game's guest address map: where each block file goes, the regions of
// guest memory, the stacks and sentinels of every run, the live-play hooks,
// the game's own routines that the system runs or watches, its import stubs
// and the call sites on which services are keyed. Every address here is a
// fixed property of this one game image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "guest/core/guest_state.h"
#include "guest/game/import_stubs.h"

// ---- Guest memory ----

inline constexpr uint32_t kGuestMemoryBase = 0x10000000u;
inline constexpr uint32_t kGuestMemorySize = 0x1000000u;  // 16 MiB, zero-filled before anything is copied

// ---- Block files of the runtime root ----

enum class BlockCopyTime : uint8_t {
    kAtPreparation,      // before the session is created
    kBetweenBootPhases,  // the music plug-in's blocks
};

struct GuestBlockFile {
    const char* path;  // relative to the runtime root
    uint32_t offset;   // from kGuestMemoryBase
    BlockCopyTime when;
};

inline constexpr std::array<GuestBlockFile, 6> kGuestBlockFiles = {{
    {"analysis/pef/loaded/block-0.bin", 0x00000u, BlockCopyTime::kAtPreparation},
    {"analysis/pef/loaded/block-1.bin", 0x2A3A0u, BlockCopyTime::kAtPreparation},
    {"analysis/pef/loaded/block-3.bin", 0x2E750u, BlockCopyTime::kAtPreparation},
    {"analysis/pef/music-plugins/MOD-relocated/block-0.bin", 0x200000u, BlockCopyTime::kBetweenBootPhases},
    {"analysis/pef/music-plugins/MOD-relocated/block-1.bin", 0x202600u, BlockCopyTime::kBetweenBootPhases},
    {"analysis/pef/music-plugins/MOD-relocated/block-2.bin", 0x202840u, BlockCopyTime::kBetweenBootPhases},
}};
inline constexpr size_t kGameCodeBlockIndex = 0;  // block 0: the game's code section

// Checked files that stay in host memory.
inline constexpr const char* kGameResourceForkFile = "analysis/raw-forks/Mazzle Dorudo/Mazzle Dorudo.rsrc";
inline constexpr const char* kPluginIdentityImageFile = "analysis/pef/live-images/MOD.ppcc";
inline constexpr uint32_t kPluginIdentityImageSize = 10791;

// ---- Regions, in address order ----

inline constexpr uint32_t kGameCodeStart = 0x10000000u;  // 33 runs of code up to kGameCodeLast
inline constexpr uint32_t kGameCodeLast = 0x10027FDCu;
inline constexpr uint32_t kStubAreaStart = 0x100281B0u;  // import stub slot k at start + 24 * k
inline constexpr uint32_t kStubStride = 24;
inline constexpr uint32_t kStubCount = 337;
inline constexpr uint32_t kStubLast = kStubAreaStart + kStubStride * (kStubCount - 1);  // 0x1002A130
inline constexpr uint32_t kGlueFirst = 0x1002A148u;  // the five pointer-call glue instructions
inline constexpr uint32_t kGlueLast = 0x1002A158u;
inline constexpr uint32_t kUnusedAfterGlue = 0x1002A15Cu;   // 580 bytes without code or use
inline constexpr uint32_t kGameDataStart = 0x1002A3A0u;     // block 1; its first byte is the TOC
inline constexpr uint32_t kGameToc = kGameDataStart;        // r2 of all the game's code
inline constexpr uint32_t kGameDataEnd = 0x1002E74Au;       // end of the game's data (17,322 bytes)
inline constexpr uint32_t kQuickDrawGlobals = 0x1002E67Cu;  // 206 bytes, standard layout, inside the data
inline constexpr uint32_t kQuickDrawGlobalsSize = 206;
inline constexpr uint32_t kQdRandSeed = 0x1002E6C8u;  // passed to GetDateTime
inline constexpr uint32_t kQdScreenBits = 0x1002E6CCu;
inline constexpr uint32_t kQdArrow = 0x1002E6DAu;
inline constexpr uint32_t kQdPatterns = 0x1002E71Eu;  // dkGray, ltGray, gray, black, white
inline constexpr uint32_t kQdThePort = 0x1002E746u;   // passed to InitGraf
inline constexpr uint32_t kGameBlock3Address = 0x1002E750u;

inline constexpr uint32_t kZoneAStart = 0x10030000u;
inline constexpr uint32_t kZoneASize = 0x10000u;
inline constexpr uint32_t kScreenBitmap = 0x10040000u;  // 1-bit, 640 x 480 at 80 bytes a row
inline constexpr uint32_t kScreenBitmapSize = 38400;
inline constexpr uint32_t mainDeviceBlock = 0x1004B000u;
inline constexpr uint32_t kMainDeviceBlockSize = 120;
inline constexpr uint32_t kBootStackTop = 0x1004F000u;  // room down to the end of mainDeviceBlock
inline constexpr uint32_t kBootStackRoom = kBootStackTop - (mainDeviceBlock + kMainDeviceBlockSize);
inline constexpr uint32_t kZoneCStart = 0x10080000u;
inline constexpr uint32_t kZoneCSize = 0x100000u;
inline constexpr uint32_t kSongNameScratch = 0x101C0000u;  // Pascal name for playSongRoutine
inline constexpr uint32_t kSongNameScratchSize = 256;
inline constexpr uint32_t kCallInStackTop = 0x101E8000u;  // host routine call-ins, preferences save
inline constexpr uint32_t kTimerStackTop = 0x101EC000u;   // timer task, 16 KiB
inline constexpr uint32_t kSoundStackTop = 0x101F0000u;   // sound refill, 16 KiB
inline constexpr uint32_t kNestedStackSize = 0x4000u;
inline constexpr uint32_t kPluginBase = 0x10200000u;
inline constexpr uint32_t pluginEntry = 0x10201DBCu;
inline constexpr uint32_t kPluginStubAreaStart = 0x102023C0u;
inline constexpr uint32_t kPluginToc = 0x10202600u;
inline constexpr uint32_t kPluginThirdSection = 0x10202840u;
inline constexpr uint32_t kZoneBStart = 0x10400000u;
inline constexpr uint32_t kZoneBSize = 0x800000u;

// ---- Special values of lr and stop ----

inline constexpr uint32_t kBootReturnSentinel =
    0x12345678u;                          // lr at boot; a return from gameEntry stops with 2
inline constexpr uint32_t kBootStop = 0;  // stop of the boot runs; never reached
inline constexpr uint32_t kHostCallInSentinel =
    0x0BADF00Cu;  // host call-ins, preferences save, high-score entry
inline constexpr uint32_t kNestedRunSentinel = 0xFFFFFFFCu;  // timer task, sound refill, music plug-in
// kLivePlayStop (0xFACE0001) is in guest_state.h.

// ---- Boot and call-in run parameters ----

inline constexpr uint32_t kBootBudget = 5000000;  // both boot phases together; steps is never reset
inline constexpr int16_t kBootCurrentVref = -42;  // the game folder's working directory
inline constexpr uint32_t kLiveSliceBudget = 50000;
inline constexpr uint32_t kHostCallInBudget = 50000;
inline constexpr uint32_t kHostCallInRounds = 10000;
inline constexpr uint32_t kPreferencesSaveBudget = 1000000;
inline constexpr uint32_t kPreferencesSaveCalls = 100;
inline constexpr uint32_t kTimerTaskBudget = 10000;
inline constexpr uint32_t kSoundRefillBudget = 100000;
inline constexpr uint32_t kPluginBudget = 5000000;

// ---- The game's routines ----

namespace game_routines {
inline constexpr uint32_t gameEntry = 0x10027F78u;
inline constexpr uint32_t gameMain = 0x1000001Cu;
inline constexpr uint32_t gameMainLoop = 0x100033A0u;
inline constexpr uint32_t gamePreferencesCommand = 0x100044A8u;
inline constexpr uint32_t gameEditorCommand = 0x100098A8u;
inline constexpr uint32_t loadPreferencesRoutine = 0x10001EA0u;
inline constexpr uint32_t defaultPreferencesRoutine = 0x100022E4u;
inline constexpr uint32_t gameSaveRoutine = 0x100021E0u;
inline constexpr uint32_t addPointsRoutine = 0x1000C24Cu;
inline constexpr uint32_t stopMusicRoutine = 0x10019E58u;
inline constexpr uint32_t playSongRoutine = 0x10011C34u;
inline constexpr uint32_t songCaptionRoutine = 0x10005C80u;
inline constexpr uint32_t hallOfFameEntryRoutine = 0x10010B64u;
inline constexpr uint32_t frameTimerRoutine = 0x1000B674u;
inline constexpr uint32_t doubleBackRoutineA = 0x1001B620u;
inline constexpr uint32_t doubleBackRoutineB = 0x1001639Cu;
inline constexpr uint32_t startGameRoutine = 0x1000B158u;
inline constexpr uint32_t playLoop = 0x1000CC38u;
inline constexpr uint32_t menuRecordBuilder = 0x100079B4u;
// The instruction of playLoop right after the polled key was compared with the
// four direction keys; the keyboard check uses it as its stop.
inline constexpr uint32_t keyboardCheckPoint = 0x1000CE38u;
// Inside gameMain: the return point after gameMainLoop, reached when the user quit.
inline constexpr uint32_t kMainLoopReturn = 0x10000030u;
// gameMainLoop's WaitNextEvent call, and the runtime's exit routine called by gameEntry.
inline constexpr uint32_t kMainLoopWaitCall = 0x100033F8u;
inline constexpr uint32_t kRuntimeExit = 0x100240B4u;
}  // namespace game_routines

// Game data the routines above use.
inline constexpr uint32_t kPreferencesJumpTable = 0x1002B120u;  // 13 entries of gamePreferencesCommand
inline constexpr uint32_t kDefaultKeyTable = 0x1002AFFCu;       // five s16 default key codes
inline constexpr uint32_t kMachineCheckResult = 0x1002CE0Cu;    // byte: musicCapable of a new record
inline constexpr uint32_t kDataRangeTable = 0x1002E2F8u;        // runtime's 32 records of 28 bytes

// ---- Live-play hooks: a run with stop == kLivePlayStop returns 0 before these ----

inline constexpr uint32_t kLiveHookQuit = game_routines::kMainLoopReturn;
inline constexpr uint32_t kLiveHookPreferences = game_routines::gamePreferencesCommand;
inline constexpr uint32_t kLiveHookEditor = game_routines::gameEditorCommand;
inline constexpr std::array<uint32_t, 3> kGameLiveHooks = {kLiveHookQuit, kLiveHookPreferences,
                                                           kLiveHookEditor};

// ---- Import stubs the system names ----

// The import stubs by name are in guest/game/import_stubs.h.

// ---- Call sites on which services are keyed (return address in lr) ----

namespace game_call_sites {
inline constexpr uint32_t kLoadingWait = 0x100010B4u;   // WaitNextEvent between loading steps
inline constexpr uint32_t kMainLoopWait = 0x100033FCu;  // gameMainLoop's WaitNextEvent: ends the boot
}  // namespace game_call_sites

struct KnownCallSite {
    uint32_t return_address;
    uint32_t stub;
    const char* what;
};

inline constexpr std::array<KnownCallSite, 27> kKnownCallSites = {{
    {0x10000E70u, game_stubs::GetResource, "'Maze' 4000 + i during loading"},
    {0x10000E84u, game_stubs::DetachResource, "'Maze' follow-up"},
    {0x10000E9Cu, game_stubs::SetHandleSize, "'Maze' follow-up: size = s16 at 2 plus 6"},
    {0x10000EA4u, game_stubs::MemError, "'Maze' follow-up"},
    {0x10000EC0u, game_stubs::HeldResourceEnd, "'Maze' follow-up"},
    {0x10000F28u, game_stubs::GetResource, "'XSht' 128 + i"},
    {0x10000F44u, game_stubs::DetachResource, "'XSht' follow-up"},
    {0x10000F54u, game_stubs::HeldResourceEnd, "'XSht' follow-up"},
    {0x10000FA4u, game_stubs::CloseResFile, "closing the loader's file 5"},
    {0x10001010u, game_stubs::CloseResFile, "closing the loader's file 4"},
    {0x100015BCu, game_stubs::GetResource, "sprite resource of the type at 0x1002CC60"},
    {0x100015D0u, game_stubs::DetachResource, "sprite follow-up"},
    {0x100015E8u, game_stubs::SetHandleSize, "sprite follow-up"},
    {0x100015F0u, game_stubs::MemError, "sprite follow-up"},
    {0x1000160Cu, game_stubs::HeldResourceEnd, "sprite follow-up"},
    {0x100167C8u, game_stubs::MemError, "after the sound set-up's 512-byte NewPtrClear"},
    {0x10016E60u, game_stubs::GetResource, "'snd ' 128 to 139 from file 4"},
    {0x10016E88u, game_stubs::DetachResource, "sound effect follow-up"},
    {0x10016E98u, game_stubs::HeldResourceEnd, "sound effect follow-up"},
    {0x10012078u, game_stubs::HLock, "locking 'vers' 1"},
    {0x100120A4u, game_stubs::HUnlock, "unlocking 'vers' 1"},
    {0x1001BA48u, game_stubs::HLock, "locking the music plug-in's code handle"},
    {0x1001C8F8u, game_stubs::NewPtrClear, "a sound buffer"},
    {0x1001CE98u, game_stubs::NewPtrClear, "a 78,632-byte sound buffer"},
    {0x1001EA18u, game_stubs::HLock, "locking a sound-effect handle before playing it"},
    {game_call_sites::kLoadingWait, game_stubs::WaitNextEvent, "waiting between loading steps"},
    {game_call_sites::kMainLoopWait, game_stubs::WaitNextEvent, "gameMainLoop's wait"},
}};
