// The tile grids' renderer over the HD renderer: each grid gets a
// MazzleHDRenderer of its own (the renderer caches one board image and one
// set of tile images, so two grids sharing one would evict each other's art).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <array>
#include <memory>
#include <optional>

#include "hd/mazzle_hd_renderer.h"
#include "panels/tile_grid_renderer.h"

class TileGridHDRenderer : public TileGridRenderer {
  public:
    explicit TileGridHDRenderer(std::unique_ptr<MazzleHDRenderer> renderer)
        : renderer_(std::move(renderer)) {}

    // The renderer keeps the board at a whole raster scale (3 for a 640-point
    // canvas at 2x), which would be scaled down smoothly at every repaint;
    // the board is kept here once more at the target's own pixel size, so an
    // unchanged board is a plain copy, and after a tile change only the part
    // that the renderer repainted is scaled again.
    void drawEditorBoard(QPainter& painter, const uint8_t* board, const QRectF& bounds) override;
    void drawEditorTile(QPainter& painter, uint32_t code, const QRectF& bounds) override {
        renderer_->drawEditorTile(painter, code, bounds);
    }

    MazzleHDRenderer& renderer() { return *renderer_; }

  private:
    std::unique_ptr<MazzleHDRenderer> renderer_;
    QImage board_;  // the last board at device pixels, or null
    std::array<uint8_t, MazzleHDRenderer::kBoardCells> boardBytes_{};
    // The cache key of the renderer's picture that board_ is the copy of;
    // none after a board the renderer could not draw (the copy is then empty).
    std::optional<qint64> mirrored_;
};

// Factories for the level editor: each call makes a renderer from the
// geometry asset, or null (the grid then draws from the atlas) when the
// asset is unusable; the reason goes to the log.
// From the asset's JSON text.
TileGridRendererFactory tileGridHDRenderers(const QByteArray& geometryJson);
// From the asset file `name` in the folder `folderFd`, read by each call the
// way the game view reads it (no links, size checked). The factory keeps a
// duplicate of the folder descriptor, so the caller may close its own; empty
// when the descriptor cannot be duplicated.
TileGridRendererFactory tileGridHDRenderersFromFile(int folderFd, const char* name);
