// One grid of 32-point tile cells, y growing downward: the level canvas
// (20 x 15 cells showing and painting the document's current level) or the
// tile palette (10 x 9 cells, code = row x 10 + column, codes above 80
// empty). Cells are drawn through the grid's own renderer when it has one,
// else from the 160 x 128 atlas of 16-pixel cells. Main thread only.
#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "panels/tile_grid_renderer.h"

class MazzleLevelDocument;
class QPainter;

class MazzleTileGrid : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kCell = 32;
    static constexpr int kCanvasColumns = 20;
    static constexpr int kCanvasRows = 15;
    static constexpr int kPaletteColumns = 10;
    static constexpr int kPaletteRows = 9;
    static constexpr int kAtlasCell = 16;
    static constexpr uint32_t kHighestCode = 80;

    explicit MazzleTileGrid(bool palette, QWidget* parent = nullptr);
    ~MazzleTileGrid() override;

    bool palette() const { return palette_; }
    uint32_t selection() const { return selection_; }
    void setSelection(uint32_t selection) { selection_ = selection; }
    // Shared with the editor; the canvas draws black and ignores presses
    // while it has none.
    MazzleLevelDocument* document() const { return document_; }
    void setDocument(MazzleLevelDocument* document) { document_ = document; }
    const QImage& atlas() const { return atlas_; }
    void setAtlas(const QImage& atlas) { atlas_ = atlas; }
    TileGridRenderer* hdRenderer() const { return hdRenderer_.get(); }
    void setHdRenderer(std::unique_ptr<TileGridRenderer> renderer) { hdRenderer_ = std::move(renderer); }

    void setBeginEdit(std::function<void()> callback) { beginEdit_ = std::move(callback); }
    void setChanged(std::function<void()> callback) { changed_ = std::move(callback); }
    void setSelected(std::function<void(uint32_t)> callback) { selected_ = std::move(callback); }

    // Draws the whole grid (every cell, each time) into `painter`.
    void drawRect(QPainter& painter);
    // One code into a cell rectangle: through the renderer for every code,
    // else the code's atlas cell (code 0 then draws nothing).
    void drawTile(QPainter& painter, uint32_t tile, const QRectF& rect);
    // A press or drag at `point` (view coordinates): a pick on the palette,
    // a written cell on the canvas (0 when erasing).
    void paint(QPointF point, bool erase);
    // The view's y axis grows downward.
    bool isFlipped() const { return true; }

    // The source rectangle of tile 1 to 80 in the atlas (rows from the top).
    static QRectF atlasCell(uint32_t tile);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    bool palette_;
    uint32_t selection_ = 0;
    MazzleLevelDocument* document_ = nullptr;
    QImage atlas_;
    std::unique_ptr<TileGridRenderer> hdRenderer_;
    std::function<void()> beginEdit_;
    std::function<void()> changed_;
    std::function<void(uint32_t)> selected_;
};
