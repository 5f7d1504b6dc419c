#include <QPainter>

#include "tests/hd/hd_paint_support.h"
#include "tests/hd/hd_test_support.h"
#include "tests/hd/scene_test_support.h"

namespace {

// Level 1 on the kit maze; level 2 an empty board, so where level 1 has a
// wall level 2 shows black. No figures, whose white eyes would confuse the
// search for a wall pixel. The snapshot is drawn at scale 2 and resampled,
// so its greys may differ by a step or two.
class CrossFadeTest : public HdFrameTest {
  protected:
    void SetUp() override {
        HdFrameTest::SetUp();
        renderer_->setClock([this] { return now_; });
        for (KitHdFrame* level : {&levelOne_, &levelTwo_})
            for (KitHdActor& actor : level->actors) actor.frameIndex = -1;
        levelTwo_.levelNumber = 2;
        levelTwo_.board.fill(0);
        show(levelOne_);
        oldScene_ = draw();
        wall_ = brightest(oldScene_);
        ASSERT_GT(qGray(oldScene_.pixel(wall_)), 150);
    }
    QImage draw() {
        return drawn_on(640, 480, 1, [&](QPainter& painter, const QRectF& bounds) {
            renderer_->drawInBounds(painter, bounds);
        });
    }
    // A wall pixel of the picture, away from the figures and the texts.
    static QPoint brightest(const QImage& image) {
        QPoint best(0, 0);
        for (int y = 240; y < 400; ++y)
            for (int x = 300; x < 600; ++x)
                if (qGray(image.pixel(x, y)) > qGray(image.pixel(best))) best = QPoint(x, y);
        return best;
    }
    int grey(const QImage& image) const { return qGray(image.pixel(wall_)); }
    // The old scene as drawn before the change.
    int oldGrey() const { return grey(oldScene_); }

    double now_ = 100;
    KitHdFrame levelOne_ = kit_hd_gameplay();
    KitHdFrame levelTwo_ = kit_hd_gameplay();
    QImage oldScene_;
    QPoint wall_;
};

}  // namespace

TEST_F(CrossFadeTest, TheOldSceneFadesOutOverTheNewOne) {
    show(levelTwo_);
    ASSERT_FALSE(renderer_->transitionImage().isNull());
    EXPECT_EQ(renderer_->transitionStart(), 100);
    const struct {
        double at;
        double oldShare;
    } rows[] = {{0, 1}, {0.09, 0.5}, {0.17, 1.0 / 18}};
    const int full = grey(draw());
    EXPECT_NEAR(full, oldGrey(), 8);  // the old scene, resampled from scale 2
    for (const auto& row : rows) {
        now_ = 100 + row.at;
        EXPECT_NEAR(grey(draw()), full * row.oldShare, 2) << row.at;
    }
    now_ = 100.18;
    EXPECT_EQ(grey(draw()), 0);
    EXPECT_TRUE(renderer_->transitionImage().isNull());
}

TEST_F(CrossFadeTest, UnsupportedGameplayHoldsTheSnapshotAndRestartsTheFade) {
    show(levelTwo_);
    KitHdFrame unsupported = levelTwo_;
    unsupported.tileSize = 7;
    show(unsupported);
    now_ = 100;
    const int full = grey(draw());
    EXPECT_NEAR(full, oldGrey(), 8);
    now_ = 100.5;
    EXPECT_EQ(grey(draw()), full);  // held whole, over the game's own picture
    show(levelTwo_);                // supported again: no new snapshot
    EXPECT_EQ(grey(draw()), full);  // the fade restarts from the last held frame
    now_ = 100.59;
    EXPECT_NEAR(grey(draw()), full / 2.0, 2);
}

TEST_F(CrossFadeTest, AnUnsupportedStretchOfASecondDropsTheSnapshot) {
    show(levelTwo_);
    KitHdFrame unsupported = levelTwo_;
    unsupported.board[5] = 81;
    show(unsupported);
    now_ = 100.1;
    const int full = grey(draw());
    EXPECT_NEAR(full, oldGrey(), 8);
    now_ = 101.09;
    EXPECT_EQ(grey(draw()), full);
    now_ = 101.1;
    EXPECT_TRUE(all_transparent(draw()));  // the game's own picture shows
    EXPECT_TRUE(renderer_->transitionImage().isNull());
}

TEST_F(CrossFadeTest, WithHdOffNothingIsDrawnAndTheSnapshotIsKept) {
    show(levelTwo_);
    renderer_->setEnabled(false);
    now_ = 105;
    EXPECT_TRUE(all_transparent(draw()));
    EXPECT_FALSE(renderer_->transitionImage().isNull());
    renderer_->setEnabled(true);
    draw();
    EXPECT_TRUE(renderer_->transitionImage().isNull());  // long faded out
}

TEST_F(CrossFadeTest, WhichChangesTakeASnapshot) {
    using Change = void (*)(KitHdFrame&);
    const struct {
        const char* name;
        KitHdFrame (*first)();
        Change change;
        bool firstSupported;
        bool snapshot;
    } rows[] = {
        {"help page turns", [] { return kit_hd_help_page(0); }, [](KitHdFrame& f) { f.page = 1; }, true,
         false},
        {"title to gameplay", kit_hd_title_menu, [](KitHdFrame& f) { f = kit_hd_gameplay(); }, true, true},
        {"title unsupported, then gameplay", kit_hd_title_menu, [](KitHdFrame& f) { f = kit_hd_gameplay(); },
         false, false},
        {"food eaten", kit_hd_gameplay, [](KitHdFrame& f) { f.board[21] = 0; }, true, false},
        {"gameplay to Hall Of Fame", kit_hd_gameplay, [](KitHdFrame& f) { f = kit_hd_hall_of_fame(); }, true,
         true},
        {"level after an unsupported frame", kit_hd_gameplay, [](KitHdFrame& f) { f.levelNumber = 9; }, false,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto renderer = kit_renderer();
        GuestMemoryFixture first, second;
        KitHdFrame frame = row.first();
        kit_write_hd_frame(first, frame);
        renderer->updateWithState(&first.state());
        if (!row.firstSupported) renderer->updateWithState(nullptr);
        row.change(frame);
        kit_write_hd_frame(second, frame);
        renderer->updateWithState(&second.state());
        EXPECT_EQ(!renderer->transitionImage().isNull(), row.snapshot);
    }
}

TEST_F(CrossFadeTest, TheSnapshotShowsThePreviousMenuScreen) {
    auto renderer = kit_renderer();
    GuestMemoryFixture title, game;
    kit_write_hd_frame(title, kit_hd_title_menu());
    kit_write_hd_frame(game, kit_hd_gameplay());
    renderer->updateWithState(&title.state());
    renderer->updateWithState(&game.state());
    const QImage& snapshot = renderer->transitionImage();
    ASSERT_EQ(snapshot.size(), QSize(1280, 960));
    EXPECT_EQ(snapshot.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_GT(opaque_bounds(snapshot, 2, 0).width(), 639);  // the menu's black background fills it
}
