// Every HD screen and piece of art drawn from the kit's guest presets: each
// picture must show something, and with MAZZLE_HD_PNG_DIR set it is kept as a
// PNG for a person to look at.
#include <QPainter>

#include "hd/paint_art.h"
#include "tests/hd/hd_paint_support.h"
#include "tests/hd/hd_test_support.h"

namespace {

class PaintGalleryTest : public HdFrameTest {
  protected:
    PaintGalleryTest() {
        renderer_->setClock([this] { return now_; });
    }
    // The whole 640 x 480 picture as the view draws the current scene, once
    // the cross-fade from the preset before has ended.
    QImage picture(double scale) {
        now_ += 10;
        return paint_raster(scale, 640, 480, [&](QPainter& painter) {
            renderer_->drawInBounds(painter, QRectF(0, 0, 640, 480));
        });
    }
    double now_ = 0;
};

}  // namespace

TEST_F(PaintGalleryTest, EveryDrawablePresetShowsAPicture) {
    for (const KitHdPreset& preset : kit_hd_presets()) {
        if (QLatin1String(preset.presentationState) == QLatin1String("unsupported")) continue;
        SCOPED_TRACE(preset.name);
        show(preset.make());
        renderer_->setPointer(QPointF(320, 253));  // over "Hall Of Fame" on the title menu
        ASSERT_TRUE(renderer_->supportedFrame());
        const QImage image = picture(1.5);
        keep_png(image, QStringLiteral("screen-%1").arg(QLatin1String(preset.name)));
        // Something bright beyond the black background.
        const QRectF lit = [&] {
            QImage bright = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < bright.height(); ++y)
                for (int x = 0; x < bright.width(); ++x)
                    if (qGray(bright.pixel(x, y)) < 128) bright.setPixel(x, y, 0);
            return opaque_bounds(bright, 1.5);
        }();
        EXPECT_GT(lit.width(), 100);
    }
}

// One sheet of cells, a row per kind of art, each cell checked to show something.
TEST(PaintGallery, ArtSheetCellsEachShowSomething) {
    using Cell = std::function<void(QPainter&)>;
    std::vector<std::vector<Cell>> rows(6);
    for (int code : {45, 46, 47, 48, 76, 77, 78, 79, 80})
        rows[0].push_back([=](QPainter& p) { hd_paint_tile(p, code); });
    for (int kind = 0; kind < 4; ++kind)
        for (int frame : {0, 3, 6, 9, 11})
            rows[1 + kind / 2].push_back([=](QPainter& p) { hd_paint_bonus(p, kind, frame); });
    for (int d : {0, 3, 6, 8, 11, 15, 20, 24})
        rows[3].push_back([=](QPainter& p) {
            hd_paint_death_frame(p, d);
            hd_paint_sequence_eyes(p, d < 8 ? 30 + d % 8 : 19 + d % 6);
        });
    for (int e : {0, 15, 19, 20, 21, 22, 23, 25, 26, 28, 30, 32, 34, 36})
        rows[4].push_back([=](QPainter& p) {
            hd_paint_death_frame(p, 3);
            hd_paint_sequence_eyes(p, e);
        });
    for (int slot = 0; slot <= 4; ++slot)
        for (int direction : {1, 2, 3, 4}) {
            HDActor actor;
            actor.direction = direction;
            actor.flag = slot == 2 && direction == 1;
            actor.dead = slot == 3 && direction == 4;
            rows[5].push_back([=](QPainter& p) { hd_paint_actor(p, slot, actor, direction * 2 - 1); });
        }
    constexpr double kScale = 4;
    constexpr int kPitch = 32;
    size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    QImage sheet(static_cast<int>(columns) * kPitch * 4, static_cast<int>(rows.size()) * kPitch * 4,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(40, 60, 90));
    QPainter sheetPainter(&sheet);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " cell " << c);
            const QImage cell = paint_cell(rows[r][c], kScale);
            EXPECT_FALSE(all_transparent(cell));
            sheetPainter.drawImage(QPointF(c * kPitch * kScale + 8, r * kPitch * kScale + 8), cell);
        }
    sheetPainter.end();
    keep_png(sheet, QStringLiteral("art-sheet"));
}
