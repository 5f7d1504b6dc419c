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
// Nothing here is a byte of the real game. The constants are spelled out
// rather than taken from the game's headers, which clash with the session's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/kit/temp_folder.h"

namespace synthetic_game {

// ---- Where the blocks go ----
inline constexpr uint32_t kCodeBase = 0x10000000u;
inline constexpr uint32_t kDataBase = 0x1002A3A0u;  // block 1; also the TOC
inline constexpr uint32_t kDataLength = 0x1002E74Au - kDataBase;

// ---- Boot ends here ----
inline constexpr uint32_t kWaitNextEvent = 0x10028A98u;
inline constexpr uint32_t kMainLoopWaitCall = 0x100033F8u;
inline constexpr uint32_t kMainLoopWaitReturn = 0x100033FCu;
inline constexpr uint32_t kNewGWorld = 0x10029878u;

// ---- Game variables the test reads ----
inline constexpr uint32_t kTimerVector = 0x1002AF40u;
inline constexpr uint32_t kDoubleBackVectorA = 0x1002AF58u;
inline constexpr uint32_t kTimerRoutine = 0x1000B674u;
inline constexpr uint32_t kRefillRoutine = 0x1001B620u;
inline constexpr uint32_t kTimerDescriptor = 0x1002AE1Cu;
inline constexpr uint32_t kFrameTimerTask = 0x1002CFBCu;
inline constexpr uint32_t kFrameTick = 0x1002CFD6u;
inline constexpr uint32_t kFramePeriod = 0x1002CFB8u;
inline constexpr uint32_t kGameRunning = 0x1002CBC1u;
inline constexpr uint32_t kInPlay = 0x1002CBC3u;
inline constexpr uint32_t kMainEvent = 0x1002CBC8u;
inline constexpr uint32_t kPreferencesHandle = 0x1002CC34u;
inline constexpr uint32_t kLevelCatalog = 0x1002CC68u;
inline constexpr uint32_t kLevelPlayed = 0x1002CC6Cu;
inline constexpr uint32_t kRandSeed = 0x1002E6C8u;
inline constexpr uint32_t kThePort = 0x1002E746u;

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
struct LevelFileSpec {
    const char* name;
    uint16_t levels;
    uint8_t fill;  // every tile byte
};
inline constexpr LevelFileSpec kLevelFiles[] = {{"Alpha", 1, 0x2E}, {"Beta", 2, 0x4C}};
inline constexpr uint32_t kLevelFileCount = 2;
inline constexpr uint32_t kLevelTotal = 3;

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

// The game folder's contents, each file with its AppleDouble sidecar: Levels
// with kLevelFiles, Music with the song "Song", Music Plugs with the plug-in "MOD".
void make_game_folder(const TempFolder& folder);
// The data folder as a previous run left it: Levels with the user's copy.
void make_data_folder(const TempFolder& folder);

// The samples of both patterns, as the data block holds them.
std::vector<uint8_t> boot_pattern();
std::vector<uint8_t> refill_pattern();

}  // namespace synthetic_game
