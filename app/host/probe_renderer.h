// What the frame loop and the game view need of the HD renderer, so both can
// run over a double in tests. The application's one implementation sits
// over MazzleHDRenderer.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include "guest/core/guest_state.h"

class QImage;
class QPainter;

class ProbeRenderer {
  public:
    virtual ~ProbeRenderer() = default;

    // Frame loop: the game's variables, then the game's own transient art.
    virtual void updateWithState(const GuestState* state) = 0;
    virtual void preserveTransientArtFromBitmap(const QImage* bitmap) = 0;

    // View: read before each draw.
    virtual bool supportedFrame() const = 0;
    // The screen the frame model shows ("ready", "death", "gameplay", ...).
    virtual QString presentationState() const { return {}; }
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setPointer(QPointF pointer) = 0;
    // Draws the scene over the picture when enabled and the frame is supported.
    virtual void drawInBounds(QPainter& painter, const QRectF& bounds) = 0;
};
