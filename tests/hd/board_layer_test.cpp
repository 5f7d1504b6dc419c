// The gameplay board layer: a frame composed over the cached layer must be the
// picture the scene gave when it composited every layer straight onto the
// target (pixel-equal where the window is a whole multiple of 640 x 480,
// within one grey level elsewhere), and a change of items repaints only their
// cells.
#include <QPainter>
#include <map>

#include "hd/paint_helpers.h"
#include "hd/raster_image.h"
#include "hd/scene_rules.h"
#include "tests/hd/hd_test_support.h"
#include "tests/hd/scene_test_support.h"
#include "tests/kit/qt/image_difference.h"

namespace {

const QRectF kPicture(0, 0, 640, 480);

// The scene as it was composited before the board layer: the wall image and
// every item tile, figure and text straight onto the target, each cached
// image at the raster scale scaled with smoothing where the size needs it.
class DirectComposition {
  public:
    // Into a width x height target at `ratio`, over `within` (the whole target when empty).
    QImage draw(MazzleHDRenderer& renderer, double width, double height, double ratio, QRectF within = {}) {
        return drawn_on(width, height, ratio, [&](QPainter& painter, const QRectF& whole) {
            const QRectF bounds = within.isEmpty() ? whole : within;
            const int64_t s = hd_raster::rasterScale(painter, bounds, 640);
            const QImage& walls = wallImage(renderer, s);
            painter.translate(bounds.topLeft());
            painter.scale(bounds.width() / 640, bounds.height() / 480);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            hd_raster::composite(painter, walls, kPicture);
            const double t = renderer.tileSize();
            for (int i = 0; i < 300; ++i) {
                const int code = renderer.board()[size_t(i)];
                if (!hd_scene::isItemTile(code)) continue;
                const QImage tile = cell(s, [&](QPainter& p) { renderer.paintTile(p, code); });
                hd_raster::composite(
                    painter, tile,
                    QRectF(renderer.originX() + (i % 20) * t, renderer.originY() + (i / 20) * t, t, t));
            }
            for (int slot = 5; slot >= 0; --slot) {
                const HDActor& actor = renderer.actors()[size_t(slot)];
                if (actor.frame < 0) continue;
                const int phase = slot == 0 ? hd_scene::playerPhase(actor.x, actor.y) : 0;
                const QImage figure = cell(s, [&](QPainter& p) {
                    if (actor.base == hd_scene::kPopupBase) {
                        const QString label = hd_scene::popupLabel(actor.frame);
                        if (!label.isEmpty()) hd_paint::menuText(p, label, 14, 14, 10, Qt::white);
                    } else if (slot == hd_scene::kBonusSlot) {
                        if (const auto kind = hd_scene::bonusKind(actor.base))
                            renderer.paintBonus(p, *kind, actor.frame);
                    } else {
                        renderer.paintActor(p, slot, phase);
                    }
                });
                hd_raster::composite(painter, figure, QRectF(actor.x, actor.y, t, t));
            }
            hd_paint::caption(painter, renderer.hudLevel(), 38, 453, 10);
            hd_paint::caption(painter, renderer.hudFood() + QLatin1Char(' ') + renderer.hudLives(), 216, 453,
                              10);
            hd_paint::caption(painter, renderer.hudScore(), 414, 453, 10);
            renderer.paintMusicAtY(painter, 2);
            renderer.paintTransition(painter);
        });
    }

  private:
    static QImage cell(int64_t s, const std::function<void(QPainter&)>& paint) {
        return hd_raster::rasterImage(s, paint, 28, 28);
    }
    // Painted once per scale and board geometry: every preset shares the kit's walls.
    const QImage& wallImage(MazzleHDRenderer& renderer, int64_t s) {
        const auto key = std::make_pair(s, renderer.tileSize());
        auto found = walls_.find(key);
        if (found == walls_.end())
            found = walls_
                        .emplace(key, hd_raster::rasterImage(
                                          s, [&](QPainter& p) { renderer.paintWalls(p); }, 640, 480))
                        .first;
        return found->second;
    }
    std::map<std::pair<int64_t, double>, QImage> walls_;
};

struct Display {
    double width, height, ratio;
    bool whole;  // a whole multiple of 640 x 480 in device pixels
};

class BoardLayerTest : public HdFrameTest {
  protected:
    QImage draw(double width, double height, double ratio) {
        return drawn_on(width, height, ratio, [&](QPainter& painter, const QRectF& bounds) {
            renderer_->drawInBounds(painter, bounds);
        });
    }
    DirectComposition direct_;
};

// The kit's gameplay frame on a board of 20-unit cells, centred.
KitHdFrame smaller_board() {
    KitHdFrame frame = kit_hd_gameplay();
    for (KitHdActor& actor : frame.actors) {
        actor.x = static_cast<int16_t>(120 + (actor.x - frame.originX) * 20 / frame.tileSize);
        actor.y = static_cast<int16_t>(60 + (actor.y - frame.originY) * 20 / frame.tileSize);
    }
    frame.tileSize = 20;
    frame.originX = 120;
    frame.originY = 60;
    return frame;
}

}  // namespace

