// The storage check's two scripts and its verdict over the best record.
#include <gtest/gtest.h>

#include <cstring>

#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"
#include "tests/verify/fake_verify_host.h"
#include "verify/verify_storage.h"

namespace {

constexpr uint32_t kHandle = 0x10100000;
constexpr uint32_t kRecord = 0x10200000;

// Points preferencesHandle at a record at `record` holding `name` and `score`.
void place_record(FakeVerifyHost& host, uint32_t record, const std::vector<uint8_t>& name, uint32_t score) {
    host.memory.write32(game_globals::preferencesHandle.address, kHandle);
    host.memory.write32(kHandle, record);
    host.memory.write_bytes(record + kHighScoresOffset, name);
    host.memory.write32(record + kHighScoresOffset + kHighScoreNameSize, score);
}

std::vector<uint8_t> bytes(const char* text, size_t size) {
    std::vector<uint8_t> out(size, 0);
    std::memcpy(out.data(), text, std::min(size, std::strlen(text)));
    return out;
}

TEST(StorageWrite, ClickReturnThenTheRedirectWritesExactlyItsRegisters) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 2;
    for (int i = 0; i < 32; ++i) host.memory.state().r[i] = 0xA0 + i;
    host.memory.state().lr = 0x1234;
    host.memory.state().ctr = 0x77;
    host.run = {0x10005000, 0xFACE0001, 1, 2};
    GuestState before = host.memory.state();

    for (uint64_t t : {200000u, 200001u, 1500000u, 1500001u, 4000000u}) verify_storage_script(host, t);
    ASSERT_EQ(host.inputs.size(), 2u);
    EXPECT_EQ(host.inputs[0].route, SentInput::kWindow);
    EXPECT_EQ(host.inputs[0].point, QPointF(320, 215));
    EXPECT_EQ(host.inputs[1].keyCode, 36);
    EXPECT_EQ(host.inputs[1].text, QStringLiteral("\r"));
    EXPECT_FALSE(host.storageStarted);

    verify_storage_script(host, 4000001);
    const GuestState& after = host.memory.state();
    before.r[1] = 0x1004F000;
    before.r[2] = 0x1002A3A0;
    before.r[3] = 12345;
    before.lr = 0x0BADF00C;
    EXPECT_EQ(std::memcmp(before.r, after.r, sizeof before.r), 0);
    EXPECT_EQ(after.lr, before.lr);
    EXPECT_EQ(after.ctr, 0x77u);
    EXPECT_EQ(host.run.pc, 0x10010B64u);
    EXPECT_EQ(host.run.stop, 0x0BADF00Cu);
    EXPECT_EQ(host.run.budget, 50000u);
    EXPECT_EQ(host.run.steps, 0u);
    EXPECT_TRUE(host.storageStarted);
    EXPECT_EQ(host.stage, 0u);
}

TEST(StorageWrite, TheNameIsTypedAtGetNextEventIn29Keys) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 2;
    host.storageStarted = true;
    host.run.pc = 0x10028A98;
    verify_storage_script(host, 5000000);
    EXPECT_TRUE(host.inputs.empty()) << "only at the GetNextEvent stub";
    host.run.pc = 0x10029D10;
    verify_storage_script(host, 5000001);
    verify_storage_script(host, 5000002);
    ASSERT_EQ(host.inputs.size(), 29u) << "typed once, in one call";
    for (size_t i = 0; i < 29; ++i) {
        const SentInput& key = host.inputs[i];
        EXPECT_EQ(key.route, SentInput::kWindow);
        EXPECT_FALSE(key.mouse || key.repeat || key.up);
        const uint8_t code = i < 24 ? 51 : i < 28 ? 0 : 36;
        const QString text = i < 24 ? QString(QChar(8)) : i < 28 ? QString(QChar("TEST"[i - 24])) : "\r";
        EXPECT_EQ(key.keyCode, code) << i;
        EXPECT_EQ(key.text, text) << i;
    }
    EXPECT_EQ(host.stage, 1u);
}

TEST(StorageScripts, BothRunsStopAt15s) {
    for (uint32_t run : {2u, 3u}) {
        FakeVerifyHost host;
        host.modeFlags.storageCheck = run;
        EXPECT_EQ(failure_of([&] { verify_storage_script(host, 14999999); }), "");
        EXPECT_EQ(failure_of([&] { verify_storage_script(host, 15000000); }),
                  "A entrada de nome não concluiu a verificação");
    }
}

