// The synthetic game's routines at the real game's entries: gameMain and
// gameMainLoop (whose WaitNextEvent is the bl at 0x100033F8), the start of a
// game, the frame timer routine, the double-back refill routine, the scoring
// routine, the effect player, the music routines and the two commands the
// host replaces with its own panels.
#include <stdexcept>

#include "session/dispatch/stubs.h"
#include "tests/kit/synthetic_game_parts.h"

namespace synthetic_game {

namespace a = ppc_asm;
namespace st = dispatch_stubs;
namespace gg = game_globals;

Routines::Routines(GuestAssembler& g)
    : mainLoop(g.label_at(kGameMainLoop)),
      startGame(g.label_at(kStartGameRoutine)),
      playLoop(g.label_at(kPlayLoop)),
      addPoints(g.label_at(kAddPointsRoutine)),
      hallOfFameEntry(g.label_at(kHallOfFameEntryRoutine)),
      save(g.label_at(kGameSaveRoutine)),
      loadPreferences(g.label_at(kLoadPreferencesRoutine)),
      defaults(g.label_at(kDefaultPreferencesRoutine)),
      preferencesCommand(g.label_at(kPreferencesCommand)),
      editorCommand(g.label_at(kEditorCommand)),
      fillRect(g.label()),
      present(g.label()),
      drawCell(g.label()),
      drawBoard(g.label()),
      drawHud(g.label()),
      drawActors(g.label()),
      eraseActors(g.label()),
      drawScreen(g.label()),
      drawMenuItems(g.label()),
      drawNameBox(g.label()),
      drawBanner(g.label()),
      playEffect(g.label()),
      loadLevel(g.label()),
      resetActors(g.label()),
      gameFrame(g.label()),
      handleKey(g.label()),
      passable(g.label()),
      formatNumber(g.label()),
      updateHud(g.label()),
      itemAt(g.label()),
      helpClick(g.label()),
      movePlayer(g.label()),
      moveGhost(g.label()),
      loseLife(g.label()) {}

namespace {

// gameMain: calls gameMainLoop so that its return lands on 0x10000030,
// then leaves to the boot sentinel, outside the game's code.
void game_main(GuestAssembler& g, Routines& r) {
    g.org(kGameMain, kMainLoopReturn + 16);
    g.emit(a::mflr(0));
    g.emit(a::stw(0, 8, 1));
    g.emit(a::stwu(1, -64, 1));
    g.emit(a::nop());
    g.bl(r.mainLoop);
    if (g.pc() != kMainLoopReturn) throw std::logic_error("gameMain: the loop must return to 0x10000030");
    g.emit(a::addi(1, 1, 64));
    g.li32(0, kBootReturnSentinel);
    g.emit(a::mtlr(0));
    g.emit(a::blr());
}

// frameTimerRoutine: frameTick := 1, PrimeTime(frameTimerTask, framePeriod).
void timer_routine(GuestAssembler& g) {
    g.org(kTimerRoutine, kDrawRegion.first - 4);
    g.enter();
    g.emit(a::li(0, 1));
    g.stb(0, kFrameTick);
    g.la(3, kFrameTimerTask);
    g.lwz(4, kFramePeriod);
    g.bl(st::PrimeTime);
    g.leave();
}

// doubleBackRoutineA(channel r3, buffer r4): the refill pattern into the
// buffer's samples, the buffer marked ready, and one more refill counted.
void refill_routine(GuestAssembler& g) {
    g.org(kRefillRoutine, kRefillRoutine + 256);
    g.enter();
    g.emit(a::mr(31, 4));
    g.la(3, kRefillPattern);
    g.emit(a::addi(4, 31, 16));
    g.emit(a::li(5, kPatternLength));
    g.bl(st::BlockMove);
    g.emit(a::li(0, kPatternLength));
    g.emit(a::stw(0, 0, 31));  // dbNumFrames
    g.emit(a::li(0, 1));
    g.emit(a::stw(0, 4, 31));  // dbFlags: ready
    g.lwz(5, kRefills);
    g.emit(a::addi(5, 5, 1));
    g.stw(5, kRefills);
    g.leave();
}

// The frame timer, made and installed with the first game: the descriptor,
// the task's tmAddr, InsTime, then PrimeTime. It primes itself afterwards.
void install_timer(GuestAssembler& g) {
    const Label installed = g.label();
    g.lbz(3, kStarted);
    g.emit(a::cmpwi(3, 0));
    g.bne(installed);
    g.emit(a::li(0, 1));
    g.stb(0, kStarted);
    g.la(3, kTimerVector);
    g.emit(a::li(4, 0));
    g.emit(a::ori(4, 4, 0xB802u));
    g.emit(a::li(5, 1));
    g.bl(st::NewRoutineDescriptor);
    g.stw(3, kTimerDescriptor);
    // tmAddr sits at an address that is only 2-aligned: two half-words.
    g.emit(a::rlwinm(5, 3, 16, 16, 31));
    g.sth(5, kFrameTimerTask + 6);
    g.sth(3, kFrameTimerTask + 8);
    g.la(3, kFrameTimerTask);
    g.bl(st::InsTime);
    g.emit(a::li(0, 0));
    g.stb(0, kFrameTick);
    g.la(3, kFrameTimerTask);
    g.lwz(4, kFramePeriod);
    g.bl(st::PrimeTime);
    g.bind(installed);
}

// startGameRoutine: the timer, the start values, the first board and its
// get-ready phase, effect 9, the gameplay picture.
void start_game_routine(GuestAssembler& g, Routines& r) {
    g.org(kStartRegion.first, kStartRegion.last);
    g.enter();
    g.emit(a::li(3, 1));
    g.stb(3, kInPlay);
    install_timer(g);
    g.emit(a::li(3, kStartLives));
    g.sth(3, gg::lives.address);
    g.emit(a::li(3, 0));
    g.stw(3, gg::score.address);
    g.stw(3, gg::lastAwardScore.address);
    g.sth(3, gg::levelNumber.address);
    g.stw(3, kPauseFrames);
    g.stb(3, gg::playEnded.address);
    g.li32(3, kFirstAward);
    g.stw(3, gg::extraLifeStep.address);
    const Label period = g.label();
    g.li32(3, kGhostDelayMs);
    g.lwz(4, kFramePeriod);
    g.emit(a::cmpwi(4, 0));
    g.bne(period);
    g.emit(a::li(4, 33));
    g.bind(period);
    g.emit(a::divwu(3, 3, 4));
    g.stw(3, kReleaseFrames);
    g.emit(a::li(3, 2));
    g.sth(3, gg::screen.address);
    g.bl(r.loadLevel);
    g.bl(r.resetActors);
    g.emit(a::li(3, kEffectStart));
    g.bl(r.playEffect);
    g.emit(a::li(3, 0));
    g.emit(a::li(4, 0));
    g.emit(a::li(5, 640));
    g.emit(a::li(6, 480));
    g.emit(a::li(7, colour::kBlack));
    g.bl(r.fillRect);
    g.bl(r.drawBoard);
    g.bl(r.drawActors);
    g.bl(r.present);
    g.leave();
}

// formatNumber(value, buffer, digits): decimal digits into a C string.
void format_number(GuestAssembler& g, Routines& r) {
    g.bind(r.formatNumber);
    const Label digit = g.label(), copy = g.label();
    g.emit(a::mr(6, 3));
    g.la(7, kNumberScratch + 16);
    g.emit(a::li(8, 0));
    g.bind(digit);
    g.emit(a::li(9, 10));
    g.emit(a::divwu(10, 6, 9));
    g.emit(a::mullw(11, 10, 9));
    g.emit(a::subf(11, 11, 6));
    g.emit(a::addi(11, 11, '0'));
    g.emit(a::stbu(11, -1, 7));
    g.emit(a::addi(8, 8, 1));
    g.emit(a::mr(6, 10));
    g.emit(a::cmpwi(6, 0));
    g.bne(digit);
    g.emit(a::cmpw(8, 5));
    g.blt(digit);
    g.emit(a::mtctr(8));
    g.emit(a::addi(4, 4, -1));
    g.emit(a::addi(7, 7, -1));
    g.bind(copy);
    g.emit(a::lbzu(9, 1, 7));
    g.emit(a::stbu(9, 1, 4));
    g.bdnz(copy);
    g.emit(a::li(9, 0));
    g.emit(a::stb(9, 1, 4));
    g.emit(a::blr());
}

// updateHud: the four status texts from score, lives, food and level.
void update_hud(GuestAssembler& g, Routines& r) {
    g.bind(r.updateHud);
    g.enter();
    g.lwz(3, gg::score.address);
    g.la(4, gg::hudScore.address);
    g.emit(a::li(5, 1));
    g.bl(r.formatNumber);
    g.lha(3, gg::lives.address);
    g.la(4, gg::hudLives.address);
    g.emit(a::li(5, 2));
    g.bl(r.formatNumber);
    g.lha(3, gg::food.address);
    g.la(4, gg::hudFood.address);
    g.emit(a::li(5, 1));
    g.bl(r.formatNumber);
    g.lha(3, gg::levelNumber.address);
    g.emit(a::addi(3, 3, 1));
    g.la(4, gg::hudLevel.address);
    g.emit(a::li(5, 1));
    g.bl(r.formatNumber);
    g.leave();
}

// addPointsRoutine(points): the score, the best score, and an extra life
// each time the score passes lastAwardScore + extraLifeStep; the first award
// moves the step to 50,000 from a base of 0.
void add_points_routine(GuestAssembler& g, Routines& r) {
    g.org(kPointsRegion.first, kPointsRegion.last);
    const Label best = g.label(), step = g.label(), done = g.label();
    g.enter();
    g.lwz(5, gg::score.address);
    g.emit(a::add(5, 5, 3));
    g.stw(5, gg::score.address);
    g.lwz(6, gg::bestScore.address);
    g.emit(a::cmplw(5, 6));
    g.ble(best);
    g.stw(5, gg::bestScore.address);
    g.bind(best);
    g.lwz(6, gg::lastAwardScore.address);
    g.emit(a::subf(7, 6, 5));
    g.lwz(8, gg::extraLifeStep.address);
    g.emit(a::cmplw(7, 8));
    g.blt(done);
    g.lha(9, gg::lives.address);
    g.emit(a::addi(9, 9, 1));
    g.sth(9, gg::lives.address);
    g.emit(a::divwu(10, 5, 8));
    g.emit(a::mullw(10, 10, 8));
    g.stw(10, gg::lastAwardScore.address);
    g.li32(11, kLaterAward);
    g.emit(a::cmplw(8, 11));
    g.bge(step);
    g.emit(a::li(10, 0));
    g.stw(10, gg::lastAwardScore.address);
    g.stw(11, gg::extraLifeStep.address);
    g.bind(step);
    g.emit(a::li(3, kEffectExtraLife));
    g.bl(r.playEffect);
    g.bind(done);
    g.bl(r.updateHud);
    g.leave();
    format_number(g, r);
    update_hud(g, r);
}

// playEffect(k): the effect player locks effect k's handle from the call
// site the session counts requests at, then unlocks it.
void play_effect(GuestAssembler& g, Routines& r) {
    constexpr uint32_t kWordsBeforeLock = 8;
    g.org(kEffectLockReturn - 4 * (kWordsBeforeLock + 1), kEffectLockReturn + 64);
    g.bind(r.playEffect);
    g.enter();
    g.lwz(4, kEffectHandles);
    g.emit(slwi(3, 3, 2));
    g.emit(a::lwzx(31, 4, 3));
    g.emit(a::mr(3, 31));
    g.bl(st::HLock);
    if (g.pc() != kEffectLockReturn) throw std::logic_error("playEffect: HLock must return to 0x1001EA18");
    g.emit(a::mr(3, 31));
    g.bl(st::HUnlock);
    g.leave();
}

// The music routines record what the host asked for.
void music_routines(GuestAssembler& g) {
    g.org(kStopMusicRoutine, kStopMusicRoutine + 16);
    g.emit(a::li(3, 0));
    g.stb(3, gg::musicPlaying.address);
    g.emit(a::blr());

    // playSongRoutine(name): the Pascal name into songName (at most 31
    // characters), musicPlaying set.
    g.org(kPlaySongRoutine, kPlaySongRoutine + 128);
    const Label clipped = g.label(), copy = g.label(), done = g.label();
    g.emit(a::lbz(5, 0, 3));
    g.emit(a::cmplwi(5, 31));
    g.ble(clipped);
    g.emit(a::li(5, 31));
    g.bind(clipped);
    g.la(6, gg::songName.address);
    g.emit(a::stb(5, 0, 6));
    g.emit(a::cmpwi(5, 0));
    g.beq(done);
    g.emit(a::mtctr(5));
    g.bind(copy);
    g.emit(a::lbzu(7, 1, 3));
    g.emit(a::stbu(7, 1, 6));
    g.bdnz(copy);
    g.bind(done);
    g.emit(a::li(7, 1));
    g.stb(7, gg::musicPlaying.address);
    g.emit(a::blr());

    g.org(kSongCaptionRoutine, kSongCaptionRoutine + 4);
    g.emit(a::blr());
}

// The preferences and level-editor commands: the host stops at both and
// shows its own panels; run anyway, they return at once.
void commands(GuestAssembler& g, Routines& r) {
    g.org(kPreferencesCommand, kPreferencesCommand + 4);
    g.emit(a::blr());
    g.org(kEditorCommand, kEditorCommand + 4);
    g.emit(a::blr());
    (void)r;
}

}  // namespace

void place_routines(GuestAssembler& g, Routines& r) {
    game_main(g, r);
    timer_routine(g);
    refill_routine(g);
    start_game_routine(g, r);
    add_points_routine(g, r);
    play_effect(g, r);
    music_routines(g);
    commands(g, r);
    place_menus(g, r);
    place_drawing(g, r);
    place_play(g, r);
    place_actors(g, r);
    place_preferences(g, r);
    g.finish();
}

}  // namespace synthetic_game
