// The kit game's play: playLoop at its entry, which waits in WaitNextEvent
// on every pass, notes the key it took in keyAvailable and lastKeyChar and
// passes keyboardCheckPoint right after that poll; the key handling; and one
// frame of play whenever the frame timer has set frameTick.
#include <stdexcept>

#include "session/dispatch/stubs.h"
#include "tests/kit/synthetic_game_parts.h"

namespace synthetic_game {

namespace a = ppc_asm;
namespace st = dispatch_stubs;
namespace gg = game_globals;

namespace {

constexpr uint32_t kEventWhat = 0;
constexpr uint32_t kEventCharacter = 5;  // low byte of the message
constexpr int32_t kKeyDown = 3;
constexpr int32_t kAutoKey = 5;
constexpr int32_t kReturn = 13;
constexpr int32_t kEscape = 27;

// playLoop: until the game ends or is abandoned. The checkpoint half is
// placed at keyboardCheckPoint itself.
void play_loop(GuestAssembler& g, Routines& r) {
    const Label poll = g.label(), key = g.label(), frame = g.label(), out = g.label();
    const Label checkpoint = g.label_at(kKeyboardCheckPoint);
    g.org(kPlayLoop, kKeyboardCheckPoint - 4);
    g.bind(r.playLoop);
    g.enter();
    g.emit(a::li(3, 0));
    g.stb(3, kExitPlay);
    g.bind(poll);
    g.li32(3, 0xFFFFu);
    g.la(4, kPlayEvent);
    g.emit(a::li(5, 0));
    g.emit(a::li(6, 0));
    g.bl(st::WaitNextEvent);
    if (g.pc() != kPlayLoopWaitReturn) throw std::logic_error("playLoop: its wait returns elsewhere");
    g.emit(a::li(4, 0));
    g.stb(4, gg::keyAvailable.address);
    g.emit(a::cmpwi(3, 0));
    g.beq(checkpoint);
    g.lha(5, kPlayEvent + kEventWhat);
    g.emit(a::cmpwi(5, kKeyDown));
    g.beq(key);
    g.emit(a::cmpwi(5, kAutoKey));
    g.bne(checkpoint);
    g.bind(key);
    g.emit(a::li(4, 1));
    g.stb(4, gg::keyAvailable.address);
    g.lbz(6, kPlayEvent + kEventCharacter);
    g.sth(6, gg::lastKeyChar.address);
    g.b(checkpoint);

    g.org(kKeyboardCheckPoint, kPlayRegion.last);
    g.lbz(3, gg::keyAvailable.address);
    g.emit(a::cmpwi(3, 0));
    g.beq(frame);
    g.bl(r.handleKey);
    g.bind(frame);
    g.lbz(3, kExitPlay);
    g.emit(a::cmpwi(3, 0));
    g.bne(out);
    g.lbz(3, gg::frameTick.address);
    g.emit(a::cmpwi(3, 0));
    g.beq(poll);
    g.emit(a::li(3, 0));
    g.stb(3, gg::frameTick.address);
    g.bl(r.gameFrame);
    g.lbz(3, kExitPlay);
    g.emit(a::cmpwi(3, 0));
    g.beq(poll);
    g.bind(out);
    g.emit(a::li(3, 0));
    g.stb(3, gg::inPlay.address);
    g.stb(3, gg::playEnded.address);
    g.emit(a::li(3, 1));
    g.sth(3, gg::screen.address);
    g.stb(3, kNeedsDraw);
    g.leave();
}

// handleKey: Escape abandons the game; Return leaves the game-over message;
// in play an arrow (or the player's own key) asks for a direction, and an
// arrow or Return ends the get-ready phase.
void handle_key(GuestAssembler& g, Routines& r) {
    g.bind(r.handleKey);
    const Label playing = g.label(), found = g.label(), not_direction = g.label(), start = g.label(),
                abandon = g.label(), done = g.label();
    g.enter();
    g.lha(31, gg::lastKeyChar.address);
    g.emit(a::cmpwi(31, kEscape));
    g.beq(abandon);
    g.lbz(3, gg::inPlay.address);
    g.emit(a::cmpwi(3, 0));
    g.bne(playing);
    g.lha(4, gg::lives.address);
    g.emit(a::cmpwi(4, 0));
    g.bne(done);
    g.lbz(4, gg::playEnded.address);
    g.emit(a::cmpwi(4, 0));
    g.beq(done);
    g.emit(a::cmpwi(31, kReturn));
    g.beq(abandon);
    g.b(done);

    g.bind(playing);
    g.lwz(30, gg::actors.address);
    g.emit(a::lha(3, actor::kDead, 30));
    g.emit(a::cmpwi(3, 0));
    g.bne(done);
    // The arrows' characters, then the keys of the preferences record.
    struct Pair {
        int32_t key;
        int32_t direction;
    };
    for (const Pair& p : {Pair{28, 1}, Pair{29, 2}, Pair{31, 3}, Pair{30, 4}}) {
        const Label next = g.label();
        g.emit(a::cmpwi(31, p.key));
        g.bne(next);
        g.emit(a::li(29, p.direction));
        g.b(found);
        g.bind(next);
    }
    g.lwz(5, gg::preferencesHandle.address);
    g.emit(a::lwz(5, 0, 5));
    for (const Pair& p : {Pair{0, 1}, Pair{2, 2}, Pair{4, 3}, Pair{6, 4}}) {
        const Label next = g.label();
        g.emit(a::lha(4, p.key, 5));
        g.emit(a::cmpw(31, 4));
        g.bne(next);
        g.emit(a::li(29, p.direction));
        g.b(found);
        g.bind(next);
    }
    g.b(not_direction);
    g.bind(found);
    g.sth(29, gg::requestedDirection.address);
    g.b(start);
    g.bind(not_direction);
    g.emit(a::cmpwi(31, kReturn));
    g.bne(done);
    g.bind(start);
    g.lbz(3, gg::playEnded.address);
    g.emit(a::cmpwi(3, 0));
    g.bne(done);
    g.emit(a::li(3, 1));
    g.stb(3, gg::playEnded.address);
    g.bl(r.drawHud);
    g.bl(r.present);
    g.b(done);

    g.bind(abandon);
    g.emit(a::li(3, 1));
    g.stb(3, kExitPlay);
    g.bind(done);
    g.leave();
}

// gameFrame: the completed message's pause and the next level; nothing
// while the get-ready phase or the game-over message waits; otherwise the
// death sequence or the player's and the ghost's moves, then the picture.
void game_frame(GuestAssembler& g, Routines& r) {
    g.bind(r.gameFrame);
    const Label playing = g.label(), alive = g.label(), chase = g.label(), draw = g.label(), done = g.label();
    g.enter();
    g.lbz(3, gg::inPlay.address);
    g.emit(a::cmpwi(3, 0));
    g.bne(playing);
    g.lha(4, gg::lives.address);
    g.emit(a::cmpwi(4, 0));
    g.beq(done);
    g.lwz(5, kPauseFrames);
    g.emit(a::addi(5, 5, 1));
    g.stw(5, kPauseFrames);
    g.emit(a::cmplwi(5, kCompletedFrames));
    g.blt(done);
    g.lha(6, gg::levelNumber.address);
    g.emit(a::addi(6, 6, 1));
    g.sth(6, gg::levelNumber.address);
    g.bl(r.loadLevel);
    g.bl(r.resetActors);
    g.emit(a::li(3, 1));
    g.stb(3, gg::inPlay.address);
    g.emit(a::li(3, 0));
    g.stb(3, gg::playEnded.address);
    g.bl(r.drawBoard);
    g.b(draw);

    g.bind(playing);
    g.lbz(3, gg::playEnded.address);
    g.emit(a::cmpwi(3, 0));
    g.beq(done);
    g.bl(r.eraseActors);
    g.lwz(31, gg::actors.address);
    g.emit(a::lha(3, actor::kDead, 31));
    g.emit(a::cmpwi(3, 0));
    g.beq(alive);
    g.lwz(4, kDeathFrames);
    g.emit(a::addi(4, 4, 1));
    g.stw(4, kDeathFrames);
    g.emit(srwi(5, 4, 1));
    g.emit(a::addi(5, 5, kDeathFirstFrame));
    g.emit(a::cmpwi(5, kDeathFirstFrame + kDeathFrameCount));
    g.emit(a::sth(5, actor::kFrameIndex, 31));
    g.blt(draw);
    g.emit(a::li(5, kDeathFirstFrame + kDeathFrameCount - 1));
    g.emit(a::sth(5, actor::kFrameIndex, 31));
    g.bl(r.loseLife);
    g.b(draw);

    g.bind(alive);
    g.lwz(4, kLifeFrames);
    g.emit(a::addi(4, 4, 1));
    g.stw(4, kLifeFrames);
    g.bl(r.movePlayer);
    g.lha(3, gg::food.address);
    g.emit(a::cmpwi(3, 0));
    g.bgt(chase);
    // Level completed: the message until the pause is over.
    g.emit(a::li(3, 0));
    g.stb(3, gg::inPlay.address);
    g.stw(3, kPauseFrames);
    g.emit(a::li(3, 1));
    g.stb(3, gg::playEnded.address);
    g.bl(r.drawActors);
    g.emit(a::li(3, colour::kGreen));
    g.bl(r.drawBanner);
    g.b(done);
    g.bind(chase);
    g.bl(r.moveGhost);
    g.bind(draw);
    g.bl(r.drawActors);
    g.bl(r.present);
    g.bind(done);
    g.leave();
}

}  // namespace

void place_play(GuestAssembler& g, Routines& r) {
    play_loop(g, r);
    handle_key(g, r);
    game_frame(g, r);
}

}  // namespace synthetic_game
