// Pieces of the synthetic game builder shared between its files.
#pragma once

#include <cstdint>
#include <vector>

#include "guest/game/game_records.h"
#include "guest/game/preferences_record.h"
#include "tests/kit/guest_assembler.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/synthetic_game_layout.h"

namespace synthetic_game {

// Shift helpers the routines use everywhere.
inline uint32_t slwi(uint32_t ra, uint32_t rs, uint32_t n) {
    return ppc_asm::rlwinm(ra, rs, n, 0, 31 - n);
}
inline uint32_t srwi(uint32_t ra, uint32_t rs, uint32_t n) {
    return ppc_asm::rlwinm(ra, rs, 32 - n, n, 31);
}

// Branches to `target` for a wall tile (1 to 45, 49 to 75) or a food tile
// (46 to 48, 76 to 80) in `tile`; `scratch` is clobbered.
inline void branch_if_wall(GuestAssembler& g, uint32_t tile, uint32_t scratch, Label target) {
    g.emit(ppc_asm::addi(scratch, tile, -1));
    g.emit(ppc_asm::cmplwi(scratch, 45));
    g.blt(target);
    g.emit(ppc_asm::addi(scratch, tile, -49));
    g.emit(ppc_asm::cmplwi(scratch, 27));
    g.blt(target);
}
inline void branch_if_food(GuestAssembler& g, uint32_t tile, uint32_t scratch, Label target) {
    g.emit(ppc_asm::addi(scratch, tile, -46));
    g.emit(ppc_asm::cmplwi(scratch, 3));
    g.blt(target);
    g.emit(ppc_asm::addi(scratch, tile, -76));
    g.emit(ppc_asm::cmplwi(scratch, 5));
    g.blt(target);
}

// The kit's routines by name, so the files that place them can call each
// other before every one is placed.
struct Routines {
    explicit Routines(GuestAssembler& g);
    // Fixed entries.
    Label mainLoop, startGame, playLoop, addPoints, hallOfFameEntry, save, loadPreferences, defaults;
    Label preferencesCommand, editorCommand;
    // Drawing (synthetic_game_draw.cpp).
    Label fillRect;     // (left r3, top r4, width r5, height r6, colour r7), clipped to the picture
    Label present;      // the GWorld's picture to the window
    Label drawCell;     // (column r3, row r4)
    Label drawBoard;    // every cell, then the status line
    Label drawHud;      // lives and food left
    Label drawActors;   // the six actors at their places
    Label eraseActors;  // the cells under the six actors
    Label drawScreen;   // the title, Hall Of Fame or help screen, as `screen` says
    Label drawMenuItems;
    Label drawNameBox;  // the name being typed
    Label drawBanner;   // (colour r3) the message strip over the board
    // Play (synthetic_game_play.cpp, synthetic_game_actors.cpp).
    Label playEffect;    // (effect r3)
    Label loadLevel;     // the board of levelNumber from the catalog
    Label resetActors;   // every actor back home, the player still
    Label gameFrame;     // one frame of play
    Label handleKey;     // the play loop's key in lastKeyChar
    Label passable;      // (column r3, row r4, direction r5) -> r3 1 when the next cell is no wall
    Label formatNumber;  // (value r3, buffer r4, digits r5): decimal, at least `digits` digits
    Label updateHud;     // the four status texts
    Label itemAt;        // (h r3, v r4) -> r3 the title item there, or -1
    Label helpClick;     // (h r3, v r4) on the help screen
    Label movePlayer;    // one frame of the player's walk, eating what it reaches
    Label moveGhost;     // one frame of the chasing ghost, killing on contact
    Label loseLife;      // the end of a death sequence
};

// Places every routine of the kit at its entry or in its region.
void place_routines(GuestAssembler& g, Routines& r);
void place_drawing(GuestAssembler& g, Routines& r);
void place_play(GuestAssembler& g, Routines& r);
void place_actors(GuestAssembler& g, Routines& r);
void place_menus(GuestAssembler& g, Routines& r);
void place_preferences(GuestAssembler& g, Routines& r);

// Serviced calls the first-run path of loadPreferencesRoutine makes.
inline constexpr uint32_t kFirstRunPreferenceCalls = 11;

// The game's resource fork: 'clut' 128, the level menu and the effects.
std::vector<uint8_t> game_fork();

}  // namespace synthetic_game
