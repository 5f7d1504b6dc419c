/*
 * Tests how the HD renderer turns guest memory into its frame model. Most cases write a kit frame
 * into fresh guest memory with the fixture's show() and then read the renderer's getters: whether
 * the frame is supported, the screen, the board, the actors, the HUD texts, the message flags and
 * the records. Some cases write the fields themselves and call updateWithState directly. The
 * renderer object lasts for a whole test while memory is replaced per update, so a later row can
 * see what an earlier update left behind. Several tests use that to check what an update that does
 * not succeed keeps. Tables of rows pin down the exact edges of each accepted range.
 */
#include <cstring>

#include "guest/game/game_globals.h"
#include "tests/hd/hd_test_support.h"

namespace {

// The state of `memory` seen through a window starting at `base` with `size` bytes.
GuestState window(GuestMemoryFixture& memory, uint32_t base, uint32_t size) {
    GuestState s = memory.state();
    // Points bytes at the fixture's own byte for base, so bytes[0] is the guest byte at base and
    // the renderer sees only size bytes from there. base is expected at or above kGuestBase, since
    // the offset is an unsigned subtraction.
    s.bytes = memory.memory().data() + (base - kGuestBase);
    s.base = base;
    s.size = size;
    return s;
}

}  // namespace

TEST_F(HdFrameTest, EveryPresetIsNamedAsExpectedAndLeavesMemoryUnchanged) {
    for (const KitHdPreset& preset : kit_hd_presets()) {
        SCOPED_TRACE(preset.name);
        memory_ = std::make_unique<GuestMemoryFixture>();
        kit_write_hd_frame(*memory_, preset.make());
        // The whole of guest memory is copied before the update and compared after it, so
        // updateWithState must only read.
        const std::vector<uint8_t> before = memory_->memory();
        renderer_->updateWithState(&memory_->state());
        EXPECT_EQ(renderer_->presentationState().toStdString(), preset.presentationState);
        // supportedFrame must be true exactly when the state name is anything but "unsupported".
        EXPECT_EQ(renderer_->supportedFrame(), std::strcmp(preset.presentationState, "unsupported") != 0);
        EXPECT_TRUE(memory_->memory() == before) << "the update wrote guest memory";
    }
}

