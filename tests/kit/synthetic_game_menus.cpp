// The kit game's main loop and its screens: gameMainLoop waits in
// WaitNextEvent from 0x100033F8 on every pass; on the title menu the pointer
// of every record moves the hover and a mouse-down chooses an item; the Hall
// Of Fame waits for a click or key; the help pages page with their buttons.
#include "session/dispatch/stubs.h"
#include "tests/kit/synthetic_game_parts.h"

namespace synthetic_game {

namespace a = ppc_asm;
namespace st = dispatch_stubs;
namespace gg = game_globals;

namespace {

constexpr int32_t kMouseDown = 1;
constexpr int32_t kKeyDown = 3;
constexpr uint32_t kWhereV = 10;
constexpr uint32_t kWhereH = 12;

void set_screen(GuestAssembler& g, int32_t screen) {
    g.emit(a::li(3, screen));
    g.sth(3, gg::screen.address);
    g.emit(a::li(3, 1));
    g.stb(3, kNeedsDraw);
}

// The title item the mouse-down chose, in r3.
void title_click(GuestAssembler& g, Routines& r, Label after) {
    const Label items[kTitleItems] = {g.label(), g.label(), g.label(), g.label(), g.label(), g.label()};
    for (uint32_t i = 0; i < kTitleItems; ++i) {
        g.emit(a::cmpwi(3, static_cast<int32_t>(i)));
        g.beq(items[i]);
    }
    g.b(after);
    g.bind(items[0]);  // start a game, played to its end
    g.bl(r.startGame);
    g.bl(r.playLoop);
    g.b(after);
    g.bind(items[1]);  // Hall Of Fame
    set_screen(g, 3);
    g.b(after);
    g.bind(items[2]);  // preferences: the game's own command, argument 1
    g.emit(a::li(3, 1));
    g.bl(r.preferencesCommand);
    g.b(after);
    g.bind(items[3]);  // level editor
    g.bl(r.editorCommand);
    g.b(after);
    g.bind(items[4]);  // help, from the first page
    g.emit(a::li(3, 0));
    g.sth(3, gg::page.address);
    set_screen(g, 5);
    g.b(after);
    g.bind(items[5]);  // Quit: the main loop ends
    g.emit(a::li(3, 0));
    g.stb(3, gg::gameRunning.address);
    g.b(after);
}

void main_loop(GuestAssembler& g, Routines& r) {
    const Label loop = g.label(), not_title = g.label(), hover_kept = g.label(), not_fame = g.label(),
                to_title = g.label(), after = g.label(), running = g.label();
    g.org(kMainLoopRegion.first, game_routines::kMainLoopWaitCall - 4);
    g.enter();
    g.bind(loop);
    g.li32(3, 0xFFFFu);
    g.la(4, kMainEvent);
    g.emit(a::li(5, 1));
    g.emit(a::li(6, 0));
    while (g.pc() < game_routines::kMainLoopWaitCall) g.emit(a::nop());
    g.org(game_routines::kMainLoopWaitCall, kMainLoopRegion.last);
    g.bl(st::WaitNextEvent);
    g.lha(31, gg::screen.address);
    g.lha(30, kMainEvent);
    g.lha(29, kMainEvent + kWhereV);
    g.lha(28, kMainEvent + kWhereH);
    g.emit(a::cmpwi(31, 1));
    g.bne(not_title);
    g.emit(a::mr(3, 28));
    g.emit(a::mr(4, 29));
    g.bl(r.itemAt);
    g.lwz(5, gg::mainMenu.address);
    g.emit(a::lha(6, 0, 5));
    g.emit(a::cmpw(3, 6));
    g.beq(hover_kept);
    g.emit(a::sth(3, 0, 5));
    g.bl(r.drawMenuItems);
    g.bl(r.present);
    g.bind(hover_kept);
    g.emit(a::cmpwi(30, kMouseDown));
    g.bne(after);
    g.emit(a::mr(3, 28));
    g.emit(a::mr(4, 29));
    g.bl(r.itemAt);
    title_click(g, r, after);

    g.bind(not_title);
    g.emit(a::cmpwi(31, 3));
    g.bne(not_fame);
    g.emit(a::cmpwi(30, kMouseDown));
    g.beq(to_title);
    g.emit(a::cmpwi(30, kKeyDown));
    g.bne(after);
    g.bind(to_title);
    set_screen(g, 1);
    g.b(after);
    g.bind(not_fame);
    g.emit(a::cmpwi(31, 5));
    g.bne(after);
    g.emit(a::cmpwi(30, kMouseDown));
    g.bne(after);
    g.emit(a::mr(3, 28));
    g.emit(a::mr(4, 29));
    g.bl(r.helpClick);

    g.bind(after);
    g.lbz(3, kNeedsDraw);
    g.emit(a::cmpwi(3, 0));
    g.beq(running);
    g.emit(a::li(3, 0));
    g.stb(3, kNeedsDraw);
    g.bl(r.drawScreen);
    g.bind(running);
    g.lbz(3, gg::gameRunning.address);
    g.emit(a::cmpwi(3, 0));
    g.bne(loop);
    g.leave();
}

// helpClick(h, v): Next and Previous wrap around the pages; the middle
// button goes back to the title menu.
void help_click(GuestAssembler& g, Routines& r) {
    g.bind(r.helpClick);
    const Label not_next = g.label(), not_previous = g.label(), next_kept = g.label(),
                previous_kept = g.label(), redraw = g.label(), done = g.label();
    g.emit(a::addi(5, 4, kHelpButtonHalf - kHelpButtonY));
    g.emit(a::cmplwi(5, 2 * kHelpButtonHalf));
    g.bge(done);
    g.emit(a::addi(6, 3, kHelpButtonHalf - kHelpNextX));
    g.emit(a::cmplwi(6, 2 * kHelpButtonHalf));
    g.bge(not_next);
    g.lha(7, gg::page.address);
    g.emit(a::addi(7, 7, 1));
    g.lha(8, gg::pageCount.address);
    g.emit(a::cmpw(7, 8));
    g.blt(next_kept);
    g.emit(a::li(7, 0));
    g.bind(next_kept);
    g.sth(7, gg::page.address);
    g.b(redraw);
    g.bind(not_next);
    g.emit(a::addi(6, 3, kHelpButtonHalf - kHelpPreviousX));
    g.emit(a::cmplwi(6, 2 * kHelpButtonHalf));
    g.bge(not_previous);
    g.lha(7, gg::page.address);
    g.emit(a::addi(7, 7, -1));
    g.emit(a::cmpwi(7, 0));
    g.bge(previous_kept);
    g.lha(7, gg::pageCount.address);
    g.emit(a::addi(7, 7, -1));
    g.bind(previous_kept);
    g.sth(7, gg::page.address);
    g.b(redraw);
    g.bind(not_previous);
    g.emit(a::addi(6, 3, kHelpButtonHalf - kHelpTitleX));
    g.emit(a::cmplwi(6, 2 * kHelpButtonHalf));
    g.bge(done);
    g.emit(a::li(7, 1));
    g.sth(7, gg::screen.address);
    g.bind(redraw);
    g.emit(a::li(7, 1));
    g.stb(7, kNeedsDraw);
    g.bind(done);
    g.emit(a::blr());
}

}  // namespace

void place_menus(GuestAssembler& g, Routines& r) {
    main_loop(g, r);
    help_click(g, r);
}

}  // namespace synthetic_game
