// The kit game's actors and boards: the player walking cell by cell and
// eating, the one ghost that chases it once released, the end of a life, the
// actors' places at the start of a life, and the board taken from the level
// catalog.
#include "session/dispatch/stubs.h"
#include "tests/kit/synthetic_game_parts.h"

namespace synthetic_game {

namespace a = ppc_asm;
namespace st = dispatch_stubs;
namespace gg = game_globals;

namespace {

// Offset in the preferences block of record 0's score, the same word drawScreen reads for its
// first Hall Of Fame bar; loseLife compares the final score with this one word alone.
constexpr int16_t kHighScoreScore = kHighScoresOffset + 32;  // the best record's score

// r8, r9 := the unit steps of the direction in `direction`. Uses r6, r7.
void direction_steps(GuestAssembler& g, uint32_t direction) {
    // The direction tables hold halfwords, so the direction is doubled into a byte offset; lhax
    // sign-extends, which lets a step be -1.
    g.emit(slwi(6, direction, 1));
    g.la(7, kDirectionX);
    g.emit(a::lhax(8, 7, 6));
    g.la(7, kDirectionY);
    g.emit(a::lhax(9, 7, 6));
}

// passable(column, row, direction): 1 when the neighbouring cell is on the
// board and no wall.
void passable(GuestAssembler& g, Routines& r) {
    g.bind(r.passable);
    const Label no = g.label();
    // r3 is the column, r4 the row and r5 the direction; the neighbour's coordinates replace r3
    // and r4.
    direction_steps(g, 5);
    g.emit(a::add(3, 3, 8));
    g.emit(a::add(4, 4, 9));
    // The compares are unsigned, so stepping left from column 0 gives -1, which reads as a huge
    // value and fails like a column past the right edge.
    g.emit(a::cmplwi(3, kBoardColumns));
    g.bge(no);
    g.emit(a::cmplwi(4, kBoardRows));
    g.bge(no);
    // Cells are one byte each, stored row by row: index = row * kBoardColumns + column.
    g.emit(a::mulli(4, 4, kBoardColumns));
    g.emit(a::add(4, 4, 3));
    g.la(7, gg::board.address);
    g.emit(a::lbzx(8, 7, 4));
    branch_if_wall(g, 8, 9, no);
    g.emit(a::li(3, 1));
    g.emit(a::blr());
    g.bind(no);
    g.emit(a::li(3, 0));
    g.emit(a::blr());
}

// eatAt(column, row): food there is eaten: 10 points, effect 8, one less.
void eat_at(GuestAssembler& g, Routines& r, Label eat) {
    g.bind(eat);
    const Label food = g.label(), done = g.label();
    g.enter();
    // Column and row are kept in r31 and r30 so drawCell still gets them after addPoints and
    // playEffect have used r3 and r4.
    g.emit(a::mr(31, 3));
    g.emit(a::mr(30, 4));
    g.emit(a::mulli(5, 4, kBoardColumns));
    g.emit(a::add(5, 5, 3));
    g.la(6, gg::board.address);
    g.emit(a::lbzx(7, 6, 5));
    branch_if_food(g, 7, 8, food);
    g.b(done);
    g.bind(food);
    // The cell becomes floor (0), so drawCell paints it black and a second visit finds no food.
    g.emit(a::li(8, 0));
    g.emit(a::stbx(8, 6, 5));
    g.lha(9, gg::food.address);
    g.emit(a::addi(9, 9, -1));
    g.sth(9, gg::food.address);
    g.emit(a::li(3, kFoodPoints));
    g.emit(a::li(4, 0));
    g.bl(r.addPoints);
    g.emit(a::li(3, kEffectFood));
    g.bl(r.playEffect);
    g.emit(a::mr(3, 31));
    g.emit(a::mr(4, 30));
    g.bl(r.drawCell);
    g.bl(r.drawHud);
    g.bind(done);
    g.leave();
}

// movePlayer: on a cell's corner the player eats, takes the asked direction
// when that way is open and stops before a wall; between corners it may
// only turn back. 2 pixels a frame.
void move_player(GuestAssembler& g, Routines& r) {
    // eatAt is emitted just ahead of movePlayer's entry as a local routine that only movePlayer
    // calls.
    const Label eat = g.label();
    eat_at(g, r, eat);
    g.bind(r.movePlayer);
    const Label between = g.label(), keep = g.label(), move = g.label(), maybe_move = g.label(),
                done = g.label();
    g.enter();
    // actors[0] is the player's record.
    g.lwz(31, gg::actors.address);
    g.emit(a::lha(30, actor::kX, 31));
    g.emit(a::lha(29, actor::kY, 31));
    g.emit(a::lha(28, actor::kDirection, 31));
    g.lha(27, gg::requestedDirection.address);
    // The player is on a corner when both offsets from the origin are whole cells; e.g. offsets 48
    // and 32 give column 48>>4 = 3 and row 32>>4 = 2.
    g.emit(a::addi(3, 30, -kOriginX));
    g.emit(a::addi(4, 29, -kOriginY));
    g.emit(a::or_(5, 3, 4));
    g.emit(a::andi_dot(5, 5, kTile - 1));
    g.bne(between);
    g.emit(a::srawi(26, 3, 4));
    g.emit(a::srawi(25, 4, 4));
    // Column and row are stored only on corners, so between corners the record keeps the cell last
    // reached.
    g.emit(a::sth(26, actor::kColumn, 31));
    g.emit(a::sth(25, actor::kRow, 31));
    g.emit(a::mr(3, 26));
    g.emit(a::mr(4, 25));
    g.bl(eat);
    // Requested direction 0 means no request, so the current direction is kept.
    g.emit(a::cmpwi(27, 0));
    g.beq(keep);
    g.emit(a::mr(3, 26));
    g.emit(a::mr(4, 25));
    g.emit(a::mr(5, 27));
    // The asked turn is taken only when that neighbour is open; otherwise the current direction is
    // tried unchanged.
    g.bl(r.passable);
    g.emit(a::cmpwi(3, 0));
    g.beq(keep);
    g.emit(a::mr(28, 27));
    g.emit(a::sth(28, actor::kDirection, 31));
    g.bind(keep);
    g.emit(a::cmpwi(28, 0));
    g.beq(done);
    // A wall ahead stops the player on the corner without clearing its direction; the player waits
    // there until a request leads somewhere open.
    g.emit(a::mr(3, 26));
    g.emit(a::mr(4, 25));
    g.emit(a::mr(5, 28));
    g.bl(r.passable);
    g.emit(a::cmpwi(3, 0));
    g.beq(done);
    g.b(move);

    // Between corners only a reversal is taken. Any other request stays in requestedDirection,
    // which is never cleared here, so it is tried again at the next corner.
    g.bind(between);
    g.emit(a::cmpwi(27, 0));
    g.beq(maybe_move);
    g.emit(slwi(6, 28, 1));
    g.la(7, kOppositeDirection);
    g.emit(a::lhax(8, 7, 6));
    g.emit(a::cmpw(8, 27));
    g.bne(maybe_move);
    g.emit(a::mr(28, 27));
    g.emit(a::sth(28, actor::kDirection, 31));
    g.bind(maybe_move);
    g.emit(a::cmpwi(28, 0));
    g.beq(done);

    g.bind(move);
    direction_steps(g, 28);
    g.emit(a::mulli(8, 8, kPlayerStep));
    g.emit(a::mulli(9, 9, kPlayerStep));
    g.emit(a::add(30, 30, 8));
    g.emit(a::add(29, 29, 9));
    g.emit(a::sth(30, actor::kX, 31));
    g.emit(a::sth(29, actor::kY, 31));
    // The walk frame is ((x + y) >> 2) & 7; e.g. x + y = 100 gives 25 & 7 = 1. It advances once
    // per 4 pixels travelled.
    g.emit(a::add(10, 30, 29));
    g.emit(a::srawi(10, 10, 2));
    g.emit(a::andi_dot(10, 10, 7));
    g.emit(a::sth(10, actor::kFrameIndex, 31));
    g.bind(done);
    g.leave();
}

// |r| in place.
void absolute(GuestAssembler& g, uint32_t reg) {
    const Label positive = g.label();
    g.emit(a::cmpwi(reg, 0));
    g.bge(positive);
    g.emit(a::neg(reg, reg));
    g.bind(positive);
}

// moveGhost: from the release on, ghost 1 flies a pixel a frame towards
// the player, over walls; on contact the player dies.
void move_ghost(GuestAssembler& g, Routines& r) {
    g.bind(r.moveGhost);
    const Label x_done = g.label(), left = g.label(), y_step = g.label(), y_done = g.label(),
                store = g.label(), done = g.label();
    g.enter();
    // The ghost stays still until the life's frame count reaches kReleaseFrames (an unsigned
    // compare).
    g.lwz(3, kLifeFrames);
    g.lwz(4, kReleaseFrames);
    g.emit(a::cmplw(3, 4));
    g.blt(done);
    // actors[1] is the ghost and actors[0] the player; r7 and r8 below hold player minus ghost in
    // x and y.
    g.lwz(31, gg::actors.address + 4);
    g.lwz(30, gg::actors.address);
    g.emit(a::lha(3, actor::kX, 31));
    g.emit(a::lha(4, actor::kY, 31));
    g.emit(a::lha(5, actor::kX, 30));
    g.emit(a::lha(6, actor::kY, 30));
    g.emit(a::subf(7, 3, 5));
    g.emit(a::subf(8, 4, 6));
    g.emit(a::cmpwi(7, 0));
    g.beq(y_step);
    g.blt(left);
    g.emit(a::addi(3, 3, kGhostStep));
    // Direction 2 is stored when chasing rightwards, 1 when chasing leftwards.
    g.emit(a::li(9, 2));
    g.b(x_done);
    g.bind(left);
    g.emit(a::addi(3, 3, -kGhostStep));
    g.emit(a::li(9, 1));
    g.bind(x_done);
    g.emit(a::sth(9, actor::kDirection, 31));
    g.bind(y_step);
    g.emit(a::cmpwi(8, 0));
    g.beq(store);
    // Down is assumed first (direction 3, +step); when dy is negative, -2 * step undoes that and
    // moves up, giving direction 4.
    g.emit(a::li(9, 3));
    g.emit(a::addi(4, 4, kGhostStep));
    g.emit(a::cmpwi(8, 0));
    g.bgt(y_done);
    g.emit(a::li(9, 4));
    g.emit(a::addi(4, 4, -2 * kGhostStep));
    g.bind(y_done);
    // The vertical direction is stored only when there was no horizontal step, so on diagonal
    // moves the horizontal direction wins.
    g.emit(a::cmpwi(7, 0));
    g.bne(store);
    g.emit(a::sth(9, actor::kDirection, 31));
    g.bind(store);
    g.emit(a::sth(3, actor::kX, 31));
    g.emit(a::sth(4, actor::kY, 31));
    // Half a cell is added before the shift, so column and row name the cell nearest the ghost's
    // position.
    g.emit(a::addi(10, 3, kTile / 2 - kOriginX));
    g.emit(a::srawi(10, 10, 4));
    g.emit(a::sth(10, actor::kColumn, 31));
    g.emit(a::addi(10, 4, kTile / 2 - kOriginY));
    g.emit(a::srawi(10, 10, 4));
    g.emit(a::sth(10, actor::kRow, 31));
    // The ghost's frame cycles 0 to 7, one step every frame.
    g.emit(a::lha(10, actor::kFrameIndex, 31));
    g.emit(a::addi(10, 10, 1));
    g.emit(a::andi_dot(10, 10, 7));
    g.emit(a::sth(10, actor::kFrameIndex, 31));
    // Contact.
    g.emit(a::subf(7, 3, 5));
    g.emit(a::subf(8, 4, 6));
    // Contact is tested from the ghost's new position; both distances must be below kContact.
    absolute(g, 7);
    absolute(g, 8);
    g.emit(a::cmpwi(7, kContact));
    g.bge(done);
    g.emit(a::cmpwi(8, kContact));
    g.bge(done);
    // Only a living player is killed, so the frames of contact that follow do not restart the
    // death.
    g.emit(a::lha(9, actor::kDead, 30));
    g.emit(a::cmpwi(9, 0));
    g.bne(done);
    g.emit(a::li(9, 1));
    g.emit(a::sth(9, actor::kDead, 30));
    // The death starts at kDeathFirstFrame; drawActors uses the dead player's frame index directly
    // as its colour.
    g.emit(a::li(9, kDeathFirstFrame));
    g.emit(a::sth(9, actor::kFrameIndex, 30));
    g.emit(a::li(9, 0));
    g.stw(9, kDeathFrames);
    g.emit(a::li(3, kEffectDeath));
    g.bl(r.playEffect);
    g.bind(done);
    g.leave();
}

// loseLife: one life less; a new life starts with its get-ready phase, or
// the game ends: a score above every record is entered first.
void lose_life(GuestAssembler& g, Routines& r) {
    g.bind(r.loseLife);
    const Label again = g.label(), over = g.label(), done = g.label();
    g.enter();
    g.lwz(31, gg::actors.address);
    // kDead is cleared first, so a new life starts alive.
    g.emit(a::li(3, 0));
    g.emit(a::sth(3, actor::kDead, 31));
    g.lha(3, gg::lives.address);
    g.emit(a::addi(3, 3, -1));
    g.sth(3, gg::lives.address);
    g.bl(r.updateHud);
    g.bl(r.drawHud);
    g.lha(3, gg::lives.address);
    // Any lives left start a new life; otherwise the game ends.
    g.emit(a::cmpwi(3, 0));
    g.bgt(again);
    g.emit(a::li(3, 0));
    g.stb(3, gg::inPlay.address);
    g.lwz(4, gg::preferencesHandle.address);
    // The preferences come through a handle: the first load gets the master pointer, the second
    // the block.
    g.emit(a::lwz(4, 0, 4));
    g.emit(a::lwz(4, kHighScoreScore, 4));
    g.lwz(5, gg::score.address);
    // The compare is signed, and a score equal to the best record enters nothing.
    g.emit(a::cmpw(5, 4));
    g.ble(over);
    g.emit(a::li(3, 0));
    // playEnded stays 0 while hallOfFameEntry runs; afterwards control falls through to `over`,
    // which sets it to 1.
    g.stb(3, gg::playEnded.address);
    g.emit(a::mr(3, 5));
    g.bl(r.hallOfFameEntry);
    g.bind(over);
    g.emit(a::li(3, 1));
    g.stb(3, gg::playEnded.address);
    g.emit(a::li(3, colour::kOrange));
    g.bl(r.drawBanner);
    g.b(done);
    g.bind(again);
    g.bl(r.resetActors);
    // playEnded 0 with inPlay still set makes drawHud, called from drawBoard, show the cyan
    // get-ready square.
    g.emit(a::li(3, 0));
    g.stb(3, gg::playEnded.address);
    g.bl(r.drawBoard);
    g.bind(done);
    g.leave();
}

// resetActors: the six records at their homes, still, alive; actors[] set.
void reset_actors(GuestAssembler& g, Routines& r) {
    g.bind(r.resetActors);
    const Label each = g.label();
    g.enter();
    g.emit(a::li(31, 0));
    g.bind(each);
    // Record i lies at kActorBlocks + i * kActorBytes; its address goes into actors[i], four bytes
    // per slot.
    g.emit(a::mulli(30, 31, kActorBytes));
    g.li32(3, kActorBlocks);
    g.emit(a::add(30, 30, 3));
    g.emit(slwi(3, 31, 2));
    g.la(4, gg::actors.address);
    g.emit(a::stwx(30, 4, 3));
    // kGhostHomes holds a (column, row) halfword pair per actor, so the same i * 4 offset finds
    // the column and offset + 2 the row.
    g.la(4, kGhostHomes);
    g.emit(a::lhax(5, 4, 3));
    g.emit(a::addi(3, 3, 2));
    g.emit(a::lhax(6, 4, 3));
    g.emit(a::sth(5, actor::kColumn, 30));
    g.emit(a::sth(6, actor::kRow, 30));
    // The pixel position is cell * 16 plus the origin; e.g. column 7 gives 112 + kOriginX.
    g.emit(slwi(5, 5, 4));
    g.emit(a::addi(5, 5, kOriginX));
    g.emit(slwi(6, 6, 4));
    g.emit(a::addi(6, 6, kOriginY));
    g.emit(a::sth(5, actor::kX, 30));
    g.emit(a::sth(6, actor::kY, 30));
    g.emit(a::li(5, 0));
    for (int16_t field : {actor::kFrameIndex, actor::kDirection, actor::kFlag, actor::kDead})
        g.emit(a::sth(5, field, 30));
    g.emit(a::addi(31, 31, 1));
    g.emit(a::cmpwi(31, static_cast<int32_t>(kActorCount)));
    g.blt(each);
    // Clearing kLifeFrames makes the ghost wait again for kReleaseFrames.
    g.emit(a::li(3, 0));
    g.sth(3, gg::requestedDirection.address);
    g.stw(3, kLifeFrames);
    g.stw(3, kDeathFrames);
    g.leave();
}

// loadLevel: board := level (start + levelNumber) mod count of the file,
// the file and start from playFileIndex and playLevelIndex in linear play
// (playMode 1), else the first file from its first level; food counted.
void load_level(GuestAssembler& g, Routines& r) {
    g.bind(r.loadLevel);
    const Label chosen = g.label(), file_ok = g.label(), has_levels = g.label(), count = g.label(),
                not_food = g.label(), food = g.label();
    g.enter();
    g.lwz(3, gg::preferencesHandle.address);
    g.emit(a::lwz(3, 0, 3));
    g.emit(a::lha(4, preferences_fields::playMode.offset, 3));
    // Both default to 0, so any playMode other than 1 uses file 0 from level 0.
    g.emit(a::li(31, 0));
    g.emit(a::li(30, 0));
    g.emit(a::cmpwi(4, 1));
    g.bne(chosen);
    g.lha(31, gg::playFileIndex.address);
    g.lha(30, gg::playLevelIndex.address);
    g.bind(chosen);
    g.lwz(5, gg::levelCatalog.address);
    g.emit(a::lwz(5, 0, 5));
    // The halfword at offset 14 of the catalog is the file count; an index at or past it, negative
    // ones included by the unsigned compare, falls back to file 0.
    g.emit(a::lha(6, 14, 5));
    g.emit(a::cmplw(31, 6));
    g.blt(file_ok);
    g.emit(a::li(31, 0));
    g.bind(file_ok);
    // File handles start at offset 16 of the catalog, four bytes each; each is dereferenced to the
    // file's bytes.
    g.emit(slwi(7, 31, 2));
    g.emit(a::addi(7, 7, 16));
    g.emit(a::lwzx(8, 5, 7));
    g.emit(a::lwz(8, 0, 8));
    // The level count is the big-endian halfword at bytes 4 and 5, as level_file writes it; a
    // count of 0 is treated as 1 to avoid dividing by zero.
    g.emit(a::lhz(9, 4, 8));
    g.emit(a::cmpwi(9, 0));
    g.bne(has_levels);
    g.emit(a::li(9, 1));
    g.bind(has_levels);
    // The remainder is computed as divwu, mullw and subf; e.g. levelNumber 5, start 1 and 4 levels
    // give 6 - 1*4 = level 2.
    g.lha(10, gg::levelNumber.address);
    g.emit(a::add(10, 10, 30));
    g.emit(a::divwu(11, 10, 9));
    g.emit(a::mullw(11, 11, 9));
    g.emit(a::subf(10, 11, 10));
    // Each level's board follows the 48-byte header, one board's size apart.
    g.emit(a::mulli(10, 10, kBoardColumns * kBoardRows));
    g.emit(a::add(3, 8, 10));
    g.emit(a::addi(3, 3, 48));
    g.la(4, gg::board.address);
    g.emit(a::li(5, kBoardColumns * kBoardRows));
    g.bl(st::BlockMove);
    // Food cells are counted anew, so gg::food matches the board just copied.
    g.emit(a::li(6, 0));
    g.emit(a::li(7, 0));
    g.la(5, gg::board.address);
    g.bind(count);
    g.emit(a::lbzx(9, 5, 7));
    branch_if_food(g, 9, 8, food);
    g.b(not_food);
    g.bind(food);
    g.emit(a::addi(6, 6, 1));
    g.bind(not_food);
    g.emit(a::addi(7, 7, 1));
    g.emit(a::cmpwi(7, kBoardColumns * kBoardRows));
    g.blt(count);
    g.sth(6, gg::food.address);
    g.bl(r.updateHud);
    g.leave();
}

}  // namespace

void place_actors(GuestAssembler& g, Routines& r) {
    // The routines below are placed in this region in this order; each binds its entry label in r,
    // and the other routines call it through that label.
    g.org(kActorRegion.first, kActorRegion.last);
    passable(g, r);
    move_player(g, r);
    move_ghost(g, r);
    lose_life(g, r);
    reset_actors(g, r);
    load_level(g, r);
}

}  // namespace synthetic_game
