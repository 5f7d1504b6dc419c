// Where the kit game keeps what the real game's variables do not name: its
// private variables, records and tables in the free stretch of its data
// block, the code regions its routines fill, its colours and its rules.
// Private to the synthetic game builder and the kit runner's tests.
#pragma once

#include <cstdint>

#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"

namespace synthetic_game {

// ---- Fixed entries of the game that the kit fills ----
inline constexpr uint32_t kGameMain = game_routines::gameMain;
inline constexpr uint32_t kGameMainLoop = game_routines::gameMainLoop;
inline constexpr uint32_t kStartGameRoutine = game_routines::startGameRoutine;
inline constexpr uint32_t kPlayLoop = game_routines::playLoop;
inline constexpr uint32_t kKeyboardCheckPoint = game_routines::keyboardCheckPoint;
inline constexpr uint32_t kAddPointsRoutine = game_routines::addPointsRoutine;
inline constexpr uint32_t kHallOfFameEntryRoutine = game_routines::hallOfFameEntryRoutine;
inline constexpr uint32_t kGameSaveRoutine = game_routines::gameSaveRoutine;
inline constexpr uint32_t kLoadPreferencesRoutine = game_routines::loadPreferencesRoutine;
inline constexpr uint32_t kDefaultPreferencesRoutine = game_routines::defaultPreferencesRoutine;
inline constexpr uint32_t kStopMusicRoutine = game_routines::stopMusicRoutine;
inline constexpr uint32_t kPlaySongRoutine = game_routines::playSongRoutine;
inline constexpr uint32_t kSongCaptionRoutine = game_routines::songCaptionRoutine;
inline constexpr uint32_t kPreferencesCommand = game_routines::gamePreferencesCommand;
inline constexpr uint32_t kEditorCommand = game_routines::gameEditorCommand;
inline constexpr uint32_t kMainLoopReturn = game_routines::kMainLoopReturn;
inline constexpr uint32_t kEffectLockReturn = 0x1001EA18u;    // the effect player's HLock returns here
inline constexpr uint32_t kPlayLoopWaitReturn = 0x1000CC68u;  // the play loop's WaitNextEvent returns here

// ---- Code regions of the kit's routines (inside the game's code runs) ----
struct Region {
    uint32_t first;
    uint32_t last;
};
inline constexpr Region kMainLoopRegion{kGameMainLoop, 0x1000387Cu};
inline constexpr Region kMenuRegion{0x10003930u, 0x100044A4u};
inline constexpr Region kLoadPreferencesRegion{kLoadPreferencesRoutine, 0x100021DCu};
inline constexpr Region kSaveRegion{kGameSaveRoutine, 0x100022E0u};
inline constexpr Region kDefaultsRegion{kDefaultPreferencesRoutine, 0x1000339Cu};
inline constexpr Region kStartRegion{kStartGameRoutine, 0x1000B670u};
inline constexpr Region kDrawRegion{0x1000B700u, 0x1000C248u};
inline constexpr Region kPointsRegion{kAddPointsRoutine, 0x1000CC34u};
inline constexpr Region kPlayRegion{kPlayLoop, 0x10010B60u};
inline constexpr Region kEntryRegion{kHallOfFameEntryRoutine, 0x10011640u};
inline constexpr Region kActorRegion{0x10017248u, 0x100195D0u};

// ---- Private variables (the free stretch of the data block before gameRunning) ----
inline constexpr uint32_t kTitleMenu = 0x1002B200u;  // TitleMenuRecord, 4 + 6 x 272 bytes
inline constexpr uint32_t kTitleItems = 6;
inline constexpr uint32_t kActorBlocks = 0x1002B880u;    // six actor records
inline constexpr uint32_t kActorBytes = 96;              // the fields the system reads end at 92
inline constexpr uint32_t kSpriteHandles = 0x1002BAC0u;  // master pointers of the three sprite sets
inline constexpr uint32_t kPlayerSprites = 0x1002BAE0u;
inline constexpr uint32_t kGhostSprites = 0x1002BBC0u;
inline constexpr uint32_t kBonusSprites = 0x1002BC00u;
inline constexpr uint32_t kPixMapHandle = 0x1002BC40u;  // the GWorld's PixMap handle
inline constexpr uint32_t kPixBase = 0x1002BC44u;       // its pixels
inline constexpr uint32_t kRowBytes = 0x1002BC48u;
inline constexpr uint32_t kNeedsDraw = 0x1002BC4Cu;      // u8: the screen must be drawn again
inline constexpr uint32_t kExitPlay = 0x1002BC4Du;       // u8: the play loop ends
inline constexpr uint32_t kLifeFrames = 0x1002BC50u;     // frames played in this life
inline constexpr uint32_t kDeathFrames = 0x1002BC54u;    // frames of the death sequence
inline constexpr uint32_t kPauseFrames = 0x1002BC58u;    // frames shown of the completed message
inline constexpr uint32_t kReleaseFrames = 0x1002BC5Cu;  // frames until the ghost is released
inline constexpr uint32_t kCopyHandle = 0x1002BC60u;     // HandToHand's variable
inline constexpr uint32_t kSaveHandle = 0x1002BC64u;     // the file's 'Pref' 128 while saving
inline constexpr uint32_t kNameLength = 0x1002BC68u;
inline constexpr uint32_t kEntryRecord = 0x1002BC6Cu;   // the high-score record being entered
inline constexpr uint32_t kPlayEvent = 0x1002BC80u;     // the play loop's event record
inline constexpr uint32_t kNameEvent = 0x1002BC90u;     // the name entry's event record
inline constexpr uint32_t kDirectionX = 0x1002BCA0u;    // s16 x step per direction 0 to 4
inline constexpr uint32_t kDirectionY = 0x1002BCB0u;    // s16 y step per direction 0 to 4
inline constexpr uint32_t kActorColours = 0x1002BCC0u;  // u8 per actor
inline constexpr uint32_t kGhostHomes = 0x1002BCC8u;    // s16 column, row per actor
inline constexpr uint32_t kReadyMessage = 0x1002BD00u;
inline constexpr uint32_t kGameOverMessage = 0x1002BD20u;
inline constexpr uint32_t kCompletedMessage = 0x1002BD40u;
inline constexpr uint32_t kEffectTable = 0x1002BD60u;        // the twelve effect handles
inline constexpr uint32_t kMixerRecord = 0x1002BDA0u;        // 64 bytes
inline constexpr uint32_t kOppositeDirection = 0x1002BCE0u;  // s16 per direction 0 to 4
inline constexpr uint32_t kNumberScratch = 0x1002BDE0u;      // 16 bytes: digits written backwards
inline constexpr uint32_t kFoundVRef = 0x1002A6A0u;          // s16 from FindFolder
inline constexpr uint32_t kFoundDirID = 0x1002A6A4u;         // from FindFolder
inline constexpr uint32_t kPrefsName = 0x1002A7B0u;          // "Mazzle Data"

// ---- The actor records ----
namespace actor {
inline constexpr int16_t kKind = 0;
inline constexpr int16_t kX = 8;
inline constexpr int16_t kY = 10;
inline constexpr int16_t kColumn = 24;
inline constexpr int16_t kRow = 26;
inline constexpr int16_t kFrameIndex = 38;
inline constexpr int16_t kDirection = 44;
inline constexpr int16_t kFlag = 52;
inline constexpr int16_t kDead = 54;
inline constexpr int16_t kSpriteSet = 88;
}  // namespace actor

// ---- Rules ----
inline constexpr int16_t kTile = 16;  // tileSize; cells are drawn with shifts by 4
inline constexpr int16_t kOriginX = 160;
inline constexpr int16_t kOriginY = 120;
inline constexpr int16_t kStartColumn = 7;
inline constexpr int16_t kStartRow = 8;
inline constexpr int16_t kPlayerStep = 2;  // pixels a frame
inline constexpr int16_t kGhostStep = 1;
inline constexpr int16_t kContact = 10;  // pixels between player and ghost that kill
inline constexpr uint32_t kGhostDelayMs = 10000;
inline constexpr int16_t kDeathFirstFrame = 32;
inline constexpr int16_t kDeathFrameCount = 16;  // frames 32 to 47, two game frames each
inline constexpr uint32_t kCompletedFrames = 30;
inline constexpr int16_t kStartLives = 5;
inline constexpr uint32_t kFirstAward = 10000;
inline constexpr uint32_t kLaterAward = 50000;
inline constexpr uint32_t kFoodPoints = 10;
inline constexpr int16_t kHelpPages = 15;

// Effects the game requests (index into effectHandles).
inline constexpr uint32_t kEffectExtraLife = 2;
inline constexpr uint32_t kEffectDeath = 5;
inline constexpr uint32_t kEffectFood = 8;
inline constexpr uint32_t kEffectStart = 9;
inline constexpr uint32_t kEffectCount = 12;

// The title menu's items: the y of each item's centre line; every item
// spans columns 235 to 404 and rows y - 16 to y + 13.
inline constexpr int16_t kItemY[kTitleItems] = {215, 255, 290, 330, 365, 405};
inline constexpr int16_t kItemLeft = 235;
inline constexpr int16_t kItemWidth = 170;
inline constexpr int16_t kItemAbove = 16;
inline constexpr int16_t kItemHeight = 30;
// Help buttons, all on y 426: Previous, back to the title, Next.
inline constexpr int16_t kHelpButtonY = 426;
inline constexpr int16_t kHelpPreviousX = 258;
inline constexpr int16_t kHelpTitleX = 320;
inline constexpr int16_t kHelpNextX = 380;
inline constexpr int16_t kHelpButtonHalf = 20;

// ---- Colours: indices of the kit's 'clut' 128 ----
namespace colour {
inline constexpr uint32_t kWhite = 0;
inline constexpr uint32_t kRed = 1;
inline constexpr uint32_t kYellow = 2;
inline constexpr uint32_t kBlue = 3;
inline constexpr uint32_t kPink = 4;
inline constexpr uint32_t kGrey = 5;
inline constexpr uint32_t kGreen = 6;
inline constexpr uint32_t kNavy = 7;
inline constexpr uint32_t kOrange = 8;
inline constexpr uint32_t kCyan = 9;
inline constexpr uint32_t kDarkGrey = 10;
inline constexpr uint32_t kLightGrey = 11;
inline constexpr uint32_t kDeathRamp = 32;  // 32 + death frame: the dying player's greys
inline constexpr uint32_t kBlack = 255;
}  // namespace colour

}  // namespace synthetic_game