TEST_F(BoardLayerTest, EveryGameplayPresetIsTheDirectlyCompositedPicture) {
    // Every preset on a whole and a fractional size; one of them on more.
    const std::vector<Display> everyPreset = {{640, 480, 1, true}, {960, 720, 1, false}};
    const std::vector<Display> more = {
        {640, 480, 2, true}, {1024, 768, 1, false}, {800, 480, 1, false}, {700, 520, 1.5, false}};
    std::vector<std::pair<std::string, KitHdFrame>> frames;
    for (const KitHdPreset& preset : kit_hd_presets())
        if (std::string(preset.presentationState) != "menu" &&
            std::string(preset.presentationState) != "unsupported")
            frames.emplace_back(preset.name, preset.make());
    frames.emplace_back("gameplay-tile-20", smaller_board());
    ASSERT_GE(frames.size(), 10u);
    for (const auto& [name, frame] : frames) {
        show(frame);
        ASSERT_TRUE(renderer_->supportedFrame()) << name;
        std::vector<Display> displays = everyPreset;
        if (name == "bonus-apple") displays.insert(displays.end(), more.begin(), more.end());
        for (const Display& display : displays) {
            SCOPED_TRACE(name + " at " + std::to_string(int(display.width)) + "x" +
                         std::to_string(int(display.height)) + "@" + std::to_string(display.ratio));
            const QImage layered = draw(display.width, display.height, display.ratio);
            ASSERT_FALSE(renderer_->boardLayer().isNull());
            const ImageDifference d = image_difference(
                layered, direct_.draw(*renderer_, display.width, display.height, display.ratio));
            EXPECT_LE(d.largest, display.whole ? 0 : 1);
        }
    }
}

TEST_F(BoardLayerTest, AtFourTimesTheSizeThePictureIsStillTheSame) {
    show(kit_hd_bonus(2, 5));
    const QImage layered = draw(1280, 960, 2);
    EXPECT_EQ(renderer_->boardLayer().size(), QSize(2560, 1920));
    EXPECT_EQ(image_difference(layered, direct_.draw(*renderer_, 1280, 960, 2)).largest, 0);
}

TEST_F(BoardLayerTest, EatenItemsRepaintOnlyTheirCells) {
    const Display displays[] = {{640, 480, 2, true}, {960, 720, 1, false}};
    for (const Display& display : displays) {
        SCOPED_TRACE(display.width * display.ratio);
        KitHdFrame frame = kit_hd_gameplay();
        show(frame);
        draw(display.width, display.height, display.ratio);
        const qint64 layer = renderer_->boardLayer().cacheKey();
        draw(display.width, display.height, display.ratio);
        EXPECT_TRUE(renderer_->boardRepainted().isEmpty());  // nothing changed: the layer as it was
        // Two items eaten: one food dot and one of the other item tiles.
        std::vector<int> eaten;
        for (int i = 0; i < 300 && eaten.size() < 2; ++i)
            if (hd_scene::isItemTile(frame.board[size_t(i)]) &&
                (eaten.empty() || frame.board[size_t(i)] != frame.board[size_t(eaten[0])]))
                eaten.push_back(i);
        ASSERT_EQ(eaten.size(), 2u);
        for (int i : eaten) frame.board[size_t(i)] = 0;
        show(frame);
        const QImage after = draw(display.width, display.height, display.ratio);
        EXPECT_EQ(renderer_->boardLayer().cacheKey() >> 32, layer >> 32);  // the same image, painted in place
        const double unit = display.width * display.ratio / 640;
        QRegion cells;
        for (int i : eaten)
            cells += QRectF((40 + (i % 20) * 28) * unit, (30 + (i / 20) * 28) * unit, 28 * unit, 28 * unit)
                         .toAlignedRect()
                         .adjusted(-2, -2, 2, 2);
        EXPECT_FALSE(renderer_->boardRepainted().isEmpty());
        EXPECT_TRUE((renderer_->boardRepainted() - cells).isEmpty());
        // The same picture as a renderer that never saw the items.
        auto fresh = kit_renderer();
        fresh->updateWithState(&memory_->state());
        const QImage whole =
            drawn_on(display.width, display.height, display.ratio,
                     [&](QPainter& painter, const QRectF& bounds) { fresh->drawInBounds(painter, bounds); });
        EXPECT_EQ(image_difference(renderer_->boardLayer(), fresh->boardLayer()).largest, 0);
        EXPECT_EQ(image_difference(after, whole).largest, 0);
    }
}

TEST_F(BoardLayerTest, AWallRebuildOrAResizePaintsTheWholeLayer) {
    KitHdFrame frame = kit_hd_gameplay();
    show(frame);
    draw(640, 480, 1);
    EXPECT_EQ(renderer_->boardRepainted().boundingRect(), QRect(0, 0, 640, 480));
    draw(960, 720, 1);  // the same raster scale, another device size
    EXPECT_EQ(renderer_->boardLayer().size(), QSize(960, 720));
    EXPECT_EQ(renderer_->boardRepainted().boundingRect(), QRect(0, 0, 960, 720));
    frame.board[0] = 0;  // a wall corner goes
    show(frame);
    draw(960, 720, 1);
    EXPECT_EQ(renderer_->boardRepainted().boundingRect(), QRect(0, 0, 960, 720));
}

TEST_F(BoardLayerTest, OffWholePixelsTheBoardIsCompositedDirectly) {
    show(kit_hd_gameplay());
    const QImage image = drawn_on(641, 481, 1, [&](QPainter& painter, const QRectF&) {
        renderer_->drawInBounds(painter, QRectF(0.5, 0.5, 640, 480));
    });
    EXPECT_TRUE(renderer_->boardLayer().isNull());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);      // the half-covered edge stays partly transparent
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));  // the walls' black background
    EXPECT_EQ(
        image_difference(image, direct_.draw(*renderer_, 641, 481, 1, QRectF(0.5, 0.5, 640, 480))).largest,
        0);
}
