// The synthetic game's routines at the real game's entries: gameMainLoop
// with its WaitNextEvent at 0x100033F8, the start of a game, the frame timer
// routine and the double-back refill routine.
#include "session/dispatch/stubs.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/synthetic_game_parts.h"

namespace synthetic_game {

namespace a = ppc_asm;
namespace st = dispatch_stubs;

namespace {

void frame_prologue(a::CodeCursor& at) {
    at.emit(a::mflr(0));
    at.emit(a::stw(0, 8, 1));
    at.emit(a::stwu(1, -64, 1));
}
void frame_epilogue(a::CodeCursor& at) {
    at.emit(a::addi(1, 1, 64));
    at.emit(a::lwz(0, 8, 1));
    at.emit(a::mtlr(0));
    at.emit(a::blr());
}

// frameTimerRoutine: frameTick := 1, PrimeTime(frameTimerTask, framePeriod).
void timer_routine(a::ProgramImage& image) {
    a::CodeCursor at(image, kTimerRoutine);
    frame_prologue(at);
    at.emit(a::li(0, 1));
    at.emit(a::stb(0, off(kFrameTick), 2));
    at.emit(a::addi(3, 2, off(kFrameTimerTask)));
    at.emit(a::lwz(4, off(kFramePeriod), 2));
    at.emit(a::bl(at.pc(), st::PrimeTime));
    frame_epilogue(at);
}

// doubleBackRoutineA(channel r3, buffer r4): the refill pattern into the
// buffer's samples, the buffer marked ready, and one more refill counted.
void refill_routine(a::ProgramImage& image) {
    a::CodeCursor at(image, kRefillRoutine);
    frame_prologue(at);
    at.emit(a::mr(31, 4));
    at.emit(a::addi(3, 2, off(kRefillPattern)));
    at.emit(a::addi(4, 31, 16));
    at.emit(a::li(5, kPatternLength));
    at.emit(a::bl(at.pc(), st::BlockMove));
    at.emit(a::li(0, kPatternLength));
    at.emit(a::stw(0, 0, 31));  // dbNumFrames
    at.emit(a::li(0, 1));
    at.emit(a::stw(0, 4, 31));  // dbFlags: ready
    at.emit(a::lwz(5, off(kRefills), 2));
    at.emit(a::addi(5, 5, 1));
    at.emit(a::stw(5, off(kRefills), 2));
    frame_epilogue(at);
}

// startGameRoutine, as far as the timer goes: the descriptor (made once),
// the task's tmAddr, install, inPlay, frameTick cleared, PrimeTime.
void start_game_routine(a::ProgramImage& image) {
    a::CodeCursor at(image, kStartGameRoutine);
    frame_prologue(at);
    at.emit(a::li(0, 1));
    at.emit(a::stb(0, off(kStarted), 2));
    at.emit(a::addi(3, 2, off(kTimerVector)));
    at.emit(a::li(4, 0));
    at.emit(a::ori(4, 4, 0xB802u));
    at.emit(a::li(5, 1));
    at.emit(a::bl(at.pc(), st::NewRoutineDescriptor));
    at.emit(a::stw(3, off(kTimerDescriptor), 2));
    // tmAddr sits at an address that is only 2-aligned: two half-words.
    at.emit(a::rlwinm(5, 3, 16, 16, 31));
    at.emit(a::sth(5, off(kFrameTimerTask + 6), 2));
    at.emit(a::sth(3, off(kFrameTimerTask + 8), 2));
    at.emit(a::addi(3, 2, off(kFrameTimerTask)));
    at.emit(a::bl(at.pc(), st::InsTime));
    at.emit(a::li(0, 1));
    at.emit(a::stb(0, off(kInPlay), 2));
    at.emit(a::li(0, 0));
    at.emit(a::stb(0, off(kFrameTick), 2));
    at.emit(a::addi(3, 2, off(kFrameTimerTask)));
    at.emit(a::lwz(4, off(kFramePeriod), 2));
    at.emit(a::bl(at.pc(), st::PrimeTime));
    frame_epilogue(at);
}

// gameMainLoop: WaitNextEvent(0xFFFF, mainEvent, 1, 0) from 0x100033F8; a
// key-down starts the game once; then round again.
void main_loop(a::ProgramImage& image) {
    a::CodeCursor at(image, kGameMainLoop);
    at.emit(a::li(3, 0));
    at.emit(a::ori(3, 3, 0xFFFFu));
    at.emit(a::addi(4, 2, off(kMainEvent)));
    at.emit(a::li(5, 1));
    at.emit(a::li(6, 0));
    at.emit(a::b(at.pc(), kMainLoopWaitCall));
    at = a::CodeCursor(image, kMainLoopWaitCall);
    at.emit(a::bl(at.pc(), kWaitNextEvent));
    at.emit(a::cmpwi(3, 0));
    at.emit(a::beq(at.pc(), kGameMainLoop));
    at.emit(a::lhz(5, off(kMainEvent), 2));
    at.emit(a::cmpwi(5, 3));  // keyDown
    at.emit(a::bne(at.pc(), kGameMainLoop));
    at.emit(a::lbz(5, off(kStarted), 2));
    at.emit(a::cmpwi(5, 0));
    at.emit(a::bne(at.pc(), kGameMainLoop));
    at.emit(a::bl(at.pc(), kStartGameRoutine));
    at.emit(a::b(at.pc(), kGameMainLoop));
}

}  // namespace

void place_routines(a::ProgramImage& image) {
    main_loop(image);
    start_game_routine(image);
    timer_routine(image);
    refill_routine(image);
}

}  // namespace synthetic_game
