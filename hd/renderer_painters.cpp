// The renderer's painters: each hands the part of the frame model it draws
// from to the painter of its picture.
#include <QPainter>

#include "hd/mazzle_hd_renderer.h"
#include "hd/paint_art.h"
#include "hd/paint_menu.h"
#include "hd/paint_message_box.h"

// The scene's records field is a std::span, a view of records_ rather than a copy, so the scene
// lives only for this call.
void MazzleHDRenderer::drawMenuInBounds(QPainter& painter, const QRectF& bounds) const {
    hd_draw_menu(painter, bounds,
                 HDMenuScene{screen_, page_, helpPages_, helpTitles_, records_, music_, pointer_});
}

void MazzleHDRenderer::menuButton(QPainter& painter, const QString& text, double y, double size) const {
    // Hover is judged against the renderer's current pointer_, in the same 640 x 480 units as the
    // label's y.
    hd_menu_button(painter, text, y, size, pointer_);
}

void MazzleHDRenderer::paintMusicAtY(QPainter& painter, double y) const {
    hd_paint_music(painter, music_, y);
}

void MazzleHDRenderer::paintActor(QPainter& painter, int slot, int phase) const {
    // Out-of-range slots, negative ones included, draw nothing.
    if (slot < 0 || slot >= static_cast<int>(actors_.size())) return;
    hd_paint_actor(painter, slot, actors_[static_cast<size_t>(slot)], phase);
}

void MazzleHDRenderer::paintTile(QPainter& painter, int code) const {
    hd_paint_tile(painter, code);
}

void MazzleHDRenderer::paintBonus(QPainter& painter, int kind, int frame) const {
    hd_paint_bonus(painter, kind, frame);
}

void MazzleHDRenderer::paintDeathFrame(QPainter& painter, int deathFrame) const {
    hd_paint_death_frame(painter, deathFrame);
}

void MazzleHDRenderer::paintSequenceEyes(QPainter& painter, int eyeCode) const {
    hd_paint_sequence_eyes(painter, eyeCode);
}

void MazzleHDRenderer::paintTransition(QPainter& painter) const {
    // Aggregate initialisation is positional, so these values must follow HDMessageBox's field
    // order: the five flags, the two texts, then origin and tile size.
    hd_paint_message_box(painter, HDMessageBox{ready_, gameOver_, nameEntry_, paused_, completed_,
                                               transitionText_, playerName_, originX_, originY_, tileSize_});
}