TEST_F(HdFrameTest, CheckedRangeMustLieInMemory) {
    show(kit_hd_gameplay());
    ASSERT_TRUE(renderer_->supportedFrame());
    kit_write_hd_frame(*memory_, kit_hd_title_menu());
    struct Row {
        const char* name;
        uint32_t base, size;
        bool supported;
    };
    // The first supported row starts at kGuestBase and ends exactly at the range's end. The second
    // starts at inPlay and runs 0x3CD bytes, to 0x1002CF90. A window that starts one byte after
    // inPlay, or ends one byte before the end, is refused.
    const std::vector<Row> rows = {
        {"starts one byte after inPlay", 0x1002CBC4u, 0x10000u, false},
        {"ends one byte early", kGuestBase, 0x2CF8Fu, false},
        {"ends exactly at the range's end", kGuestBase, 0x2CF90u, true},
        {"starts exactly at inPlay", 0x1002CBC3u, 0x3CDu, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        show(kit_hd_gameplay());  // back to screen 2
        // Memory now holds a title-menu frame on screen 1 while the renderer still shows screen 2
        // from the last update. The screen reported after the windowed update therefore tells
        // whether the window was accepted.
        kit_write_hd_frame(*memory_, kit_hd_title_menu());
        const GuestState state = window(*memory_, row.base, row.size);
        renderer_->updateWithState(&state);
        EXPECT_EQ(renderer_->supportedFrame(), row.supported);
        EXPECT_EQ(renderer_->screen(), row.supported ? 1 : 2) << "an unsupported range keeps the screen";
    }
    // A null state, and a state whose bytes pointer is null, both leave the frame unsupported. The
    // title-menu show in between makes the second check start from a supported frame.
    renderer_->updateWithState(nullptr);
    EXPECT_FALSE(renderer_->supportedFrame());
    GuestState noBytes = memory_->state();
    noBytes.bytes = nullptr;
    show(kit_hd_title_menu());
    renderer_->updateWithState(&noBytes);
    EXPECT_FALSE(renderer_->supportedFrame());
}

TEST_F(HdFrameTest, MenuScreensNeedNothingElse) {
    // Zeroed memory with only the screen word set: screens 1, 3 and 5 are supported with nothing
    // else written, and 0, 2, 4, 6 and -1 are not. screen() reports the value either way,
    // including -1, which is written as 0xFFFF.
    for (const int16_t screen : {0, 1, 2, 3, 4, 5, 6, -1}) {
        SCOPED_TRACE(screen);
        memory_ = std::make_unique<GuestMemoryFixture>();
        memory_->write16(game_globals::screen.address, static_cast<uint16_t>(screen));
        renderer_->updateWithState(&memory_->state());
        EXPECT_EQ(renderer_->supportedFrame(), screen == 1 || screen == 3 || screen == 5);
        EXPECT_EQ(renderer_->screen(), screen);
    }
}

TEST_F(HdFrameTest, BoardMustFitThePicture) {
    struct Row {
        int16_t t, x, y;
        bool supported;
    };
    // Tile sizes 8 and 28 are accepted; 7 and 29 are refused even at origin 0. With 28-unit tiles,
    // an origin of 80 across and 60 down is accepted, and 81 across or 61 down is refused.
    // Negative origins are refused.
    const std::vector<Row> rows = {
        {7, 0, 0, false},   {8, 0, 0, true},   {28, 80, 60, true}, {28, 81, 0, false},
        {28, 0, 61, false}, {29, 0, 0, false}, {24, -1, 0, false}, {24, 0, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "T " << row.t << " X " << row.x << " Y " << row.y);
        KitHdFrame frame = kit_hd_gameplay();
        frame.tileSize = row.t;
        frame.originX = row.x;
        frame.originY = row.y;
        show(frame);
        EXPECT_EQ(renderer_->supportedFrame(), row.supported);
        // The geometry getters are compared only for accepted rows.
        if (row.supported) {
            EXPECT_EQ(renderer_->tileSize(), row.t);
            EXPECT_EQ(renderer_->originX(), row.x);
            EXPECT_EQ(renderer_->originY(), row.y);
        }
    }
}

TEST_F(HdFrameTest, CodeAbove80IsUnsupportedButCopied) {
    KitHdFrame frame = kit_hd_gameplay();
    // Code 81 in the last cell makes the frame unsupported, yet the whole board is still copied
    // into the renderer.
    frame.board[299] = 81;
    show(frame);
    EXPECT_FALSE(renderer_->supportedFrame());
    EXPECT_EQ(renderer_->board()[299], 81);
    EXPECT_EQ(renderer_->board()[0], frame.board[0]);
}

TEST_F(HdFrameTest, ActorRecordMustLieInMemory) {
    struct Row {
        uint32_t pointer;
        bool supported;
    };
    // A pointer 64 bytes before the end of guest memory is accepted and one 63 bytes before is
    // refused, so the record must end by the end of memory. Pointers below kGuestBase are refused,
    // and so is one near the top of the 32-bit range, where adding the record length would pass
    // 2^32.
    const std::vector<Row> rows = {
        {kGuestBase + kGuestSize - 64, true},
        {kGuestBase + kGuestSize - 63, false},
        {kGuestBase - 8, false},
        {0xFFFFFFF0u, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.pointer);
        KitHdFrame frame = kit_hd_gameplay();
        frame.actors[3].pointer = row.pointer;
        // Actor 2 is changed too. The check after the update then shows that actors before the
        // refused record are copied and not reset.
        frame.actors[2].x = 77;
        show(frame);
        EXPECT_EQ(renderer_->supportedFrame(), row.supported);
        EXPECT_EQ(renderer_->actors()[2].x, 77) << "actors before the failing one keep their values";
    }
    // A record whose sprite set lies outside memory reads zeros, not a fault.
    EXPECT_EQ(renderer_->actors()[3].frame, -1);
}

TEST_F(HdFrameTest, FrameTableBounds) {
    struct Row {
        int16_t count, index;
        int32_t frame, eye;
    };
    // The index must satisfy 0 <= index < count, and the count must be below 512: 511 is accepted,
    // 512 is not, and 0 yields nothing. A refused lookup leaves frame and eyeFrame at -1, but the
    // frame stays supported and the base is still read. For count 2 and index 1, the entry {21, 7}
    // gives frame 21 and eye 7.
    const std::vector<Row> rows = {
        {2, 1, 21, 7}, {2, 2, -1, -1}, {2, -1, -1, -1}, {512, 1, -1, -1}, {511, 1, 21, 7}, {0, 0, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "count " << row.count << " index " << row.index);
        KitHdFrame frame = kit_hd_gameplay();
        frame.actors[1].frames = {{20, 6}, {21, 7}};
        frame.actors[1].count = row.count;
        frame.actors[1].frameIndex = row.index;
        show(frame);
        ASSERT_TRUE(renderer_->supportedFrame());
        EXPECT_EQ(renderer_->actors()[1].frame, row.frame);
        EXPECT_EQ(renderer_->actors()[1].eyeFrame, row.eye);
        EXPECT_EQ(renderer_->actors()[1].base, 5000);
    }
}

TEST_F(HdFrameTest, ModelValuesOfAGameplayFrame) {
    KitHdFrame frame = kit_hd_gameplay();
    // lives is kept signed, and score keeps the full unsigned 32-bit value.
    frame.lives = -2;
    frame.score = 0xFEDCBA98u;
    frame.hudLevel = "N\x92vel 3";  // Mac Roman i-acute
    show(frame);
    ASSERT_TRUE(renderer_->supportedFrame());
    EXPECT_EQ(renderer_->lives(), -2);
    EXPECT_EQ(renderer_->food(), frame.food);
    EXPECT_EQ(renderer_->score(), 0xFEDCBA98u);
    EXPECT_EQ(renderer_->hudLevel(), QString::fromUtf8("Nível 3"));
    // hudScore is not formatted from score: it reads "Score 1230" although score was changed
    // above.
    EXPECT_EQ(renderer_->hudScore(), QStringLiteral("Score 1230"));
    EXPECT_EQ(renderer_->level(), 1);
    const HDActor& player = renderer_->actors()[0];
    EXPECT_EQ(player.x, frame.actors[0].x);
    EXPECT_EQ(player.y, frame.actors[0].y);
    EXPECT_EQ(player.direction, 2);
    EXPECT_EQ(player.base, 3000);
    EXPECT_EQ(player.frame, 4);
    EXPECT_EQ(renderer_->actors()[2].flag, 1);
    EXPECT_EQ(renderer_->board(), frame.board);
}

TEST_F(HdFrameTest, MessageFlagsAndTexts) {
    struct Row {
        const char* preset;
        bool ready, nameEntry, gameOver, completed, paused;
        const char* text;
    };
    // paused is independent of ready. The transition text is "Get ready!" whenever neither game
    // over nor completed is set, even on frames that show no message.
    const std::vector<Row> rows = {
        {"gameplay", false, false, false, false, false, "Get ready!"},
        {"ready", true, false, false, false, false, "Get ready!"},
        {"ready-paused", true, false, false, false, true, "Get ready!"},
        {"paused", false, false, false, false, true, "Get ready!"},
        {"name-entry", false, true, false, false, false, "Get ready!"},
        {"game-over", false, false, true, false, false, "Game over"},
        {"completed", false, false, false, true, false, "Level complete!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preset);
        show(kit_hd_preset(row.preset));
        EXPECT_EQ(renderer_->ready(), row.ready);
        EXPECT_EQ(renderer_->nameEntry(), row.nameEntry);
        EXPECT_EQ(renderer_->gameOver(), row.gameOver);
        EXPECT_EQ(renderer_->completed(), row.completed);
        EXPECT_EQ(renderer_->paused(), row.paused);
        EXPECT_EQ(renderer_->transitionText().toStdString(), row.text);
    }
    // The player's name is decoded from the name-entry frame's bytes into a QString that keeps the
    // accented letter.
    show(kit_hd_preset("name-entry"));
    EXPECT_EQ(renderer_->playerName(), QString::fromUtf8("João"));
}

TEST_F(HdFrameTest, DeathNeedsThePlayersSetAndFrame32) {
    struct Row {
        int deathFrame;
        uint32_t base;
        const char* state;
    };
    // The death state needs a death frame of 0 or more and the player's sprite set at 3000. With
    // -1, or with set 4000, the state stays gameplay. The player's frame is 32 plus the death
    // frame in every row, for example 31 for -1, so the state is not decided by the frame number
    // alone.
    for (const Row& row : std::vector<Row>{
             {-1, 3000, "gameplay"}, {0, 3000, "death"}, {5, 3000, "death"}, {0, 4000, "gameplay"}}) {
        SCOPED_TRACE(row.deathFrame);
        KitHdFrame frame = kit_hd_death(row.deathFrame, 32);
        frame.actors[0].spriteBase = row.base;
        show(frame);
        EXPECT_EQ(renderer_->presentationState().toStdString(), row.state);
        EXPECT_EQ(renderer_->actors()[0].frame, 32 + row.deathFrame);
    }
}

TEST_F(HdFrameTest, MusicCaption) {
    struct Row {
        uint8_t playing;
        std::string name;
        const char* caption;
    };
    // A playing byte of 1 or 2 shows a caption, while a zero byte or an empty name gives an empty
    // string. Name bytes are converted to Unicode text, and a 40-character name is clipped to the
    // 31-character field.
    const std::vector<Row> rows = {
        {1, "Kit Tune", "Now playing \"Kit Tune\""},
        {0, "Kit Tune", ""},
        {1, "", ""},
        {2, "Can\x8d\x8bo", "Now playing \"Canção\""},
        {1, std::string(40, 'x'), nullptr},  // clipped to the field: 31 characters
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KitHdFrame frame = kit_hd_title_menu();
        frame.musicPlaying = row.playing;
        frame.songName = row.name;
        show(frame);
        // A null caption marks the clipped row, whose expected text is built here.
        const std::string expected =
            row.caption ? row.caption : "Now playing \"" + std::string(31, 'x') + "\"";
        EXPECT_EQ(renderer_->music().toStdString(), expected);
    }
}

TEST_F(HdFrameTest, HallOfFameRecordsAreReadOnItsScreenOnly) {
    const KitHdFrame hall = kit_hd_hall_of_fame();
    show(hall);
    ASSERT_TRUE(renderer_->supportedFrame());
    // Ten records are read on the hall-of-fame screen, and an unused record reads as a null
    // QString.
    ASSERT_EQ(renderer_->records().size(), 10u);
    const HDHighScore& third = renderer_->records()[2];
    EXPECT_EQ(third.name, QString::fromUtf8("Cecília"));
    EXPECT_EQ(third.score, hall.highScores[2].score);
    EXPECT_EQ(third.levels, hall.highScores[2].levels);
    EXPECT_EQ(third.date, hall.highScores[2].date);
    EXPECT_EQ(third.mode, hall.highScores[2].mode);
    EXPECT_EQ(renderer_->records()[9].name, QString());
    // This show replaces guest memory with a title-menu frame, yet the records from the
    // hall-of-fame frame stay, so they are neither re-read nor cleared here.
    show(kit_hd_title_menu());
    EXPECT_EQ(renderer_->records().size(), 10u) << "kept on the title menu";
    EXPECT_EQ(renderer_->records()[0].name, QStringLiteral("Ana"));
}

TEST_F(HdFrameTest, PageAndLevelFollowTheGame) {
    // page comes from a help-page frame whose state is "menu", and level comes from the gameplay
    // frame's levelNumber.
    show(kit_hd_help_page(7));
    EXPECT_EQ(renderer_->page(), 7);
    EXPECT_EQ(renderer_->presentationState(), QStringLiteral("menu"));
    KitHdFrame frame = kit_hd_gameplay();
    frame.levelNumber = 12;
    show(frame);
    EXPECT_EQ(renderer_->level(), 12);
}
