/*
 * Checks how the HD scene renderer builds and reuses its caches and what it paints. SceneTest
 * extends HdFrameTest: frames are given through the fixture's show, and draw paints the renderer
 * into an image of given logical size and device ratio. The tests then look at the art cache, the
 * wall image and the transition snapshot. A cache entry counts as kept or rerendered by comparing
 * QImage cacheKey values from before and after an update or a resize. SceneRules tests the pure
 * helpers: player phase, bonus kind, popup labels and editor tile keys.
 */
#include <QPainter>
#include <algorithm>
#include <optional>
#include <vector>

#include "hd/scene_rules.h"
#include "tests/hd/hd_paint_support.h"
#include "tests/hd/hd_test_support.h"
#include "tests/hd/scene_test_support.h"

namespace {

class SceneTest : public HdFrameTest {
  protected:
    // Returns the whole target so tests can read pixels or just trigger cache building at a given
    // raster scale.
    QImage draw(double width, double height, double ratio) {
        return drawn_on(width, height, ratio, [&](QPainter& painter, const QRectF& bounds) {
            renderer_->drawInBounds(painter, bounds);
        });
    }
    // The cached cell of the first key of this kind (and first value), or null.
    const QImage* art(HDArtKey::Kind kind, std::optional<int32_t> a = std::nullopt) const {
        // Takes the first match in forEach's order and ignores later ones; `a` narrows the match
        // only when given.
        const QImage* found = nullptr;
        renderer_->artCache().forEach([&](const HDArtKey& key, const QImage& image) {
            if (!found && key.kind == kind && (!a || key.a == *a)) found = &image;
        });
        return found;
    }
    // Pairs each key with its image's cacheKey, so a later snapshot can tell an entry that was
    // kept from one that was rerendered.
    std::vector<std::pair<HDArtKey, qint64>> artKeys() const {
        std::vector<std::pair<HDArtKey, qint64>> keys;
        renderer_->artCache().forEach(
            [&](const HDArtKey& key, const QImage& image) { keys.emplace_back(key, image.cacheKey()); });
        return keys;
    }
    qint64 tileCacheKey(int code) const {
        const QImage* tile = renderer_->artCache().peek(hd_scene::tileKey(code));
        // 0 stands for "not cached", so a test asserting non-zero first checks that the tile
        // exists.
        return tile ? tile->cacheKey() : 0;
    }
};

}  // namespace

TEST(SceneRules, PlayerPhaseBonusKindAndPopupLabels) {
    EXPECT_EQ(hd_scene::playerPhase(0, 0), 0);
    EXPECT_EQ(hd_scene::playerPhase(4, 5), 6);  // trunc(|sin 1.62| x 7)
    EXPECT_EQ(hd_scene::playerPhase(-4, -5), 6);
    EXPECT_LE(hd_scene::playerPhase(2147483647, 2147483647), 7);  // summed without overflow
    // Every sum in -200..200 must map into the phase range 0..7.
    for (int32_t sum = -200; sum <= 200; ++sum) {
        const int phase = hd_scene::playerPhase(sum, 0);
        EXPECT_GE(phase, 0);
        EXPECT_LE(phase, 7);
    }
    // Bases 9001 to 13999 map to kinds 0..3 (10000 is 0, 12500 is 2, 13999 is 3); 8999, 14000 and
    // both extremes give no kind.
    const struct {
        int32_t base;
        std::optional<int> kind;
    } kinds[] = {{10000, 0},
                 {13999, 3},
                 {9001, 0},
                 {12500, 2},
                 {14000, std::nullopt},
                 {8999, std::nullopt},
                 {-2147483647, std::nullopt},
                 {2147483647, std::nullopt}};
    for (const auto& row : kinds) EXPECT_EQ(hd_scene::bonusKind(row.base), row.kind) << row.base;
    // Frames 0..7 have score labels; 8, 9 and the negative frame give an empty label.
    const char* labels[] = {"500", "1000", "1500", "2000", "200", "400", "800", "1600", "", ""};
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(hd_scene::popupLabel(frame), QLatin1String(labels[frame]));
    EXPECT_TRUE(hd_scene::popupLabel(-1).isEmpty());
    EXPECT_EQ(hd_scene::editorTileKey(80, 3), QStringLiteral("80:3"));
}

