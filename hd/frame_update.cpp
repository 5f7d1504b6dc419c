// The per-frame update: reads the game's variables into the frame model and
// decides whether the renderer can draw the frame. "Unsupported" returns at
// once with supportedFrame_ false, keeping what the update already wrote.
#include <cstring>

#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"
#include "hd/guest_readers.h"
#include "hd/mazzle_hd_renderer.h"

using hd_guest::guestString;
using hd_guest::shortAt;
using hd_guest::wordAt;

namespace {

// The range the single-byte flags and the board are read from directly.
constexpr uint32_t kCheckedFirst = game_globals::inPlay.address;        // 0x1002CBC3
constexpr uint32_t kCheckedEnd = game_globals::lastAwardScore.address;  // 0x1002CF90, not included

using namespace hd_screen;

// Indexes guest memory with no bounds check; it depends on step 1 having shown that the checked
// range lies inside guest memory.
uint8_t byte_at(const GuestState* state, uint32_t address) {
    return state->bytes[address - state->base];
}

// Codes 1 to 45 and 49 to 75 shape the walls; floor and items do not.
uint8_t wall_key_code(uint8_t code) {
    // Example: code 50 stays 50, while 46 and 80 become 0, so the wall key ignores cells whose
    // codes do not shape the walls.
    return (code >= 1 && code <= 45) || (code >= 49 && code <= 75) ? code : 0;
}

constexpr uint32_t kActorBytes = 64;  // the part of a GuestActor the update may read
// Frame tables whose count is at or above this are treated as invalid, giving frame -1.
constexpr int32_t kMaxFrameEntries = 512;

}  // namespace

// The base is compared first so that the unsigned subtraction kCheckedEnd - base cannot wrap.
void MazzleHDRenderer::updateWithState(const GuestState* state) {
    // 1. The checked range must lie wholly in guest memory.
    if (state == nullptr || state->bytes == nullptr || state->base > kCheckedFirst ||
        kCheckedEnd - state->base > state->size) {
        supportedFrame_ = false;
        return;
    }
    // 2. to 4.
    const int32_t screen = shortAt(state, game_globals::screen.address);
    const int32_t levelNumber = shortAt(state, game_globals::levelNumber.address);
    // Called before level_ and screen_ are overwritten, so the members still hold the previous
    // frame's values.
    snapshotPreviousScene(screen, levelNumber);
    level_ = levelNumber;
    // From here every early return leaves the frame unsupported; only the menu branch and the end
    // of gameplay set it true.
    supportedFrame_ = false;
    screen_ = screen;
    page_ = shortAt(state, game_globals::page.address);
    // 5. The music caption.
    const QString song =
        guestString(state, game_globals::songName.address, game_globals::songName.size, true);
    music_ = byte_at(state, game_globals::musicPlaying.address) != 0 && !song.isEmpty()
                 ? QStringLiteral("Now playing \"%1\"").arg(song)
                 : QString();
    // 6. and 7. Menu screens are drawn from what is read so far.
    if (screen == kTitleMenu || screen == kHallOfFame || screen == kHelpPages) {
        if (screen == kHallOfFame) readHighScores(state);
        supportedFrame_ = true;
        return;
    }
    // Any other screen stays unsupported, with screen_, page_ and music_ already updated.
    if (screen != kGameplay) return;
    // 8. and 9.
    readGameplayFlags(state);
    // 10. The board of 20 x 15 cells must fit the picture.
    const double t = shortAt(state, game_globals::tileSize.address);
    const double x = shortAt(state, game_globals::originX.address);
    const double y = shortAt(state, game_globals::originY.address);
    // Example: t = 20 and x = 10 need the picture to be at least 20 * 20 + 10 = 410 wide, and 15 *
    // 20 + y must fit its height.
    if (t < 8 || t > 28 || x < 0 || y < 0 || 20 * t + x > kPictureWidth || 15 * t + y > kPictureHeight)
        return;
    // 11. and 12.
    if (!readBoard(state)) return;
    std::array<uint8_t, kBoardCells> key{};
    for (int i = 0; i < kBoardCells; ++i) key[i] = wall_key_code(board_[i]);
    // Eating food changes board_ but not the wall key, so the walls are retraced only when a wall
    // code, the tile size or the origin changes, or when the last rebuild failed.
    const bool same =
        mazeReady_ && !wallsFailed_ && key == wallKey_ && t == tileSize_ && x == originX_ && y == originY_;
    if (!same) {
        originX_ = x;
        originY_ = y;
        tileSize_ = t;
        wallKey_ = key;
        // Remembering the failure makes the next frame try again even if its key is the same.
        wallsFailed_ = !rebuildWalls();
        if (wallsFailed_) return;
    }
    // 13. HUD texts.
    hudLevel_ = guestString(state, game_globals::hudLevel.address, game_globals::hudLevel.size, false);
    hudFood_ = guestString(state, game_globals::hudFood.address, game_globals::hudFood.size, false);
    hudLives_ = guestString(state, game_globals::hudLives.address, game_globals::hudLives.size, false);
    // The status line's middle text, composed here rather than in every frame.
    hudFoodAndLives_ = QStringLiteral("%1 %2").arg(hudFood_, hudLives_);
    hudScore_ = guestString(state, game_globals::hudScore.address, game_globals::hudScore.size, false);
    // 14. and 15.
    if (!readActors(state)) return;
    lives_ = shortAt(state, game_globals::lives.address);
    food_ = shortAt(state, game_globals::food.address);
    score_ = wordAt(state, game_globals::score.address);
    supportedFrame_ = true;
}

