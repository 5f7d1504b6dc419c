// The host's renderer over MazzleHDRenderer.
#pragma once

#include <memory>

#include "app/host/probe_renderer.h"
#include "hd/mazzle_hd_renderer.h"

// Most calls pass straight to the owned MazzleHDRenderer, so the frame loop and the view see only
// the ProbeRenderer interface.
class ProbeHDRenderer : public ProbeRenderer {
  public:
    // The wrapped renderer must not be null, since every method dereferences it; fromBundle passes
    // one only after checking it.
    explicit ProbeHDRenderer(std::unique_ptr<MazzleHDRenderer> renderer) : renderer_(std::move(renderer)) {}

    // The renderer over "HDGeometry.json" of the bundle folder, or none.
    static std::unique_ptr<ProbeRenderer> fromBundle(const QString& bundleFolder);

    void updateWithState(const GuestState* state) override { renderer_->updateWithState(state); }
    void preserveTransientArtFromBitmap(const QImage* bitmap) override {
        renderer_->preserveTransientArtFromBitmap(bitmap);
    }
    bool supportedFrame() const override { return renderer_->supportedFrame(); }
    QString presentationState() const override { return renderer_->presentationState(); }
    bool enabled() const override { return renderer_->enabled(); }
    void setEnabled(bool enabled) override { renderer_->setEnabled(enabled); }
    void setPointer(QPointF pointer) override { renderer_->setPointer(pointer); }
    void drawInBounds(QPainter& painter, const QRectF& bounds) override {
        renderer_->drawInBounds(painter, bounds);
    }
    std::optional<uint64_t> sceneDigest() const override;
    // Animating only while enabled with a transition image on hand. The frame loop then presents
    // each due frame, even when the scene digest is unchanged.
    bool animating() const override { return renderer_->enabled() && !renderer_->transitionImage().isNull(); }

    // Gives the wrapped renderer itself to callers that need more than the ProbeRenderer
    // interface.
    MazzleHDRenderer& renderer() { return *renderer_; }

  private:
    std::unique_ptr<MazzleHDRenderer> renderer_;
};
