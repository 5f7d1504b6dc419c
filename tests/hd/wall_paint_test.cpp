#include <QPainter>
#include <cstdlib>

#include "tests/hd/hd_test_support.h"

namespace {

// The walls painted into a raster of 640 x 480 units at the given scale.
QImage paint(const MazzleHDRenderer& renderer, int scale) {
    QImage image(640 * scale, 480 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 30, 30, 90));  // anything: the walls replace it
    QPainter painter(&image);
    painter.scale(scale, scale);
    renderer.paintWalls(painter);
    painter.end();
    return image;
}

// For a person to look at: PNGs land in $TMPDIR when MAZZLE_HD_WRITE_PNG is 1.
void keep_for_review(const QImage& image, const char* name) {
    if (qEnvironmentVariable("MAZZLE_HD_WRITE_PNG") != QLatin1String("1")) return;
    const QString folder = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    EXPECT_TRUE(image.save(folder + QStringLiteral("/hd-walls-%1.png").arg(QLatin1String(name))));
}

int grey_at(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y));
}

class WallPaintTest : public HdFrameTest {};

}  // namespace

TEST_F(WallPaintTest, EmptyBoardIsOpaqueBlack) {
    KitHdFrame frame = kit_hd_gameplay();
    frame.board.fill(0);
    show(frame);
    ASSERT_TRUE(renderer_->supportedFrame());
    EXPECT_TRUE(renderer_->walls().isEmpty());
    const QImage image = paint(*renderer_, 1);
    keep_for_review(image, "empty");
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7) ASSERT_EQ(image.pixel(x, y), qRgba(0, 0, 0, 255)) << x << "," << y;
}

TEST_F(WallPaintTest, StraightWallReadsAsAShadedTube) {
    // One horizontal wall across cell (5, 5) at T 28, origin (40, 30): code 1
    // has a band of rows 11 to 16, so its centre line is at y 14 of the cell.
    KitHdFrame frame = kit_hd_gameplay();
    frame.board.fill(0);
    frame.board[5 * 20 + 5] = 1;
    frame.board[5 * 20 + 6] = 1;
    frame.board[5 * 20 + 7] = 1;
    show(frame);
    ASSERT_TRUE(renderer_->supportedFrame());
    const QImage image = paint(*renderer_, 4);
    keep_for_review(image, "straight");
    ASSERT_GT(renderer_->walls().elementCount(), 1);
    const double lineY = renderer_->walls().elementAt(0).y;
    ASSERT_EQ(renderer_->walls().elementAt(1).y, lineY) << "one straight line";
    const int x = (40 + 6 * 28 + 14) * 4;            // the middle of the middle cell
    const int centre = static_cast<int>(lineY * 4);  // the device row just below the line
    // Stroke half widths at scale 4: 0.98 1.3, 0.82 3.2, 0.51 5.2, 0.22 6.8.
    for (const int row : {centre - 1, centre})
        EXPECT_NEAR(grey_at(image, x, row), 250, 3) << "thinnest on top";
    EXPECT_NEAR(grey_at(image, x, centre + 2), 209, 3);
    EXPECT_NEAR(grey_at(image, x, centre - 3), 209, 3);
    EXPECT_NEAR(grey_at(image, x, centre + 4), 130, 3);
    EXPECT_NEAR(grey_at(image, x, centre - 5), 130, 3);
    // The 0.22 band is only 1.6 device pixels wide: partly covered rows.
    for (const int row : {centre + 5, centre - 6}) {
        EXPECT_GT(grey_at(image, x, row), 56);
        EXPECT_LT(grey_at(image, x, row), 130);
    }
    for (const int row : {centre + 6, centre - 7}) {
        EXPECT_GT(grey_at(image, x, row), 30);
        EXPECT_LE(grey_at(image, x, row), 56);
    }
    EXPECT_EQ(grey_at(image, x, centre + 8), 0);
    EXPECT_EQ(grey_at(image, x, centre - 12), 0);
    EXPECT_EQ(qAlpha(image.pixel(x, centre - 12)), 255);
}

TEST_F(WallPaintTest, CapsAreDrawnAtTheStubEnds) {
    KitHdFrame frame = kit_hd_gameplay();
    frame.board.fill(0);
    frame.board[5 * 20 + 5] = 31;  // a stub from the right edge, its drop toward the right
    show(frame);
    ASSERT_EQ(renderer_->caps().size(), 1u);
    const QImage image = paint(*renderer_, 2);
    keep_for_review(image, "cap");
    const QPointF centre = renderer_->caps()[0].point;
    // The drop covers the centre and reaches 12 units toward the right, but
    // nothing to the left beyond its 8-unit half width.
    auto at = [&](double dx, double dy) {
        return image.pixel(int((centre.x() + dx) * 2), int((centre.y() + dy) * 2));
    };
    EXPECT_GT(qGray(at(0, 0)), 60);
    EXPECT_GT(qGray(at(9, 0)), 60);
    EXPECT_EQ(at(-9, 0), qRgba(0, 0, 0, 255));
    // The drop is lit from one side: white near the offset point, darker at the other side.
    EXPECT_GT(qGray(at(1, -4)), qGray(at(1, 4)));
}

TEST_F(WallPaintTest, GameplayBoardPaintsWallsInsideTheBoard) {
    show(kit_hd_gameplay());
    ASSERT_TRUE(renderer_->supportedFrame());
    const QImage image = paint(*renderer_, 2);
    keep_for_review(image, "gameplay");
    // Walls light the border cells' centre lines; nothing lights outside the board.
    QRect lit;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 0) lit |= QRect(x, y, 1, 1);
    EXPECT_GE(lit.left(), 40 * 2 + 14 * 2 - 6);
    EXPECT_LE(lit.right(), (40 + 560 - 14) * 2 + 6);
    EXPECT_GE(lit.top(), 30 * 2 + 14 * 2 - 6);
    EXPECT_LE(lit.bottom(), (30 + 420 - 14) * 2 + 6);
    EXPECT_GT(qGray(image.pixel((40 + 5 * 28) * 2, (30 + 14) * 2)), 150) << "top border wall";
}