TEST_F(SceneTest, NothingIsDrawnWhenUnsupportedOrOff) {
    // An unsupported board, and later a disabled renderer, leave every pixel transparent;
    // re-enabling draws opaque again.
    show(kit_hd_preset("board-too-wide"));
    EXPECT_TRUE(all_transparent(draw(640, 480, 1)));
    show(kit_hd_gameplay());
    renderer_->setEnabled(false);
    EXPECT_TRUE(all_transparent(draw(640, 480, 1)));
    renderer_->setEnabled(true);
    const QImage image = draw(640, 480, 1);
    EXPECT_EQ(qAlpha(pixel_at(image, 5, 5)), 255);  // the walls' black background
}

TEST_F(SceneTest, MenusAreDrawnDirectlyWithoutTouchingTheCaches) {
    show(kit_hd_title_menu());
    const QImage image = draw(640, 480, 1);
    // A menu is painted straight to the target: no wall image is built, the art cache stays empty
    // and the presentation scale stays 1.
    EXPECT_EQ(pixel_at(image, 2, 2), qRgb(0, 0, 0));
    EXPECT_GT(opaque_bounds(image, 1).width(), 600);
    EXPECT_TRUE(renderer_->wallImage().isNull());
    EXPECT_EQ(renderer_->artCache().size(), 0);
    EXPECT_EQ(renderer_->presentationScale(), 1);
}

TEST_F(SceneTest, ResizesKeepTheCachesUnlessTheRasterScaleChanges) {
    show(kit_hd_gameplay());
    // Ratio 2 at 640 wide gives scale 2 × 640 / 640 = 2, so the wall image is 640 × 2 by 480 × 2.
    draw(640, 480, 2);
    ASSERT_EQ(renderer_->rasterScale(), 2);
    ASSERT_EQ(renderer_->wallImage().size(), QSize(1280, 960));
    const qint64 walls = renderer_->wallImage().cacheKey();
    const auto art = artKeys();
    ASSERT_FALSE(art.empty());
    draw(600, 450, 2);  // 1.875 rounds up to 2
    EXPECT_EQ(renderer_->wallImage().cacheKey(), walls);
    EXPECT_EQ(artKeys(), art);
    // 2 × 1280 / 640 = 4, so the walls rebuild at 2560 x 1920 and a 28-unit tile becomes 28 × 4 =
    // 112 pixels.
    draw(1280, 960, 2);
    EXPECT_EQ(renderer_->rasterScale(), 4);
    EXPECT_EQ(renderer_->wallImage().size(), QSize(2560, 1920));
    ASSERT_NE(renderer_->artCache().peek(hd_scene::tileKey(46)), nullptr);
    EXPECT_EQ(renderer_->artCache().peek(hd_scene::tileKey(46))->size(), QSize(112, 112));
    // Only entries still cached after the rescale are checked; each must have a new cacheKey.
    for (const auto& [key, cacheKey] : art) {
        const QImage* now = renderer_->artCache().peek(key);
        if (now) {
            EXPECT_NE(now->cacheKey(), cacheKey) << key.kind << ":" << key.a;
        }
    }
}

TEST_F(SceneTest, AWallRebuildRerendersTheWallsAndEmptiesTheArtCache) {
    KitHdFrame frame = kit_hd_gameplay();
    show(frame);
    draw(640, 480, 1);
    const qint64 walls = renderer_->wallImage().cacheKey();
    const qint64 food = tileCacheKey(47);
    ASSERT_NE(food, 0);
    // Changing a wall code invalidates the walls at once (null before the next draw); the next
    // draw rebuilds them and the item tile 47 with them.
    frame.board[0] = 0;  // a wall corner goes
    show(frame);
    EXPECT_TRUE(renderer_->wallImage().isNull());
    draw(640, 480, 1);
    EXPECT_NE(renderer_->wallImage().cacheKey(), walls);
    EXPECT_NE(tileCacheKey(47), food);
}

