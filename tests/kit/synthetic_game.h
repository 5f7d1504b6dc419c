// A small synthetic game, hand-assembled at the real game's addresses, that
// the runtime boots end to end: its code block (inside the game's 33 code
// runs, with the calls whose services key on the return address made from
// those very call sites), its data block (the game's variables, its
// transition vectors and a private scratch area), its resource fork and its
// game folder with Levels, Music and Music Plugs.
//
// Start-up follows the order of the real game's. Phase 1: the Toolbox
// initialisation, the machine queries, the Apple events, the preferences
// file and the clock, then the first NewGWorld. Phase 2: the offscreen world,
// the window and its palette, the Levels folder with its level files, the
// level catalog and level menu, the sound channel and its double-buffer
// stream, two loading waits, then gameMainLoop, whose WaitNextEvent (the bl
// at 0x100033F8) ends the boot. A key-down taken there starts a "game": the
// timer's routine descriptor is made and the frame task installed and primed.
// The timer routine (0x1000B674) sets frameTick and primes the task again;
// the refill routine (0x1001B620) fills a buffer from a pattern of its own.
//
// Nothing here is a byte of the real game. The addresses are the game's own,
// taken from guest/game/ so the kit and the runtime cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "guest/game/import_stubs.h"
#include "tests/kit/synthetic_game_layout.h"
#include "tests/kit/temp_folder.h"

