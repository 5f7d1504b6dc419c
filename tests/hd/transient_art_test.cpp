/*
 * Tests how the renderer copies parts of the game's own 640 x 480 RGBA picture into
 * `transientArt()`. After a frame is shown, `preserveTransientArtFromBitmap` should copy only lit
 * pixels of empty board cells that lie outside every actor's box, and leave every other pixel as
 * all-zero bytes. It should also clear the art again on message screens while reusing one buffer,
 * and do nothing for a null or wrongly sized picture, with HD off, or on frames that are not
 * gameplay.
 */
#include <cstring>

#include "tests/hd/hd_test_support.h"

namespace {

// The game's picture: every pixel a colour made from its position, and one
// black pixel, so a copy shows exactly where it came from.
QImage game_picture() {
    // Red is x and green is y, so a copied pixel names its source position. Blue is 1 to 200 and
    // never zero, so no pixel is black except the one a test blackens. Alpha is 100 to 199, so a
    // copied pixel never matches `clear_pixel`.
    QImage image(640, 480, QImage::Format_RGBA8888);
    for (int y = 0; y < 480; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < 640; ++x) {
            row[4 * x] = static_cast<uchar>(x);
            row[4 * x + 1] = static_cast<uchar>(y);
            row[4 * x + 2] = static_cast<uchar>(1 + (x ^ y) % 200);
            row[4 * x + 3] = static_cast<uchar>(100 + x % 100);
        }
    }
    return image;
}

// Compares the four raw bytes at (x, y), which assumes 4-byte pixels in both images.
bool same_pixel(const QImage& a, const QImage& b, int x, int y) {
    return std::memcmp(a.constScanLine(y) + 4 * x, b.constScanLine(y) + 4 * x, 4) == 0;
}

bool clear_pixel(const QImage& image, int x, int y) {
    static const uchar zero[4] = {0, 0, 0, 0};
    return std::memcmp(image.constScanLine(y) + 4 * x, zero, 4) == 0;
}

class TransientArtTest : public HdFrameTest {};

}  // namespace

TEST_F(TransientArtTest, CopiesLitPixelsOfEmptyCellsAwayFromActors) {
    KitHdFrame frame = kit_hd_gameplay();
    // Boards are 20 cells wide, so index 5 * 20 + 5 is column 5 of row 5.
    frame.board[5 * 20 + 5] = 0;   // empty cells to look at
    frame.board[5 * 20 + 10] = 0;  // ... one of them under the player
    frame.board[5 * 20 + 6] = 46;  // food: never copied
    // Origin 40, 30 and tile 28 put the player's top-left corner on cell (10, 5).
    frame.actors[0].x = static_cast<int16_t>(40 + 10 * 28);
    frame.actors[0].y = static_cast<int16_t>(30 + 5 * 28);
    show(frame);
    ASSERT_TRUE(renderer_->supportedFrame());
    QImage picture = game_picture();
    // Three pixels into cell (5, 5), which is (183, 173).
    const int blackX = 40 + 5 * 28 + 3, blackY = 30 + 5 * 28 + 3;
    // Zeroes only the three colour bytes, so alpha stays non-zero and the pixel is not a clear
    // one.
    std::memset(picture.scanLine(blackY) + 4 * blackX, 0, 3);  // black but opaque
    renderer_->preserveTransientArtFromBitmap(&picture);
    const QImage& art = renderer_->transientArt();
    ASSERT_EQ(art.size(), QSize(640, 480));
    ASSERT_EQ(art.format(), QImage::Format_RGBA8888);
    const auto& actors = renderer_->actors();
    auto in_box = [&](int x, int y) {
        for (const HDActor& a : actors)
            if (x >= a.x - 6 && x < a.x + 34 && y >= a.y - 6 && y < a.y + 34) return true;
        return false;
    };
    int copied = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Integer division truncates toward zero, so x = 20 gives column 0; the explicit `x >=
            // 40` and `y >= 30` tests keep the left and top margins off the board.
            const int column = (x - 40) / 28, row = (y - 30) / 28;
            const bool onBoard = x >= 40 && y >= 30 && column < 20 && row < 15;
            const bool empty = onBoard && renderer_->board()[row * 20 + column] == 0;
            const bool expected = empty && !in_box(x, y) && !(x == blackX && y == blackY);
            if (expected) {
                ASSERT_TRUE(same_pixel(art, picture, x, y)) << x << "," << y;
                ++copied;
            } else {
                ASSERT_TRUE(clear_pixel(art, x, y)) << x << "," << y;
            }
        }
    // At least more than one full cell's worth of pixels was copied.
    EXPECT_GT(copied, 28 * 28);
}

TEST_F(TransientArtTest, EmptyUnderMessagesAndClearedEachCall) {
    const QImage picture = game_picture();
    KitHdFrame frame = kit_hd_gameplay();
    frame.board[5 * 20 + 5] = 0;
    show(frame);
    renderer_->preserveTransientArtFromBitmap(&picture);
    const int x = 40 + 5 * 28 + 10, y = 30 + 5 * 28 + 10;
    ASSERT_TRUE(same_pixel(renderer_->transientArt(), picture, x, y));
    // Kept so each later call can show that the same buffer was cleared, not reallocated.
    const uchar* firstBuffer = renderer_->transientArt().constBits();
    for (const char* preset : {"ready", "game-over", "name-entry", "completed"}) {
        SCOPED_TRACE(preset);
        KitHdFrame message = kit_hd_preset(preset);
        message.board[5 * 20 + 5] = 0;
        show(message);
        ASSERT_TRUE(renderer_->supportedFrame());
        renderer_->preserveTransientArtFromBitmap(&picture);
        EXPECT_TRUE(clear_pixel(renderer_->transientArt(), x, y));
        EXPECT_EQ(renderer_->transientArt().constBits(), firstBuffer) << "allocated once";
    }
}

TEST_F(TransientArtTest, DoesNothingUnlessDrawingGameplay) {
    const QImage picture = game_picture();
    KitHdFrame frame = kit_hd_gameplay();
    frame.board[5 * 20 + 5] = 0;
    show(frame);
    // Neither a null picture nor a 320 x 240 one creates the art.
    renderer_->preserveTransientArtFromBitmap(nullptr);
    const QImage wrongSize(320, 240, QImage::Format_RGBA8888);
    renderer_->preserveTransientArtFromBitmap(&wrongSize);
    EXPECT_TRUE(renderer_->transientArt().isNull());
    renderer_->setEnabled(false);
    renderer_->preserveTransientArtFromBitmap(&picture);
    EXPECT_TRUE(renderer_->transientArt().isNull());
    renderer_->setEnabled(true);
    show(kit_hd_title_menu());
    renderer_->preserveTransientArtFromBitmap(&picture);
    EXPECT_TRUE(renderer_->transientArt().isNull());
    show(kit_hd_preset("board-too-wide"));
    renderer_->preserveTransientArtFromBitmap(&picture);
    EXPECT_TRUE(renderer_->transientArt().isNull());
}