TEST_F(SceneTest, ASnapshotIsRenderedAtMostAtScaleTwoFromTheCachesAsTheyAre) {
    const struct {
        double width, ratio;
        int64_t presentation;
        QSize snapshot;
    } rows[] = {{640, 1, 1, QSize(640, 480)},
                {640, 2, 2, QSize(1280, 960)},
                {1280, 2, 4, QSize(1280, 960)},
                {1920, 2, 6, QSize(1280, 960)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.presentation);
        KitHdFrame frame = kit_hd_gameplay();
        show(frame);
        draw(row.width, row.width * 0.75, row.ratio);
        ASSERT_EQ(renderer_->presentationScale(), row.presentation);
        const qint64 walls = renderer_->wallImage().cacheKey();
        const qint64 food = tileCacheKey(47);
        // A new level number makes the update take a snapshot into transitionImage; the scene
        // caches must survive it untouched.
        frame.levelNumber = static_cast<int16_t>(frame.levelNumber + 1);
        show(frame);
        EXPECT_EQ(renderer_->transitionImage().size(), row.snapshot);
        // The scene's caches stay at the presentation's scale.
        EXPECT_EQ(renderer_->rasterScale(), row.presentation);
        EXPECT_EQ(renderer_->wallImage().cacheKey(), walls);
        EXPECT_EQ(tileCacheKey(47), food);
        // The snapshot shows the board: the walls' black and some bright wall pixels.
        const QImage& snapshot = renderer_->transitionImage();
        EXPECT_EQ(snapshot.pixel(2, 2), qRgb(0, 0, 0));
        // snapshot.width() / 640 is the snapshot's own scale (1 or 2), so the board rect is
        // measured in units either way.
        EXPECT_GT(mean_grey(snapshot, snapshot.width() / 640.0, QRectF(40, 30, 560, 420)), 4);
    }
}

TEST_F(SceneTest, ItemTilesAreCachedByCodeAndPlacedOnTheBoard) {
    KitHdFrame frame = kit_hd_gameplay();
    frame.board.fill(0);
    // Board indices run 20 to a row, so 21 is column 1, row 1; the two 76 cells must share one
    // cache entry.
    frame.board[0] = 46;   // column 0, row 0
    frame.board[21] = 76;  // column 1, row 1
    frame.board[22] = 76;
    frame.board[23] = 44;  // a wall code, no item art
    frame.actors[0].frameIndex = -1;
    show(frame);
    const QImage image = draw(640, 480, 2);
    std::vector<int> tiles;
    renderer_->artCache().forEach([&](const HDArtKey& key, const QImage&) {
        if (key.kind == HDArtKey::kTile) tiles.push_back(key.a);
    });
    std::sort(tiles.begin(), tiles.end());
    // Only item codes get tile art: 44 is absent, and 76 appears once despite two cells.
    EXPECT_EQ(tiles, std::vector<int>({46, 76}));
    // The golden ball in the middle of cell 0 (origin 40, 30), none in the empty cell beside it.
    const QRgb gold = pixel_at(image, 40 + 14, 30 + 14);
    EXPECT_GT(qRed(gold), 120);
    EXPECT_GT(qGreen(gold), 80);
    EXPECT_LT(qBlue(gold), 60);
    EXPECT_EQ(pixel_at(image, 40 + 28 + 14, 30 + 14), qRgb(0, 0, 0));
}

TEST_F(SceneTest, ActorsByFrameAndTheirCacheKeys) {
    KitHdFrame frame = kit_hd_gameplay();
    frame.actors[0].x = 4;  // x + y = 9: phase 6
    frame.actors[0].y = 5;
    frame.actors[3].frameIndex = -1;
    show(frame);
    const QImage image = draw(640, 480, 1);
    const HDActor& player = renderer_->actors()[0];
    // The player key is built from the actor's direction and phase 6, the phase for x + y = 9.
    EXPECT_NE(renderer_->artCache().peek(HDArtKey{HDArtKey::kPlayer, player.direction, 6}), nullptr);
    // Actor 3, given frame index -1, gets no art key.
    EXPECT_EQ(art(HDArtKey::kGhost, 3), nullptr);
    EXPECT_EQ(art(HDArtKey::kBonus), nullptr);  // the bonus slot shows nothing
    EXPECT_NE(art(HDArtKey::kGhost, 1), nullptr);
    // The player's yellow ball at (4, 5), drawn over everything.
    const QRgb ball = pixel_at(image, 4 + 10, 5 + 18);
    EXPECT_GT(qRed(ball), 150);
    EXPECT_GT(qGreen(ball), 100);
    EXPECT_LT(qBlue(ball), 80);
}

