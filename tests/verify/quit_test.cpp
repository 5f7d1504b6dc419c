// The quit check: the short game of the after-play mode, the planted entry
// and the Quit click, and the limits.
#include <gtest/gtest.h>

#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"
#include "tests/verify/fake_verify_host.h"
#include "verify/verify_quit.h"

namespace {

// preferencesHandle holds this address, and the handle in turn holds kRecord.
constexpr uint32_t kHandle = 0x10100000;
constexpr uint32_t kRecord = 0x10200001;  // odd: the score store is unaligned

class QuitCheck : public ::testing::Test {
  protected:
    // Chains preferencesHandle to kHandle to kRecord. Fills the record and 32 bytes on each side
    // with 0x5A, so any write outside the expected bytes shows up. Sets the screen to 1, which
    // these tests treat as the title menu.
    QuitCheck() {
        host_.modeFlags.quitCheck = true;
        host_.memory.write32(game_globals::preferencesHandle.address, kHandle);
        host_.memory.write32(kHandle, kRecord);
        for (uint32_t i = 0; i < kPreferencesRecordSize + 64; ++i)
            host_.memory.write8(kRecord - 32 + i, 0x5A);
        host_.memory.write16(game_globals::screen.address, 1);
    }
    // Returns the failure message of one verify_quit call, or an empty string.
    std::string call(uint64_t elapsed) {
        return failure_of([&] { verify_quit(host_, elapsed); });
    }
    FakeVerifyHost host_;
};

// The call at 200001 writes "QUITTEST" at record offsets 1058 to 1065, zeros 1066 to 1089, and
// writes 23456 big-endian at 1090 to 1093. It then posts a click through the view at (320, 405)
// and the stage becomes 5. No later call posts anything, and the run fails at 4 s.
TEST_F(QuitCheck, PlantsExactlyTheBestRecordThenClicksQuit) {
    EXPECT_EQ(call(200000), "");
    EXPECT_TRUE(host_.inputs.empty());
    EXPECT_EQ(call(200001), "");
    ASSERT_EQ(host_.inputs.size(), 1u);
    EXPECT_EQ(host_.inputs[0].route, SentInput::kView);
    EXPECT_EQ(host_.inputs[0].point, QPointF(320, 405));
    EXPECT_EQ(host_.stage, 5u);
    for (uint32_t i = 0; i < kPreferencesRecordSize + 64; ++i) {
        // For i below 32 the unsigned offset wraps to a huge value, which falls outside every
        // range and so expects 0x5A.
        const uint32_t offset = i - 32;  // relative to the record, wrapping below it
        uint32_t expected = 0x5A;
        if (offset >= 1058 && offset < 1066)
            expected = uint8_t("QUITTEST"[offset - 1058]);
        else if (offset >= 1066 && offset < 1090)
            expected = 0;
        else if (offset >= 1090 && offset < 1094)
            expected = uint8_t(23456u >> (8 * (1093 - offset)));
        ASSERT_EQ(host_.memory.read8(kRecord - 32 + i), expected) << "record offset " << int32_t(offset);
    }
    EXPECT_EQ(call(3000000), "") << "later calls only read the screen";
    EXPECT_EQ(host_.inputs.size(), 1u);
    EXPECT_EQ(call(4000000), "O botão Quit não concluiu o encerramento");
}

// On screen 2 no record is written and no click is posted. 3999999 still passes, and the failure
// comes at exactly 4000000 µs.
TEST_F(QuitCheck, WithoutTheTitleMenuNothingIsPlantedAndTheRunEndsAt4s) {
    host_.memory.write16(game_globals::screen.address, 2);
    EXPECT_EQ(call(3999999), "");
    EXPECT_TRUE(host_.inputs.empty());
    EXPECT_EQ(host_.memory.read8(kRecord + 1058), 0x5Au);
    EXPECT_EQ(call(4000000), "O botão Quit não concluiu o encerramento");
}

// The whole record must lie in guest memory. The last start where kPreferencesRecordSize bytes fit
// passes, while one byte before the base or one byte further up fails. A handle outside memory
// gives a separate message.
TEST_F(QuitCheck, RecordsOutsideMemoryAreRefused) {
    struct Row {
        uint32_t record;
        const char* failure;
    };
    const Row rows[] = {
        {kGuestBase - 1, "Preferências fora da memória"},
        {kGuestBase + kGuestSize - kPreferencesRecordSize + 1, "Preferências fora da memória"},
        {kGuestBase + kGuestSize - kPreferencesRecordSize, ""},
    };
    for (const Row& row : rows) {
        // Resetting the stage makes each row try the planting again.
        host_.stage = 0;
        host_.memory.write32(kHandle, row.record);
        EXPECT_EQ(call(300000), row.failure) << std::hex << row.record;
    }
    host_.stage = 0;
    host_.memory.write32(game_globals::preferencesHandle.address, 0x20000000);
    EXPECT_EQ(call(300000), "Preferências indisponíveis");
}

// In after-play mode the start click goes through the view at (320, 215). Then three window keys
// follow: 125 without text, 53 with Escape, and 36 with Return. The quit click waits until after
// 3.5 s.
TEST_F(QuitCheck, AfterPlayTheShortGameComesFirst) {
    host_.modeFlags.quitAfterPlay = true;
    for (uint64_t t = 0; t <= 3500000; t += 100000) {
        ASSERT_EQ(call(t), "") << t;
        // The click starts the game; Return after Escape leaves it.
        const size_t sent = host_.inputs.size();
        // This mimics the game: the screen is 2 while one to three inputs have been sent, and back
        // to 1 once Return is sent.
        host_.memory.write16(game_globals::screen.address, sent >= 1 && sent < 4 ? 2 : 1);
    }
    ASSERT_EQ(host_.inputs.size(), 4u) << "the quit waits until after 3.5 s";
    EXPECT_EQ(host_.inputs[0].route, SentInput::kView);
    EXPECT_EQ(host_.inputs[0].point, QPointF(320, 215));
    const uint8_t keys[3] = {125, 53, 36};
    const QString texts[3] = {QString(), QString(QChar(0x1B)), QStringLiteral("\r")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host_.inputs[1 + i].route, SentInput::kWindow);
        EXPECT_EQ(host_.inputs[1 + i].keyCode, keys[i]);
        EXPECT_EQ(host_.inputs[1 + i].text, texts[i]);
    }
    EXPECT_EQ(call(3500001), "");
    ASSERT_EQ(host_.inputs.size(), 5u);
    EXPECT_EQ(host_.inputs[4].point, QPointF(320, 405));
    EXPECT_EQ(call(8000000), "O botão Quit não concluiu o encerramento");
}

