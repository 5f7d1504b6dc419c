// What a tile grid needs of the HD renderer: its two editor drawing entries.
// The grid owns one of these; the HD renderer's adapter forwards to a
// renderer of its own, and tests put a counting double in its place.
#pragma once

#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

class TileGridRenderer {
  public:
    virtual ~TileGridRenderer() = default;
    // Draws one level (its 300 tile bytes) into `bounds` of the painter.
    virtual void drawEditorBoard(QPainter& painter, const uint8_t* board, const QRectF& bounds) = 0;
    // Draws one tile code into `bounds` of the painter.
    virtual void drawEditorTile(QPainter& painter, uint32_t code, const QRectF& bounds) = 0;
};

// Makes one renderer per call (each grid draws through its own), or null when
// none can be made; the grid then draws from the atlas.
using TileGridRendererFactory = std::function<std::unique_ptr<TileGridRenderer>()>;
