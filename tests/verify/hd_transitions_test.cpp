/*
 * Tests the HD transitions check. It covers building the test level file from the first level of
 * the source file, the rules for reading that source, the lit-sample count that decides whether a
 * captured frame is black, and the staged run over `FakeVerifyHost`. The `TransitionsTest` fixture
 * places the player, points its sprite set at a frame table, and sets screen, level and the
 * renderer double's presentation string through `gameplay()`. Each `step()` calls
 * `verify_hd_transitions` once at a chosen microsecond time, so a test advances the check by
 * picking times. Stage, action time and observed names live in the host and carry over between
 * steps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonObject>

#include "tests/kit/temp_folder.h"
#include "tests/verify/fake_verify_host.h"
#include "tests/verify/long_play_fixture.h"
#include "tests/verify/renderer_double.h"
#include "verify/verify_hd_transitions.h"

namespace {

constexpr uint64_t kSecond = 1000000;

// Byte i holds i mod 90, so every value from 0 to 89 appears, covering walls and both food ranges.
// Bytes 4 and 5 are set to 0 and 9 so the test can see byte 5 become 2 in the built file.
QByteArray level_source(qsizetype size) {
    QByteArray source(size, '\0');
    for (qsizetype i = 0; i < size; ++i) source[i] = char(i % 90);  // walls, food 46-48 and 76+ alike
    source[4] = 0;
    source[5] = 9;
    return source;
}

TEST(TransitionFile, BuiltFromTheFirstLevel) {
    // 347 bytes is one short of the 348 the first level spans (48 header bytes plus 300 tiles, as
    // checked below), so no file is built.
    EXPECT_TRUE(transition_test_file(level_source(347)).isEmpty());
    const QByteArray source = level_source(400);
    const QByteArray file = transition_test_file(source);
    // 648 = the 348 bytes of header and first level, plus those 300 tiles again as the second
    // level from byte 348.
    ASSERT_EQ(file.size(), 648);
    EXPECT_EQ(file.left(4), source.left(4));
    EXPECT_EQ(file[4], 0);
    EXPECT_EQ(file[5], 2);
    EXPECT_EQ(file.mid(6, 42), source.mid(6, 42));
    // In the first level, every food byte becomes 0 and byte 235 becomes 47, leaving one food. For
    // example, source[80] = 80 is food and becomes 0, while source[100] = 10 stays 10.
    for (qsizetype i = 48; i < 348; ++i) {
        const uint8_t was = uint8_t(source[i]);
        const bool food = (was >= 46 && was <= 48) || was >= 76;
        const uint8_t expected = i == 235 ? 47 : food ? 0 : was;
        EXPECT_EQ(uint8_t(file[i]), expected) << "byte " << i;
    }
    EXPECT_EQ(file.mid(348), source.mid(48, 300)) << "the second level is the first, unchanged";
}

// The source is "Zub Levels" under the Levels folder of the given root. A missing file, a FIFO and
// a link to a 400-byte regular file all give empty. A 60048-byte regular file gives only its first
// 348 bytes.
TEST(TransitionFile, SourceReadOnlyFromARegularFile) {
    TempFolder root;
    const std::string levels = "extracted/Mazzle Dorudo/Levels";
    root.make_folder("extracted");
    root.make_folder("extracted/Mazzle Dorudo");
    root.make_folder(levels);
    const std::string path = root.at(levels + "/Zub Levels");
    EXPECT_TRUE(transition_source(QString::fromStdString(root.path())).isEmpty()) << "missing";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(transition_source(QString::fromStdString(root.path())).isEmpty()) << "a FIFO";
    unlink(path.c_str());
    root.write_text(levels + "/elsewhere", std::string(400, 'x'));
    ASSERT_EQ(symlink("elsewhere", path.c_str()), 0);
    EXPECT_TRUE(transition_source(QString::fromStdString(root.path())).isEmpty()) << "a link";
    unlink(path.c_str());
    root.write_text(levels + "/Zub Levels", std::string(60048, 'y'));
    EXPECT_EQ(transition_source(QString::fromStdString(root.path())).size(), 348);
}

TEST(TransitionCapture, BlackUnlessMoreThanAHundredSamplesAreLit) {
    // 88 x 88 samples at every 8th pixel of a 700 x 700 picture; lit ones at the top rows.
    struct Row {
        int litSamples;
        float level;
        int expected;
    } rows[] = {{100, 1.0f, 100}, {101, 1.0f, 101}, {101, 0.1f, 0}, {101, 0.11f, 101}};
    // 100 lit samples are expected back as 100 and 101 as 101. A level of 0.1 counts as unlit
    // while 0.11 counts as lit.
    for (const Row& row : rows) {
        QImage picture(700, 700, QImage::Format_RGBA32FPx4);
        picture.fill(Qt::black);
        for (int n = 0; n < row.litSamples; ++n)
            reinterpret_cast<float*>(picture.scanLine((n / 88) * 8))[(n % 88) * 32 + 1] = row.level;
        EXPECT_EQ(lit_samples(picture), row.expected) << row.litSamples << " at " << row.level;
    }
    FakeVerifyHost host;
    // Grey 25 and red 26 sit either side of 0.1 on a 0–255 scale (about 0.098 and 0.102).
    // "lit.png" has no entry, so it reads back the bitmap.
    host.capturePictures["dark.png"] = QImage(640, 480, QImage::Format_RGBA8888);
    host.capturePictures["dark.png"].fill(QColor(25, 25, 25));
    EXPECT_EQ(failure_of([&] { capture_hd_transition(host, "dark.png"); }),
              "O quadro HD ficou preto durante a transição");
    host.capturePictures["unreadable.png"] = QImage();
    EXPECT_EQ(failure_of([&] { capture_hd_transition(host, "unreadable.png"); }),
              "O quadro HD ficou preto durante a transição");
    host.bitmap.fill(QColor(26, 0, 0));
    EXPECT_EQ(failure_of([&] { capture_hd_transition(host, "lit.png"); }), "");
    // Each name is captured even when the check then judges the frame black.
    EXPECT_EQ(host.captures, (std::vector<std::string>{"dark.png", "unreadable.png", "lit.png"}));
}

class TransitionsTest : public ::testing::Test {
  protected:
    // The white bitmap makes any capture read back from it count as lit, so only a deliberately
    // dark picture fails.
    TransitionsTest() {
        host.modeFlags.longCheck = true;
        host.renderer = &renderer;
        host.bitmap.fill(Qt::white);
        scene.place(0, 7, 9);
        // The player's sprite set: handle -> block, frame table at +28.
        host.memory.write32(scene.actor(0) + 88, kSpriteHandle);
        host.memory.write32(kSpriteHandle, kSpriteBlock);
    }
    // Screen 2 with a level number, plus the presentation string the renderer double reports. The
    // tests use "ready", "gameplay", "death", "name-entry" and "game-over".
    void gameplay(const char* state, int level) {
        host.memory.write16(game_globals::screen.address, 2);
        host.memory.write16(game_globals::levelNumber.address, uint32_t(level));
        renderer.presentation = QString::fromLatin1(state);
    }
    // Sets the actor's field at +38 to 5 and frame-table entry 5 (4 bytes each, from +28) to
    // `frame`. The capture is then named from it, so frame 7 gives "death-07.png".
    void showDeathPicture(int16_t frame) {
        host.memory.write16(scene.actor(0) + 38, 5);
        host.memory.write16(kSpriteBlock + 28 + 4 * 5, uint16_t(frame));
    }
    void step(uint64_t at) { verify_hd_transitions(host, at); }
    // Keys only, in send order; clicks are skipped.
    std::vector<uint8_t> keyCodes() const {
        std::vector<uint8_t> codes;
        for (const SentInput& input : host.inputs)
            if (!input.mouse) codes.push_back(input.keyCode);
        return codes;
    }

    static constexpr uint32_t kSpriteHandle = 0x10110000u, kSpriteBlock = 0x10110100u;
    FakeVerifyHost host;
    GameScene scene{host.memory};
    ProbeRendererDouble renderer;
};

TEST_F(TransitionsTest, InstallsTheTestFileFromTheTitle) {
    TempFolder root;
    root.make_folder("extracted");
    root.make_folder("extracted/Mazzle Dorudo");
    root.make_folder("extracted/Mazzle Dorudo/Levels");
    const QByteArray source = level_source(348);
    root.write_text("extracted/Mazzle Dorudo/Levels/Zub Levels", source.toStdString());
    // Overrides `assetsRoot` so the check reads the temp folder. The fixture host's fixed root
    // holds no source, which the last case relies on.
    struct RootHost : FakeVerifyHost {
        QString folder;
        QString assetsRoot() const override { return folder; }
    };
    RootHost rooted;
    rooted.folder = QString::fromStdString(root.path());
    rooted.memory.write16(game_globals::screen.address, 1);
    // At exactly 0.3 s on the title nothing happens. One microsecond later the file is published,
    // the preferences and play indices are written, one click is sent, stage becomes 1 and
    // `hdActionUS` takes the time.
    verify_hd_transitions(rooted, 300000);
    EXPECT_TRUE(rooted.published.empty()) << "waits 0.3 s on the title";
    verify_hd_transitions(rooted, 300001);
    ASSERT_EQ(rooted.published.size(), 1u);
    EXPECT_EQ(rooted.published[0].first, "HD-TRANSITIONS");
    EXPECT_EQ(rooted.published[0].second, transition_test_file(source));
    EXPECT_EQ(rooted.memory.read16(rooted.preferencesAddress + 20), 1u);
    EXPECT_EQ(rooted.memory.read16(game_globals::playFileIndex.address), 3u);
    EXPECT_EQ(rooted.memory.read16(game_globals::playLevelIndex.address), 0u);
    ASSERT_EQ(rooted.inputs.size(), 1u);
    EXPECT_EQ(rooted.inputs[0].point, QPointF(320, 215));
    EXPECT_EQ(rooted.stage, 1u);
    EXPECT_EQ(rooted.hdActionUS, 300001u);
    // Stage 1 keeps a later call on the title from publishing again.
    verify_hd_transitions(rooted, 400000);
    EXPECT_EQ(rooted.published.size(), 1u) << "installed once";

    RootHost refused;
    refused.folder = rooted.folder;
    refused.publishError = "full";
    refused.memory.write16(game_globals::screen.address, 1);
    EXPECT_EQ(failure_of([&] { verify_hd_transitions(refused, kSecond); }),
              "O nível de teste não foi publicado");
    host.memory.write16(game_globals::screen.address, 1);
    EXPECT_EQ(failure_of([&] { step(kSecond); }), "Modelo de transições indisponível");  // no such root
}

TEST_F(TransitionsTest, PlaysThroughReadyScreensDeathsAndTheNameEntry) {
    host.stage = 1;
    gameplay("ready", 0);
    // With `hdActionUS` still 0, a step at 0.3 s captures nothing and the step at 0.5 s takes
    // "transition-ready.png".
    step(300000);  // within 0.4 s of the click
    EXPECT_TRUE(host.captures.empty());
    step(500000);
    gameplay("gameplay", 1);
    step(600000);
    gameplay("ready", 1);
    step(1100000);
    EXPECT_EQ(keyCodes(), (std::vector<uint8_t>{125, 36}));
    EXPECT_EQ(host.captures, (std::vector<std::string>{"transition-ready.png", "transition-next-level.png"}));

    gameplay("death", 1);
    showDeathPicture(33);
    step(1200000);
    // The same death frame seen on two steps gives a single capture.
    step(1300000);  // seen twice, captured once
    showDeathPicture(7);
    step(1400000);
    gameplay("name-entry", 1);
    step(1500000);
    // The last death was seen at 1.4 s, so 1.9 s is still inside the 0.5 s wait and 2.000001 s is
    // past it.
    step(1900000);  // 0.5 s since the last death not yet passed
    step(2000001);
    EXPECT_EQ(keyCodes(), (std::vector<uint8_t>{125, 36, 36}));
    EXPECT_EQ(std::count(host.captures.begin(), host.captures.end(), "transition-name-entry.png"), 3);
    EXPECT_EQ(std::count(host.captures.begin(), host.captures.end(), "death-33.png"), 1);
    EXPECT_EQ(std::count(host.captures.begin(), host.captures.end(), "death-07.png"), 1);
    for (const char* name :
         {"level-change", "ready-first", "ready-next", "death-33", "death-07", "name-entry"})
        EXPECT_TRUE(host.hdObserved.contains(name)) << name;
}

TEST_F(TransitionsTest, GameOverNeedsEightDeathPicturesAndTheSecondLevel) {
    host.stage = 1;
    gameplay("game-over", 0);
    step(kSecond);  // before "ready-next": not the game over the check plays for
    EXPECT_FALSE(host.hdObserved.contains("game-over"));
    EXPECT_EQ(host.terminations, 0);

    // Level change, ready-next and seven death frames (40–46) fall one short of the eight death
    // frames needed.
    host.hdObserved = {"level-change", "ready-next"};
    for (int frame = 40; frame < 47; ++frame) host.hdObserved.insert(QString::asprintf("death-%02d", frame));
    EXPECT_EQ(failure_of([&] { step(2 * kSecond); }), "Cobertura insuficiente de mortes ou troca de nível");
    host.hdObserved.insert("death-47");
    host.hdObserved.remove("game-over");
    EXPECT_EQ(failure_of([&] { step(3 * kSecond); }), "");
    EXPECT_EQ(host.terminations, 1);
    EXPECT_EQ(host.captures.back(), "transition-game-over.png");
    const QJsonObject report = host.report("transitions-verified.json");
    EXPECT_EQ(report.size(), 6);
    EXPECT_EQ(report["death_sequence_indices"].toInt(), 8);
    // 3.0 = (3 * `kSecond` - 0) / 1e6, taken from the step time and `hdActionUS` of 0.
    EXPECT_EQ(report["elapsed_seconds"].toDouble(), 3.0);
    EXPECT_EQ(report["original_level_transition"], QJsonValue(true));
    EXPECT_EQ(report["hd_remained_active"], QJsonValue(true));
}

TEST_F(TransitionsTest, FailsOnClassicFramesAndAfterItsLimit) {
    host.stage = 1;
    gameplay("death", 1);
    // With every frame unsupported, the death state falls back to classic drawing, and the
    // renderer must still have been updated from the live guest state first.
    renderer.supports = [](uint32_t, uint32_t) { return false; };
    EXPECT_EQ(failure_of([&] { step(kSecond); }), "A morte ou transição retornou aos gráficos clássicos");
    ASSERT_FALSE(renderer.seen.empty());
    EXPECT_EQ(renderer.seen.back().state, &host.memory.state()) << "updated from the live game first";
    host.memory.write16(game_globals::screen.address, 1);
    // Off gameplay, a step at `kHDTransitionsLimitUS` fails with the limit's message.
    EXPECT_EQ(failure_of([&] { step(kHDTransitionsLimitUS); }),
              "A verificação de mortes e transições excedeu 180 segundos");
}

}  // namespace