namespace synthetic_game {

// ---- Where the blocks go ----
inline constexpr uint32_t kCodeBase = kGameCodeStart;
inline constexpr uint32_t kDataBase = kGameDataStart;  // block 1; also the TOC
inline constexpr uint32_t kDataLength = kGameDataEnd - kDataBase;

// ---- Boot ends here ----
inline constexpr uint32_t kWaitNextEvent = game_stubs::WaitNextEvent;
inline constexpr uint32_t kMainLoopWaitCall = game_routines::kMainLoopWaitCall;
inline constexpr uint32_t kMainLoopWaitReturn = game_call_sites::kMainLoopWait;
inline constexpr uint32_t kNewGWorld = game_stubs::NewGWorld;

// ---- Game variables the test reads ----
inline constexpr uint32_t kTimerVector = game_globals::timerVector.address;
inline constexpr uint32_t kDoubleBackVectorA = game_globals::doubleBackVectorA.address;
inline constexpr uint32_t kTimerRoutine = game_routines::frameTimerRoutine;
inline constexpr uint32_t kRefillRoutine = game_routines::doubleBackRoutineA;
inline constexpr uint32_t kTimerDescriptor = game_globals::timerDescriptor.address;
inline constexpr uint32_t kFrameTimerTask = game_globals::frameTimerTask.address;
inline constexpr uint32_t kFrameTick = game_globals::frameTick.address;
inline constexpr uint32_t kFramePeriod = game_globals::framePeriod.address;
inline constexpr uint32_t kGameRunning = game_globals::gameRunning.address;
inline constexpr uint32_t kInPlay = game_globals::inPlay.address;
inline constexpr uint32_t kMainEvent = game_globals::mainEvent.address;
inline constexpr uint32_t kPreferencesHandle = game_globals::preferencesHandle.address;
inline constexpr uint32_t kLevelCatalog = game_globals::levelCatalog.address;
inline constexpr uint32_t kLevelPlayed = game_globals::levelPlayed.address;
inline constexpr uint32_t kRandSeed = kQdRandSeed;
inline constexpr uint32_t kThePort = kQdThePort;

inline constexpr uint32_t kFramePeriodMs = 33;  // framePeriod's initial value

// ---- The game's private scratch in its data block ----
inline constexpr uint32_t kBootPattern = 0x1002A400u;    // 256 sample bytes the boot plays first
inline constexpr uint32_t kRefillPattern = 0x1002A500u;  // 256 sample bytes every refill writes
inline constexpr uint32_t kPatternLength = 256;
inline constexpr uint32_t kSoundVersion = 0x1002A600u;   // SndSoundManagerVersion's answer
inline constexpr uint32_t kTrapAnswer = 0x1002A604u;     // NGetTrapAddress(0xA1AD)
inline constexpr uint32_t kSystemVersion = 0x1002A608u;  // Gestalt 'sysv'
inline constexpr uint32_t kMainDevice = 0x1002A60Cu;     // GetMainDevice's answer
inline constexpr uint32_t kGWorld = 0x1002A610u;         // NewGWorld's GWorldPtr
inline constexpr uint32_t kWindow = 0x1002A614u;         // NewCWindow's answer
inline constexpr uint32_t kColorTable = 0x1002A618u;     // GetCTable's handle
inline constexpr uint32_t kLevelMenu = 0x1002A61Cu;      // GetMenu(3)
inline constexpr uint32_t kListingEnd = 0x1002A620u;     // PBGetFInfo's answer past the last file
inline constexpr uint32_t kChannel = 0x1002A624u;        // SndNewChannel's channel variable
inline constexpr uint32_t kDoubleBack = 0x1002A628u;     // the double-back routine descriptor
inline constexpr uint32_t kBuffer0 = 0x1002A62Cu;
inline constexpr uint32_t kBuffer1 = 0x1002A630u;
inline constexpr uint32_t kRefills = 0x1002A634u;       // refills made by the refill routine
inline constexpr uint32_t kStarted = 0x1002A638u;       // byte: a game was started
inline constexpr uint32_t kLoadingEvent = 0x1002A640u;  // 16 bytes: the loading waits' record
inline constexpr uint32_t kHeader = 0x1002A660u;        // the SndDoubleBufferHeader
inline constexpr uint32_t kBoundsRect = 0x1002A680u;    // 0, 0, 480, 640 made by SetRect
inline constexpr uint32_t kFileBlock = 0x1002A700u;     // PBGetFInfo's parameter block
inline constexpr uint32_t kSongName = 0x1002A8C0u;      // the first file of Music, as PBGetCatInfo named it
inline constexpr uint32_t kPluginName = 0x1002A900u;    // the first file of Music Plugs

// The level files the game finds in its Levels folder, in catalog order.
// Every level has a wall border, the ghosts' pen, food (tile 47) everywhere
// else, a power item (tile 46) in each corner, and the 5 x 5 cells around the
// start (7, 8) free of walls.
struct LevelFileSpec {
    const char* name;
    uint16_t levels;
    uint16_t firstDesign;  // which of the kit's three boards comes first
};
inline constexpr LevelFileSpec kLevelFiles[] = {{"Zub Levels", 2, 0}, {"Zub More", 1, 2}};
inline constexpr uint32_t kLevelFileCount = 2;
inline constexpr uint32_t kLevelTotal = 3;
inline constexpr uint32_t kEffectHandles = game_globals::effectHandles.address;

// The user's saved level copy in the data folder's Levels folder, which the
// host publishes into the running game.
inline constexpr const char* kUserLevelName = "Gamma";
inline constexpr uint16_t kUserLevelLevels = 1;
inline constexpr uint8_t kUserLevelFill = 0x30;

// The double-buffer stream the boot starts.
inline constexpr uint32_t kSoundBufferSize = 8192;  // each buffer's allocation
inline constexpr uint32_t kSampleRate = 22050u << 16;

// The loading waits: two WaitNextEvent calls of this sleep.
inline constexpr uint32_t kLoadingSleep = 30;
inline constexpr uint32_t kLoadingWaits = 2;

struct Image {
    std::vector<uint8_t> code;  // block 0, at kCodeBase
    std::vector<uint8_t> data;  // block 1, at kDataBase
    std::vector<uint8_t> fork;  // the game's resource fork: 'clut' 128 and the empty level menu
    uint32_t phase1Calls = 0;   // calls serviced before the first NewGWorld
    uint32_t phase2Calls = 0;   // calls serviced from that NewGWorld up to the main-loop wait
};

// Builds the whole game.
Image build();

// A level file: the 48-byte header with the level count at offset 4, then
// `levels` records of 300 tile bytes.
std::vector<uint8_t> level_file(uint16_t levels, uint8_t fill);

// Built-in level file `file` (index into kLevelFiles).
std::vector<uint8_t> builtin_level_file(uint32_t file);

// Colour `index` of the kit's display palette ('clut' 128).
struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
Rgb palette_colour(uint32_t index);

// The game folder's contents, each file with its AppleDouble sidecar: Levels
// with kLevelFiles, Music with the song "Song", Music Plugs with the plug-in "MOD".
void make_game_folder(const TempFolder& folder);
// The data folder as a previous run left it: Levels with the user's copy.
void make_data_folder(const TempFolder& folder);

// The samples of both patterns, as the data block holds them.
std::vector<uint8_t> boot_pattern();
std::vector<uint8_t> refill_pattern();

}  // namespace synthetic_game