TEST_F(SceneTest, BonusSlotCellsByBaseAndPopupFrames) {
    const struct {
        int32_t spriteBase;
        int16_t frame;
        bool drawn;
    } rows[] = {{13999, 0, true}, {9001, 0, true}, {14000, 0, false}, {int32_t(-2147483647), 0, false},
                {128, 4, true},   {128, 8, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.spriteBase);
        SCOPED_TRACE(row.frame);
        KitHdFrame frame = kit_hd_gameplay();
        // The signed base is stored through uint32_t, so -2147483647 reaches the renderer as its
        // two's-complement bit pattern.
        frame.actors[5].spriteBase = static_cast<uint32_t>(row.spriteBase);
        frame.actors[5].frameIndex = 0;
        frame.actors[5].frames = {{row.frame, 0}};
        show(frame);
        draw(640, 480, 1);
        // actorKey recomputes the key the draw used, so the entry can be looked up even when it
        // holds a transparent image.
        const HDArtKey key = hd_scene::actorKey(5, renderer_->actors()[5], 0);
        const QImage* cell = renderer_->artCache().peek(key);
        ASSERT_NE(cell, nullptr);  // a transparent cell still takes its entry
        EXPECT_EQ(!all_transparent(*cell), row.drawn);
    }
}

TEST_F(SceneTest, ThePopupShowsItsLabelInWhite) {
    show(kit_hd_score_popup(4));
    // Ratio 4 gives a 112-pixel cell; opaque_bounds and mean_grey take that 4 to report in the
    // cell's 28 units.
    draw(640, 480, 4);
    const QImage* cell = art(HDArtKey::kPopup, 4);
    ASSERT_NE(cell, nullptr);
    const QRectF text = opaque_bounds(*cell, 4, 200);
    // "200" centred on (14, 14), wider than tall.
    EXPECT_NEAR(text.center().x(), 14, 1.5);
    EXPECT_NEAR(text.center().y(), 14, 2.5);
    EXPECT_GT(text.width(), text.height());
    EXPECT_GT(mean_grey(*cell, 4, text), 200);
}

TEST_F(SceneTest, TheTransientArtOverlaysEmptyCells) {
    show(kit_hd_gameplay());
    // A flat cyan bitmap marks every pixel taken from the game, so an overlaid empty cell shows
    // exactly that colour.
    QImage game(640, 480, QImage::Format_RGBA8888);
    game.fill(QColor(0, 200, 255));
    renderer_->preserveTransientArtFromBitmap(&game);
    const QImage image = draw(640, 480, 1);
    // Find an empty cell away from the actors: its middle shows the game's pixels.
    const auto& board = renderer_->board();
    int shown = 0;
    for (int i = 0; i < 300; ++i) {
        if (board[static_cast<size_t>(i)] != 0) continue;
        // 300 cells are 20 columns by 15 rows of 28 units from (40, 30); x and y are a cell's
        // middle.
        const double x = 40 + (i % 20) * 28 + 14, y = 30 + (i / 20) * 28 + 14;
        bool nearActor = false;
        for (const HDActor& a : renderer_->actors())
            nearActor |= x >= a.x - 6 && x < a.x + 34 && y >= a.y - 6 && y < a.y + 34;
        if (nearActor) continue;
        EXPECT_EQ(pixel_at(image, x, y), qRgb(0, 200, 255)) << i;
        ++shown;
    }
    EXPECT_GT(shown, 0);
}

TEST_F(SceneTest, DrawingAndSnapshotsLeaveGuestMemoryUnchanged) {
    QImage game(640, 480, QImage::Format_RGBA8888);
    game.fill(Qt::white);
    for (const KitHdPreset& preset : kit_hd_presets()) {
        SCOPED_TRACE(preset.name);
        KitHdFrame frame = preset.make();
        show(frame);
        renderer_->preserveTransientArtFromBitmap(&game);
        draw(640, 480, 2);
        // The next level: a snapshot of this scene is taken during the update.
        frame.screen = 2;
        frame.levelNumber = static_cast<int16_t>(frame.levelNumber + 1);
        kit_write_hd_frame(*memory_, frame);
        // Guest memory is copied after the frame is written and before the update, snapshot and
        // draws, so any write by them fails the comparison.
        const std::vector<uint8_t> written = memory_->memory();
        renderer_->updateWithState(&memory_->state());
        renderer_->preserveTransientArtFromBitmap(&game);
        draw(640, 480, 1);
        EXPECT_EQ(memory_->memory(), written);
    }
}