// The down arrow waits for the game to be in play, however late it comes.
TEST_F(QuitCheck, AfterPlayTheArrowWaitsForTheGame) {
    // Stage 1 means the start click is done. The arrow stays unsent through 5.9 s until the screen
    // reads 2.
    host_.modeFlags.quitAfterPlay = true;
    host_.stage = 1;
    for (uint64_t t = 1300001; t < 6000000; t += 100000) ASSERT_EQ(call(t), "") << t;
    EXPECT_TRUE(host_.inputs.empty()) << "still on the title menu";
    host_.memory.write16(game_globals::screen.address, 2);
    EXPECT_EQ(call(6000000), "");
    ASSERT_EQ(host_.inputs.size(), 1u);
    EXPECT_EQ(host_.inputs[0].keyCode, 125);
    EXPECT_EQ(host_.stage, 2u);
}

// Stage 1 on screen 1 means the click never started the game. Stage 1 or 3 on screen 2 means it
// never came back. 7999999 still passes, and the failure comes at 8000000.
TEST_F(QuitCheck, AGameThatNeverStartsOrNeverEndsFailsAt8s) {
    struct Row {
        const char* label;
        uint32_t stage;
        int16_t screen;
        const char* failure;
    };
    const Row rows[] = {
        {"a start click the game missed", 1, 1, "O clique de início não abriu a partida de teste"},
        {"a game that never returns to the menu", 1, 2, "A partida de teste não voltou ao menu"},
        {"Escape and Return without effect", 3, 2, "A partida de teste não voltou ao menu"},
    };
    for (const Row& row : rows) {
        host_.modeFlags.quitAfterPlay = true;
        host_.memory.write16(game_globals::screen.address, uint16_t(row.screen));
        host_.stage = row.stage;
        EXPECT_EQ(call(7999999), "") << row.label;
        // The call at 7999999 may have advanced the stage, for example by posting the arrow on
        // screen 2, so the stage is set again.
        host_.stage = row.stage;
        EXPECT_EQ(call(8000000), row.failure) << row.label;
    }
}

TEST_F(QuitCheck, AnUnreadableScreenFails) {
    // Shrinking memory to 0x1000 bytes makes the screen read fail before anything else.
    host_.memory.state().size = 0x1000;  // the screen variable now lies outside memory
    EXPECT_EQ(call(300000), "Estado da tela indisponível");
}

}  // namespace
