// What the scene changes on the caller's painter, kept and put back without
// QPainter::save(), which allocates a state object on every call: the world
// transform, opacity, composition mode, render hints and pen.
#pragma once

#include <QPainter>
#include <QPen>
#include <QTransform>

namespace hd_paint {

class KeptPainterState {
  public:
    explicit KeptPainterState(QPainter& painter)
        : painter_(painter),
          world_(painter.worldTransform()),
          opacity_(painter.opacity()),
          mode_(painter.compositionMode()),
          hints_(painter.renderHints()),
          pen_(painter.pen()) {}
    ~KeptPainterState() {
        painter_.setWorldTransform(world_);
        painter_.setOpacity(opacity_);
        painter_.setCompositionMode(mode_);
        painter_.setRenderHints(~hints_, false);
        painter_.setRenderHints(hints_, true);
        painter_.setPen(pen_);
    }
    KeptPainterState(const KeptPainterState&) = delete;
    KeptPainterState& operator=(const KeptPainterState&) = delete;

  private:
    QPainter& painter_;
    QTransform world_;
    qreal opacity_;
    QPainter::CompositionMode mode_;
    QPainter::RenderHints hints_;
    QPen pen_;
};

}  // namespace hd_paint
