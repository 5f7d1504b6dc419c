// What the frame loop and the game view need of the HD renderer, so both can
// run over a double in tests. The application's one implementation sits
// over MazzleHDRenderer.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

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

    // Frame loop, after updateWithState: a digest of everything the scene is
    // drawn from but the pointer, the view's size and the clock, so that two
    // updates with one digest draw the same scene. A renderer that keeps
    // none answers nothing, and then every frame is drawn.
    virtual std::optional<uint64_t> sceneDigest() const { return std::nullopt; }
    // The scene changes with time alone (a cross-fade or a held snapshot),
    // so every frame is drawn while it lasts.
    virtual bool animating() const { return false; }
};
