// A renderer for the HD checks' tests: it remembers what each update saw and
// answers supportedFrame by a rule over it; it may be told to scribble into
// the memory it is given, as a faulty renderer would.
#pragma once

#include <functional>
#include <vector>

#include "app/host/probe_renderer.h"
#include "guest/core/guest_memory.h"

inline constexpr uint32_t kLevelLowByte = 0x1002AE2Fu;

class ProbeRendererDouble : public ProbeRenderer {
  public:
    struct Seen {
        const GuestState* state;
        uint32_t level, inPlay;
    };
    void updateWithState(const GuestState* state) override {
        uint32_t level = 0, inPlay = 0;
        ppc_load8(state, kLevelLowByte, &level);
        ppc_load8(state, 0x1002CBC3u, &inPlay);
        seen.push_back({state, level, inPlay});
        supported = supports(level, inPlay);
        if (scribble) ppc_store8(const_cast<GuestState*>(state), 0x10200000u, 0x55);
    }
    void preserveTransientArtFromBitmap(const QImage*) override {}
    bool supportedFrame() const override { return supported; }
    QString presentationState() const override { return presentation; }
    bool enabled() const override { return on; }
    void setEnabled(bool enabled) override {
        on = enabled;
        enabledLog.push_back(enabled);
    }
    void setPointer(QPointF) override {}
    void drawInBounds(QPainter&, const QRectF&) override {}

    std::function<bool(uint32_t, uint32_t)> supports = [](uint32_t, uint32_t) { return true; };
    bool supported = true, on = true, scribble = false;
    QString presentation = QStringLiteral("gameplay");
    std::vector<Seen> seen;
    std::vector<bool> enabledLog;
};
