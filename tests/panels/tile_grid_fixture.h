// Shared pieces of the tile grid and editor tests: a synthetic atlas with one
// colour per cell, a renderer double that counts its calls and paints a mark,
// and mouse events sent straight to a widget (positions outside it included).
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRectF>
#include <QWidget>
#include <vector>

#include "panels/tile_grid_renderer.h"

// The colour of tile t's atlas cell: distinct for 1 to 80.
inline QColor atlas_colour(uint32_t tile) {
    return QColor(static_cast<int>(tile * 3), static_cast<int>(255 - tile * 3), static_cast<int>(40 + tile));
}

// 160 x 128: tile t's 16 x 16 cell filled with atlas_colour(t), rows from the top.
inline QImage synthetic_atlas() {
    QImage atlas(160, 128, QImage::Format_ARGB32);
    QPainter painter(&atlas);
    for (uint32_t tile = 1; tile <= 80; ++tile) {
        painter.fillRect(QRect(16 * ((tile - 1) % 10), 16 * ((tile - 1) / 10), 16, 16), atlas_colour(tile));
    }
    return atlas;
}

struct RendererCalls {
    int boards = 0;
    std::vector<uint32_t> tiles;
    std::vector<QRectF> tileBounds;
    QRectF boardBounds;
    uint8_t firstBoardCell = 0;
};

// Paints every drawn tile or board in a plain magenta so the pictures show
// where the renderer drew, and records each call in `calls`.
class CountingRenderer : public TileGridRenderer {
  public:
    explicit CountingRenderer(RendererCalls* calls) : calls_(calls) {}
    void drawEditorBoard(QPainter& painter, const uint8_t* board, const QRectF& bounds) override {
        ++calls_->boards;
        calls_->boardBounds = bounds;
        calls_->firstBoardCell = board[0];
        painter.fillRect(bounds, QColor(255, 0, 255));
    }
    void drawEditorTile(QPainter& painter, uint32_t code, const QRectF& bounds) override {
        calls_->tiles.push_back(code);
        calls_->tileBounds.push_back(bounds);
        painter.fillRect(bounds, QColor(255, 0, 255));
    }

  private:
    RendererCalls* calls_;
};

inline void send_mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                       QPointF point) {
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void press(QWidget* widget, QPointF point, Qt::MouseButton button = Qt::LeftButton) {
    send_mouse(widget, QEvent::MouseButtonPress, button, button, point);
}
inline void drag(QWidget* widget, QPointF point, Qt::MouseButton button = Qt::LeftButton) {
    send_mouse(widget, QEvent::MouseMove, Qt::NoButton, button, point);
}
inline void release(QWidget* widget, QPointF point, Qt::MouseButton button = Qt::LeftButton) {
    send_mouse(widget, QEvent::MouseButtonRelease, button, Qt::NoButton, point);
}
