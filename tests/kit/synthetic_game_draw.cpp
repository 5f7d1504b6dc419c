// The kit game's drawing: every picture is painted byte by byte into the
// offscreen GWorld's pixels and then copied to the window with CopyBits, so
// the window's frame follows the game's state. The board's cells, the actors
// as squares, the status line, the title menu, the Hall Of Fame and the help
// pages are plain rectangles in the colours of the kit's palette.
#include "session/dispatch/stubs.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/synthetic_game_parts.h"

namespace synthetic_game {

namespace a = ppc_asm;
namespace st = dispatch_stubs;
namespace gg = game_globals;

namespace {

constexpr int16_t kPictureWidth = 640;
constexpr int16_t kPictureHeight = 480;

// fill_rect(left, top, width, height, colour) with immediates.
void fill(GuestAssembler& g, Routines& r, int32_t left, int32_t top, int32_t width, int32_t height,
          uint32_t colour) {
    g.emit(a::li(3, left));
    g.emit(a::li(4, top));
    g.emit(a::li(5, width));
    g.emit(a::li(6, height));
    g.emit(a::li(7, static_cast<int32_t>(colour)));
    g.bl(r.fillRect);
}

// fillRect: clipped to the 640 x 480 picture, one stbu per pixel.
void fill_rect(GuestAssembler& g, Routines& r) {
    g.bind(r.fillRect);
    const Label top = g.label(), right = g.label(), bottom = g.label(), size = g.label(), row = g.label(),
                pixel = g.label(), done = g.label();
    g.emit(a::cmpwi(3, 0));
    g.bge(top);
    g.emit(a::add(5, 5, 3));
    g.emit(a::li(3, 0));
    g.bind(top);
    g.emit(a::cmpwi(4, 0));
    g.bge(right);
    g.emit(a::add(6, 6, 4));
    g.emit(a::li(4, 0));
    g.bind(right);
    g.emit(a::add(8, 3, 5));
    g.emit(a::cmpwi(8, kPictureWidth));
    g.ble(bottom);
    g.emit(a::subfic(5, 3, kPictureWidth));
    g.bind(bottom);
    g.emit(a::add(8, 4, 6));
    g.emit(a::cmpwi(8, kPictureHeight));
    g.ble(size);
    g.emit(a::subfic(6, 4, kPictureHeight));
    g.bind(size);
    g.emit(a::cmpwi(5, 0));
    g.ble(done);
    g.emit(a::cmpwi(6, 0));
    g.ble(done);
    g.lwz(8, kPixBase);
    g.lwz(9, kRowBytes);
    g.emit(a::mullw(10, 4, 9));
    g.emit(a::add(10, 10, 8));
    g.emit(a::add(10, 10, 3));
    g.emit(a::addi(10, 10, -1));
    g.bind(row);
    g.emit(a::mtctr(5));
    g.emit(a::mr(11, 10));
    g.bind(pixel);
    g.emit(a::stbu(7, 1, 11));
    g.bdnz(pixel);
    g.emit(a::add(10, 10, 9));
    g.emit(a::addic_dot(6, 6, -1));
    g.bne(row);
    g.bind(done);
    g.emit(a::blr());
}

// present: SetGWorld(window, 0), then CopyBits of the whole picture.
void present(GuestAssembler& g, Routines& r) {
    g.bind(r.present);
    g.enter();
    g.lwz(3, kWindow);
    g.emit(a::li(4, 0));
    g.bl(st::SetGWorld);
    g.lwz(3, kPixMapHandle);
    g.emit(a::lwz(3, 0, 3));
    g.lwz(4, kWindow);
    g.emit(a::addi(4, 4, 2));
    g.la(5, kBoundsRect);
    g.emit(a::mr(6, 5));
    g.emit(a::li(7, 0));
    g.emit(a::li(8, 0));
    g.bl(st::CopyBits);
    g.leave();
}

// drawCell(column, row): a wall is a blue square; food a yellow dot (a
// power item a bigger one) on the floor. The floor is black: the HD picture keeps
// any other colour over an empty cell as art of the game's own, so an
// eaten cell must leave nothing lit behind.
void draw_cell(GuestAssembler& g, Routines& r) {
    g.bind(r.drawCell);
    const Label wall = g.label(), food = g.label(), small = g.label(), done = g.label();
    g.enter();
    g.emit(a::mulli(5, 4, kBoardColumns));
    g.emit(a::add(5, 5, 3));
    g.la(6, gg::board.address);
    g.emit(a::lbzx(29, 6, 5));
    g.emit(slwi(28, 3, 4));
    g.emit(a::addi(28, 28, kOriginX));
    g.emit(slwi(27, 4, 4));
    g.emit(a::addi(27, 27, kOriginY));
    g.emit(a::mr(3, 28));
    g.emit(a::mr(4, 27));
    g.emit(a::li(5, kTile));
    g.emit(a::li(6, kTile));
    g.emit(a::li(7, colour::kBlue));
    branch_if_wall(g, 29, 8, wall);
    branch_if_food(g, 29, 8, food);
    g.emit(a::li(7, colour::kBlack));
    g.bl(r.fillRect);
    g.b(done);
    g.bind(food);
    g.emit(a::li(7, colour::kBlack));
    g.bl(r.fillRect);
    g.emit(a::li(26, 4));
    g.emit(a::cmpwi(29, kKitPowerCode));
    g.bne(small);
    g.emit(a::li(26, 8));
    g.bind(small);
    g.emit(srwi(8, 26, 1));
    g.emit(a::subfic(8, 8, kTile / 2));
    g.emit(a::add(3, 28, 8));
    g.emit(a::add(4, 27, 8));
    g.emit(a::mr(5, 26));
    g.emit(a::mr(6, 26));
    g.emit(a::li(7, colour::kYellow));
    g.bl(r.fillRect);
    g.b(done);
    g.bind(wall);
    g.bl(r.fillRect);
    g.bind(done);
    g.leave();
}

void draw_board(GuestAssembler& g, Routines& r) {
    g.bind(r.drawBoard);
    const Label row = g.label(), column = g.label();
    g.enter();
    g.emit(a::li(31, 0));
    g.bind(row);
    g.emit(a::li(30, 0));
    g.bind(column);
    g.emit(a::mr(3, 30));
    g.emit(a::mr(4, 31));
    g.bl(r.drawCell);
    g.emit(a::addi(30, 30, 1));
    g.emit(a::cmpwi(30, kBoardColumns));
    g.blt(column);
    g.emit(a::addi(31, 31, 1));
    g.emit(a::cmpwi(31, kBoardRows));
    g.blt(row);
    g.bl(r.drawHud);
    g.leave();
}

// drawHud: a yellow square per life, a green bar as long as the food left,
// a cyan square while the get-ready phase waits.
void draw_hud(GuestAssembler& g, Routines& r) {
    g.bind(r.drawHud);
    const Label capped = g.label(), life = g.label(), food = g.label(), long_bar = g.label(),
                ready = g.label(), done = g.label();
    g.enter();
    fill(g, r, 40, 6, 570, 18, colour::kBlack);
    g.lha(31, gg::lives.address);
    g.emit(a::cmpwi(31, 10));
    g.ble(capped);
    g.emit(a::li(31, 10));
    g.bind(capped);
    g.emit(a::li(30, 0));
    g.bind(life);
    g.emit(a::cmpw(30, 31));
    g.bge(food);
    g.emit(a::mulli(3, 30, 18));
    g.emit(a::addi(3, 3, 40));
    g.emit(a::li(4, 8));
    g.emit(a::li(5, 12));
    g.emit(a::li(6, 12));
    g.emit(a::li(7, colour::kYellow));
    g.bl(r.fillRect);
    g.emit(a::addi(30, 30, 1));
    g.b(life);
    g.bind(food);
    g.lha(5, gg::food.address);
    g.emit(a::cmpwi(5, 0));
    g.ble(ready);
    g.emit(a::cmpwi(5, 130));
    g.ble(long_bar);
    g.emit(a::li(5, 130));
    g.bind(long_bar);
    g.emit(slwi(5, 5, 1));
    g.emit(a::li(3, 300));
    g.emit(a::li(4, 10));
    g.emit(a::li(6, 8));
    g.emit(a::li(7, colour::kGreen));
    g.bl(r.fillRect);
    g.bind(ready);
    g.lbz(3, gg::playEnded.address);
    g.emit(a::cmpwi(3, 0));
    g.bne(done);
    g.lbz(3, gg::inPlay.address);
    g.emit(a::cmpwi(3, 0));
    g.beq(done);
    fill(g, r, 590, 8, 12, 12, colour::kCyan);
    g.bind(done);
    g.leave();
}

// r30 := actors[r31], branching to `skip` when the slot is 0.
void load_actor(GuestAssembler& g, Label skip) {
    g.emit(slwi(3, 31, 2));
    g.la(4, gg::actors.address);
    g.emit(a::lwzx(30, 4, 3));
    g.emit(a::cmpwi(30, 0));
    g.beq(skip);
}

// drawActors: each actor a square in its colour; the dying player goes
// through the grey ramp with its frame; the bonus item is small.
void draw_actors(GuestAssembler& g, Routines& r) {
    g.bind(r.drawActors);
    const Label each = g.label(), next = g.label(), paint = g.label(), square = g.label();
    g.enter();
    g.emit(a::li(31, 0));
    g.bind(each);
    load_actor(g, next);
    g.emit(a::lha(3, actor::kX, 30));
    g.emit(a::lha(4, actor::kY, 30));
    g.la(5, kActorColours);
    g.emit(a::lbzx(7, 5, 31));
    g.emit(a::cmpwi(31, 0));
    g.bne(paint);
    g.emit(a::lha(6, actor::kDead, 30));
    g.emit(a::cmpwi(6, 0));
    g.beq(paint);
    g.emit(a::lha(7, actor::kFrameIndex, 30));  // 32 to 47: the grey ramp
    g.bind(paint);
    g.emit(a::addi(3, 3, 2));
    g.emit(a::addi(4, 4, 2));
    g.emit(a::li(5, 12));
    g.emit(a::li(6, 12));
    g.emit(a::cmpwi(31, 5));
    g.bne(square);
    g.emit(a::addi(3, 3, 3));
    g.emit(a::addi(4, 4, 3));
    g.emit(a::li(5, 6));
    g.emit(a::li(6, 6));
    g.bind(square);
    g.bl(r.fillRect);
    g.bind(next);
    g.emit(a::addi(31, 31, 1));
    g.emit(a::cmpwi(31, static_cast<int32_t>(kActorCount)));
    g.blt(each);
    g.leave();
}

// eraseActors: the up to four cells under each actor drawn again.
void erase_actors(GuestAssembler& g, Routines& r) {
    const Label on_board = g.label(), off_board = g.label();
    g.bind(on_board);  // (column r3, row r4): drawCell when on the board
    g.emit(a::cmplwi(3, kBoardColumns));
    g.bge(off_board);
    g.emit(a::cmplwi(4, kBoardRows));
    g.bge(off_board);
    g.b(r.drawCell);
    g.bind(off_board);
    g.emit(a::blr());

    g.bind(r.eraseActors);
    const Label each = g.label(), next = g.label();
    g.enter();
    g.emit(a::li(31, 0));
    g.bind(each);
    load_actor(g, next);
    g.emit(a::lha(3, actor::kX, 30));
    g.emit(a::addi(3, 3, -kOriginX));
    g.emit(a::srawi(29, 3, 4));
    g.emit(a::addi(3, 3, kTile - 1));
    g.emit(a::srawi(28, 3, 4));
    g.emit(a::lha(4, actor::kY, 30));
    g.emit(a::addi(4, 4, -kOriginY));
    g.emit(a::srawi(27, 4, 4));
    g.emit(a::addi(4, 4, kTile - 1));
    g.emit(a::srawi(26, 4, 4));
    for (const auto& [column, row] : {std::pair{29u, 27u}, {28u, 27u}, {29u, 26u}, {28u, 26u}}) {
        g.emit(a::mr(3, column));
        g.emit(a::mr(4, row));
        g.bl(on_board);
    }
    g.bind(next);
    g.emit(a::addi(31, 31, 1));
    g.emit(a::cmpwi(31, static_cast<int32_t>(kActorCount)));
    g.blt(each);
    g.leave();
}

void draw_banner(GuestAssembler& g, Routines& r) {
    g.bind(r.drawBanner);
    g.enter();
    g.emit(a::mr(7, 3));
    g.emit(a::li(3, 220));
    g.emit(a::li(4, 224));
    g.emit(a::li(5, 200));
    g.emit(a::li(6, 32));
    g.bl(r.fillRect);
    g.bl(r.present);
    g.leave();
}

// drawMenuItems: grey bars; the hovered one lighter, the Level Editor red.
void draw_menu_items(GuestAssembler& g, Routines& r) {
    g.bind(r.drawMenuItems);
    const Label each = g.label(), paint = g.label();
    g.enter();
    g.lwz(31, gg::mainMenu.address);
    g.emit(a::li(30, 0));
    g.bind(each);
    g.emit(a::mulli(29, 30, kTitleMenuItemSize));
    g.emit(a::add(29, 29, 31));
    g.emit(a::lha(4, kTitleMenuHeaderSize + 2, 29));
    g.emit(a::addi(4, 4, -kItemAbove));
    g.emit(a::li(3, kItemLeft));
    g.emit(a::li(5, kItemWidth));
    g.emit(a::li(6, kItemHeight));
    g.emit(a::li(7, colour::kGrey));
    g.emit(a::lha(8, 0, 31));
    g.emit(a::cmpw(8, 30));
    g.bne(paint);
    g.emit(a::li(7, colour::kLightGrey));
    g.emit(a::cmpwi(30, 3));
    g.bne(paint);
    g.emit(a::li(7, colour::kRed));
    g.bind(paint);
    g.bl(r.fillRect);
    g.emit(a::addi(30, 30, 1));
    g.emit(a::cmpwi(30, static_cast<int32_t>(kTitleItems)));
    g.blt(each);
    g.leave();
}

// itemAt(h, v): the title item whose bar holds the point, or -1.
void item_at(GuestAssembler& g, Routines& r) {
    g.bind(r.itemAt);
    const Label each = g.label(), none = g.label(), found = g.label();
    g.lwz(5, gg::mainMenu.address);
    g.emit(a::li(6, 0));
    g.emit(a::addi(7, 3, -kItemLeft));
    g.emit(a::cmplwi(7, kItemWidth));
    g.bge(none);
    g.bind(each);
    g.emit(a::mulli(8, 6, kTitleMenuItemSize));
    g.emit(a::add(8, 8, 5));
    g.emit(a::lha(9, kTitleMenuHeaderSize + 2, 8));
    g.emit(a::subf(9, 9, 4));
    g.emit(a::addi(9, 9, kItemAbove));
    g.emit(a::cmplwi(9, kItemHeight));
    g.blt(found);
    g.emit(a::addi(6, 6, 1));
    g.emit(a::cmpwi(6, static_cast<int32_t>(kTitleItems)));
    g.blt(each);
    g.bind(none);
    g.emit(a::li(3, -1));
    g.emit(a::blr());
    g.bind(found);
    g.emit(a::mr(3, 6));
    g.emit(a::blr());
}

// drawScreen: the title menu, the Hall Of Fame (a bar per record, as long
// as its score) or the help page (a marker at the page's place), then shown.
void draw_screen(GuestAssembler& g, Routines& r) {
    g.bind(r.drawScreen);
    const Label title = g.label(), fame = g.label(), record = g.label(), capped = g.label(), help = g.label(),
                show = g.label(), done = g.label();
    g.enter();
    g.lha(31, gg::screen.address);
    g.emit(a::cmpwi(31, 1));
    g.beq(title);
    g.emit(a::cmpwi(31, 3));
    g.beq(fame);
    g.emit(a::cmpwi(31, 5));
    g.beq(help);
    g.b(done);

    g.bind(title);
    fill(g, r, 0, 0, 640, 480, colour::kNavy);
    fill(g, r, 170, 70, 300, 80, colour::kYellow);
    fill(g, r, 190, 90, 260, 40, colour::kBlue);
    g.bl(r.drawMenuItems);
    g.b(show);

    g.bind(fame);
    fill(g, r, 0, 0, 640, 480, colour::kBlack);
    fill(g, r, 120, 40, 400, 30, colour::kCyan);
    g.emit(a::li(31, 0));
    g.bind(record);
    g.lwz(3, gg::preferencesHandle.address);
    g.emit(a::lwz(3, 0, 3));
    g.emit(a::mulli(4, 31, kHighScoreRecordSize));
    g.emit(a::add(3, 3, 4));
    g.emit(a::lwz(5, kHighScoresOffset + 32, 3));
    g.emit(a::li(6, 100));
    g.emit(a::divwu(5, 5, 6));
    g.emit(a::cmplwi(5, 400));
    g.ble(capped);
    g.emit(a::li(5, 400));
    g.bind(capped);
    g.emit(a::addi(5, 5, 4));
    g.emit(a::li(3, 120));
    g.emit(a::mulli(4, 31, 30));
    g.emit(a::addi(4, 4, 90));
    g.emit(a::li(6, 20));
    g.emit(a::li(7, colour::kGreen));
    g.bl(r.fillRect);
    g.emit(a::addi(31, 31, 1));
    g.emit(a::cmpwi(31, static_cast<int32_t>(kHighScoreCount)));
    g.blt(record);
    g.b(show);

    g.bind(help);
    fill(g, r, 0, 0, 640, 480, colour::kNavy);
    fill(g, r, 60, 60, 520, 330, colour::kDarkGrey);
    g.lha(3, gg::page.address);
    g.emit(a::mulli(3, 3, 32));
    g.emit(a::addi(3, 3, 80));
    g.emit(a::li(4, 80));
    g.emit(a::li(5, 24));
    g.emit(a::li(6, 24));
    g.emit(a::li(7, colour::kYellow));
    g.bl(r.fillRect);
    g.lha(4, gg::page.address);
    g.emit(a::mulli(4, 4, 14));
    g.emit(a::addi(4, 4, 130));
    g.emit(a::li(3, 100));
    g.emit(a::li(5, 440));
    g.emit(a::li(6, 20));
    g.emit(a::li(7, colour::kCyan));
    g.bl(r.fillRect);
    for (int16_t x : {kHelpPreviousX, kHelpTitleX, kHelpNextX}) {
        fill(g, r, x - kHelpButtonHalf, kHelpButtonY - 12, 2 * kHelpButtonHalf, 24,
             x == kHelpTitleX ? colour::kLightGrey : colour::kGrey);
    }

    g.bind(show);
    g.bl(r.present);
    g.bind(done);
    g.leave();
}

// drawNameBox: a white bar per character typed.
void draw_name_box(GuestAssembler& g, Routines& r) {
    g.bind(r.drawNameBox);
    const Label each = g.label(), show = g.label();
    g.enter();
    fill(g, r, 170, 200, 300, 60, colour::kDarkGrey);
    g.lwz(31, kNameLength);
    g.emit(a::li(30, 0));
    g.bind(each);
    g.emit(a::cmpw(30, 31));
    g.bge(show);
    g.emit(a::mulli(3, 30, 9));
    g.emit(a::addi(3, 3, 180));
    g.emit(a::li(4, 220));
    g.emit(a::li(5, 7));
    g.emit(a::li(6, 20));
    g.emit(a::li(7, colour::kWhite));
    g.bl(r.fillRect);
    g.emit(a::addi(30, 30, 1));
    g.b(each);
    g.bind(show);
    g.bl(r.present);
    g.leave();
}

}  // namespace

void place_drawing(GuestAssembler& g, Routines& r) {
    g.org(kDrawRegion.first, kDrawRegion.last);
    fill_rect(g, r);
    present(g, r);
    draw_cell(g, r);
    draw_board(g, r);
    draw_hud(g, r);
    draw_actors(g, r);
    erase_actors(g, r);
    draw_banner(g, r);
    draw_menu_items(g, r);
    item_at(g, r);
    g.org(kMenuRegion.first, kMenuRegion.last);
    draw_screen(g, r);
    draw_name_box(g, r);
}

}  // namespace synthetic_game
