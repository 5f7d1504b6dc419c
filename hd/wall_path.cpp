// The wall path: every traced polyline as smooth centre lines, plus a straight
// stub from the cell edge to the centre of each wall-end cell, whose cap the
// painter draws as a shaded drop.
#include <cmath>

#include "hd/mazzle_hd_renderer.h"

namespace {

struct StubCode {
    uint8_t code;
    double edgeX, edgeY;  // the stub's edge point, in cells from the cell's top left
    int angle;
};

constexpr StubCode kStubs[] = {
    {31, 1.0, 0.5, 90},   // from the middle of the right edge
    {32, 0.0, 0.5, -90},  // left edge
    {35, 0.5, 1.0, 180},  // bottom edge
    {36, 0.5, 0.0, 0},    // top edge
};

const StubCode* stub_for(uint8_t code) {
    for (const StubCode& stub : kStubs)
        if (stub.code == code) return &stub;
    return nullptr;
}

}  // namespace

QPointF MazzleHDRenderer::located(const MazePathContext& context, float x, float y) {
    return QPointF(std::fma(static_cast<double>(x), context.scale, context.originX),
                   std::fma(static_cast<double>(y), context.scale, context.originY));
}

void MazzleHDRenderer::appendMazePath(void* context, const float* points, int32_t count) {
    const auto& c = *static_cast<const MazePathContext*>(context);
    if (count <= 0) return;
    QPainterPath& path = *c.path;
    auto at = [&](int32_t k) { return located(c, points[2 * k], points[2 * k + 1]); };
    const QPointF first = at(0);
    path.moveTo(first);
    if (count == 1) {
        // A dot: the round caps make a short line round.
        path.lineTo(first.x() + 0.1, first.y());
        return;
    }
    for (int32_t k = 1; k + 1 < count; ++k) {
        const QPointF p = at(k - 1), corner = at(k), n = at(k + 1);
        const double a = std::hypot(corner.x() - p.x(), corner.y() - p.y());
        const double b = std::hypot(n.x() - corner.x(), n.y() - corner.y());
        // At most half the shorter leg and at most two tracer pixels.
        const double r = std::min(std::min(a, b) / 2, 2 * c.scale);
        const QPointF entry = corner + (p - corner) * (r / std::max(a, 0.001));
        const QPointF exit = corner + (n - corner) * (r / std::max(b, 0.001));
        path.lineTo(entry);
        // The quadratic curve through the corner, raised to a cubic.
        path.cubicTo(entry + (corner - entry) * (2.0 / 3.0), exit + (corner - exit) * (2.0 / 3.0), exit);
    }
    path.lineTo(at(count - 1));
}

bool MazzleHDRenderer::rebuildWalls() {
    walls_ = QPainterPath();
    walls_.setFillRule(Qt::WindingFill);
    caps_.clear();
    MazePathContext context{&walls_, originX_, originY_, tileSize_ / 28};
    const int32_t result = mazeTracer_(
        board_.data(), reinterpret_cast<const uint8_t*>(tileMasks_.constData()), appendMazePath, &context);
    if (result != kMazeTraceDone) return false;
    const double t = tileSize_;
    for (int i = 0; i < kBoardCells; ++i) {
        const StubCode* stub = stub_for(board_[i]);
        if (stub == nullptr) continue;
        const double left = originX_ + (i % 20) * t, top = originY_ + (i / 20) * t;
        const QPointF centre(left + t / 2, top + t / 2);
        walls_.moveTo(left + stub->edgeX * t, top + stub->edgeY * t);
        walls_.lineTo(centre);
        caps_.push_back(HDWallCap{centre, stub->angle});
    }
    wallImage_ = QImage();
    mazeReady_ = true;
    return true;
}