TEST(StorageRead, OpensTheHallOfFameAndChecksItAtTheFirstWaitAfter1500ms) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 3;
    place_record(host, kRecord, bytes("TEST", 32), 12345);
    host.memory.write16(game_globals::screen.address, 1);
    verify_storage_script(host, 200001);
    ASSERT_EQ(host.inputs.size(), 1u);
    EXPECT_EQ(host.inputs[0].route, SentInput::kWindow);
    EXPECT_EQ(host.inputs[0].point, QPointF(320, 255));
    host.run.pc = 0x10028A98;
    verify_storage_script(host, 1500000);  // a wait before 1.5 s tests nothing
    host.run.pc = 0x10005000;
    verify_storage_script(host, 1600000);  // not waiting
    EXPECT_EQ(host.terminations, 0);
    host.run.pc = 0x10028A98;
    EXPECT_EQ(failure_of([&] { verify_storage_script(host, 1600001); }), "Hall of Fame não foi aberto");
    host.memory.write16(game_globals::screen.address, 3);
    verify_storage_script(host, 1600002);
    EXPECT_EQ(host.terminations, 1);
    const QJsonObject report = host.report("storage-restored.json");
    EXPECT_EQ(report.size(), 5);
    EXPECT_EQ(report["score"].toInt(), 12345);
    EXPECT_EQ(report["name"].toString(), "TEST");
    EXPECT_EQ(report["restored"].toInt(), 1);
    EXPECT_EQ(report["assets_root"].toString(), "/assets/root");
    EXPECT_EQ(report["data_directory"].toString(), "/data/folder");
    EXPECT_EQ(host.captures, std::vector<std::string>{"scores-restored.png"});
}

struct RecordRow {
    const char* label;
    uint32_t record;
    std::vector<uint8_t> name;
    uint32_t score;
    const char* failure;
};

TEST(StorageVerdict, TheBestRecordMustHoldTestAnd12345) {
    // The last address at which the record's first bytes still lie in memory.
    const uint32_t nearEnd = kGuestBase + kGuestSize - kHighScoresOffset - 5;
    const RecordRow rows[] = {
        {"TEST then 0", kRecord, bytes("TEST", 32), 12345, ""},
        {"a non-zero sixth byte", kRecord, bytes("TEST\0X", 6), 12345, ""},
        {"TESTX", kRecord, bytes("TESTX", 32), 12345, "Nome ou pontuação não preservados"},
        {"another score", kRecord, bytes("TEST", 32), 12346, "Nome ou pontuação não preservados"},
        {"record at the end of memory", nearEnd, bytes("TEST", 5), 0, "Nome ou pontuação não preservados"},
        {"record past the end", 0xFFFFFFF0, {}, 0, "Nome ou pontuação não preservados"},
    };
    for (const RecordRow& row : rows) {
        FakeVerifyHost host;
        host.modeFlags.storageCheck = 2;
        host.memory.write32(game_globals::preferencesHandle.address, kHandle);
        host.memory.write32(kHandle, row.record);
        if (!row.name.empty()) host.memory.write_bytes(row.record + kHighScoresOffset, row.name);
        if (row.record + kHighScoresOffset + 36 <= kGuestBase + kGuestSize && row.record < 0xF0000000)
            host.memory.write32(row.record + kHighScoresOffset + 32, row.score);
        EXPECT_EQ(failure_of([&] { verify_storage(host); }), row.failure) << row.label;
        const bool passes = row.failure[0] == 0;
        EXPECT_EQ(host.reports.count("storage-written.json"), passes ? 1u : 0u) << row.label;
        EXPECT_EQ(host.terminations, passes ? 1 : 0) << row.label;
        if (passes) {
            EXPECT_EQ(host.report("storage-written.json")["restored"].toInt(), 0);
            EXPECT_EQ(host.captures, std::vector<std::string>{"score-entered.png"});
        }
    }
}

TEST(StorageVerdict, AnUnreadableHandleOrAFailedWriteFails) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 2;
    host.memory.write32(game_globals::preferencesHandle.address, 0x0F000000);  // below guest memory
    EXPECT_EQ(failure_of([&] { verify_storage(host); }), "Preferências não carregadas");

    place_record(host, kRecord, bytes("TEST", 32), 12345);
    host.refuseWrites = true;
    EXPECT_EQ(failure_of([&] { verify_storage(host); }), "Falha ao gravar resultado de teste");
    EXPECT_TRUE(host.captures.empty());
    EXPECT_EQ(host.terminations, 0);
}

}  // namespace
