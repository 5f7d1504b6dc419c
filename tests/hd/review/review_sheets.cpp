#include "tests/hd/review/review_sheets.h"

#include <QPainter>
#include <functional>

#include "hd/mazzle_hd_renderer.h"
#include "hd/raster_image.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/qt/kit_hd_renderer.h"

namespace {

constexpr int kGap = 14;  // room for a cell's label

struct Grid {
    int columns, rows;
    double cell;  // units
    double ratio;
};

// A grid of labelled cells; `draw` paints cell k into its square.
QImage sheet(const Grid& grid, int count, const std::function<QString(int)>& label,
             const std::function<void(QPainter&, int, const QRectF&)>& draw) {
    const double pitch = grid.cell + kGap;
    QImage image(static_cast<int>(grid.columns * pitch * grid.ratio),
                 static_cast<int>(grid.rows * pitch * grid.ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(grid.ratio);
    image.fill(QColor(38, 52, 78));  // dark blue: transparent parts of a cell show it
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    for (int k = 0; k < count; ++k) {
        const QRectF cell((k % grid.columns) * pitch + kGap / 2.0, (k / grid.columns) * pitch + 2, grid.cell,
                          grid.cell);
        painter.save();
        draw(painter, k, cell);
        painter.restore();
        painter.setPen(Qt::white);
        painter.drawText(QRectF(cell.left(), cell.bottom(), cell.width(), kGap - 2), Qt::AlignCenter,
                         label(k));
    }
    painter.end();
    return image;
}

// Paints a 28 x 28 unit cell into an image of its own, as the scene caches
// it, and composites that into `bounds`: the clear operations of bites and
// holes then make the cell transparent instead of cutting into the sheet.
void in_cell(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& paint) {
    const int64_t scale = hd_raster::rasterScale(painter, bounds, 28);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    hd_raster::composite(painter, hd_raster::rasterImage(scale, paint, 28, 28), bounds);
}

QString number(int k) {
    return QString::number(k);
}

}  // namespace

QImage editor_tile_sheet() {
    const auto renderer = kit_hd_renderer();
    return sheet({9, 9, 32, 2}, 81, number, [&](QPainter& painter, int code, const QRectF& cell) {
        renderer->drawEditorTile(painter, static_cast<uint32_t>(code), cell);
    });
}

QImage editor_board_sheet() {
    const auto renderer = kit_hd_renderer();
    const auto board = kit_maze_board();
    QImage image(1120, 840, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QColor(38, 52, 78));
    QPainter painter(&image);
    renderer->drawEditorBoard(painter, board.data(), QRectF(0, 0, 560, 420));
    painter.end();
    return image;
}

QImage bonus_frame_sheet() {
    const auto renderer = kit_hd_renderer();
    const char* kinds[] = {"grapes", "melon", "apple", "berry"};
    return sheet(
        {12, 4, 56, 2}, 48,
        [&](int k) { return QStringLiteral("%1 %2").arg(QLatin1String(kinds[k / 12])).arg(k % 12); },
        [&](QPainter& painter, int k, const QRectF& cell) {
            in_cell(painter, cell, [&](QPainter& p) { renderer->paintBonus(p, k / 12, k % 12); });
        });
}

QImage death_frame_sheet() {
    const auto renderer = kit_hd_renderer();
    return sheet(
        {5, 5, 84, 1}, 25, [](int d) { return QStringLiteral("frame %1, eyes %1").arg(d); },
        [&](QPainter& painter, int d, const QRectF& cell) {
            in_cell(painter, cell, [&](QPainter& p) {
                renderer->paintDeathFrame(p, d);
                renderer->paintSequenceEyes(p, d);
            });
        });
}