void MazzleHDRenderer::readHighScores(const GuestState* state) {
    // Two reads: the global holds a handle, and the word at that handle is the address of the
    // preferences record.
    const uint32_t record = wordAt(state, wordAt(state, game_globals::preferencesHandle.address));
    records_.clear();
    for (uint32_t k = 0; k < kHighScoreCount; ++k) {
        const uint32_t entry = record + kHighScoresOffset + kHighScoreRecordSize * k;
        // records_ is refilled on every Hall of Fame frame from fixed offsets inside each record
        // of kHighScoreRecordSize bytes.
        records_.push_back(
            HDHighScore{guestString(state, entry, kHighScoreNameSize, false), wordAt(state, entry + 32),
                        static_cast<int16_t>(shortAt(state, entry + 36)), wordAt(state, entry + 38),
                        static_cast<int16_t>(shortAt(state, entry + 42))});
    }
}

void MazzleHDRenderer::readGameplayFlags(const GuestState* state) {
    const bool a = byte_at(state, game_globals::inPlay.address) != 0;
    const bool b = byte_at(state, game_globals::playEnded.address) == 0;
    const int32_t lives = shortAt(state, game_globals::lives.address);
    const int32_t food = shortAt(state, game_globals::food.address);
    // Example: in play and not ended gives ready; not in play, ended, with 0 lives gives game
    // over; with food 0 and lives above 0 it gives completed; ended with food and lives left sets
    // none of these.
    ready_ = a && b;
    nameEntry_ = !a && b;
    gameOver_ = !a && !b && lives == 0;
    completed_ = !a && !b && food == 0 && lives > 0;
    paused_ = a && shortAt(state, game_globals::pauseFlag.address) != 0;
    // Completed takes precedence over game over, which takes precedence over ready; the global
    // holds a pointer to the text.
    const GameU32 message = completed_  ? game_globals::completedText
                            : gameOver_ ? game_globals::gameOverText
                                        : game_globals::readyText;
    transitionText_ = guestString(state, wordAt(state, message.address), kMaxOverlayText, false);
    playerName_ = guestString(state, game_globals::playerName.address, game_globals::playerName.size, false);
}

bool MazzleHDRenderer::readBoard(const GuestState* state) {
    // Copied directly, relying on the board lying inside the checked range.
    std::memcpy(board_.data(), state->bytes + (game_globals::board.address - state->base), kBoardCells);
    for (const uint8_t code : board_)
        if (code > kMaxTileCode) return false;
    return true;
}

bool MazzleHDRenderer::readActors(const GuestState* state) {
    for (uint32_t j = 0; j < game_globals::actors.count; ++j) {
        const uint32_t p = wordAt(state, game_globals::actors.address + 4 * j);
        // A failure leaves the actors before j already updated and the frame unsupported.
        if (!hd_guest::covers(state, p, kActorBytes)) return false;
        HDActor& actor = actors_[j];
        actor.x = shortAt(state, p + 8);
        actor.y = shortAt(state, p + 10);
        actor.direction = shortAt(state, p + 44);
        actor.dead = shortAt(state, p + 54);
        actor.flag = shortAt(state, p + 52);
        const uint32_t set = wordAt(state, wordAt(state, p + 88));
        const int32_t f = shortAt(state, p + 38);
        const int32_t count = shortAt(state, set + 26);
        actor.base = static_cast<int32_t>(wordAt(state, set + 8));
        // Example: f = 3 with count = 5 reads the frame at set + 40 and the eye frame at set + 42.
        const bool valid = f >= 0 && f < count && count < kMaxFrameEntries;
        actor.frame = valid ? shortAt(state, set + 28 + 4 * f) : -1;
        actor.eyeFrame = valid ? shortAt(state, set + 30 + 4 * f) : -1;
    }
    return true;
}

// The first matching check wins: a paused game that is also ready reports "ready", because paused_
// is only tested afterwards.
QString MazzleHDRenderer::presentationState() const {
    if (!supportedFrame_) return QStringLiteral("unsupported");
    if (screen_ != kGameplay) return QStringLiteral("menu");
    if (ready_) return QStringLiteral("ready");
    if (gameOver_) return QStringLiteral("game-over");
    if (nameEntry_) return QStringLiteral("name-entry");
    if (completed_) return QStringLiteral("completed");
    if (paused_) return QStringLiteral("paused");
    const HDActor& player = actors_[0];
    if (player.dead != 0 && player.base == 3000 && player.frame >= 32) return QStringLiteral("death");
    return QStringLiteral("gameplay");
}
