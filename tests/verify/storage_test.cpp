// The storage check's two scripts and its verdict over the best record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"
#include "tests/verify/fake_verify_host.h"
#include "tests/verify/renderer_double.h"
#include "verify/verify_storage.h"

namespace {

// Guest addresses for the tests' preferences handle and record. The global `preferencesHandle`
// holds kHandle, and kHandle holds the record's address, so the code under test reads through two
// levels.
constexpr uint32_t kHandle = 0x10100000;
constexpr uint32_t kRecord = 0x10200000;

// Points preferencesHandle at a record at `record` holding `name` and `score`.
void place_record(FakeVerifyHost& host, uint32_t record, const std::vector<uint8_t>& name, uint32_t score) {
    // Builds the handle chain first, then the best entry: the name bytes at the table's start and
    // the 32-bit score just after the name field.
    host.memory.write32(game_globals::preferencesHandle.address, kHandle);
    host.memory.write32(kHandle, record);
    host.memory.write_bytes(record + kHighScoresOffset, name);
    host.memory.write32(record + kHighScoresOffset + kHighScoreNameSize, score);
}

// Pads with zeros up to `size` and cuts text longer than it. For example, bytes("TEST", 32) gives
// the four letters followed by 28 zero bytes.
std::vector<uint8_t> bytes(const char* text, size_t size) {
    std::vector<uint8_t> out(size, 0);
    std::memcpy(out.data(), text, std::min(size, std::strlen(text)));
    return out;
}

// One 44-byte high-score record: a name and a big-endian score.
QByteArray score_record(const char* name, uint32_t score) {
    // The name takes the zero bytes from the start of the record. The score goes in most
    // significant byte first, so 12345 (0x3039) is stored as 00 00 30 39 at bytes 32..35.
    QByteArray record(kHighScoreRecordSize, 0);
    std::memcpy(record.data(), name, std::strlen(name));
    for (int i = 0; i < 4; ++i) record[32 + i] = char(score >> (24 - 8 * i));
    return record;
}

// A table of records, names and scores, filled to ten with empty records.
QByteArray score_table(std::initializer_list<std::pair<const char*, uint32_t>> entries) {
    // Entries keep their given order, and the empty records fill the table up to kHighScoreCount
    // records. Passing more entries than that adds no padding.
    QByteArray table;
    for (const auto& [name, score] : entries) table += score_record(name, score);
    while (table.size() < qsizetype(kHighScoreCount * kHighScoreRecordSize)) table += score_record("", 0);
    return table;
}

// Uses the same handle chain as place_record, but always at kRecord, and writes the whole table
// instead of one entry.
void place_table(FakeVerifyHost& host, const QByteArray& table) {
    host.memory.write32(game_globals::preferencesHandle.address, kHandle);
    host.memory.write32(kHandle, kRecord);
    host.memory.write_bytes(kRecord + kHighScoresOffset, std::vector<uint8_t>(table.begin(), table.end()));
}

// The table as it stood before the writing run's entry went in at the top.
QByteArray table_before_top_entry(FakeVerifyHost& host, uint32_t record) {
    // The result is empty when the table would leave guest memory or the record lies at or above
    // 0xF0000000. A verdict then compares against no earlier table.
    const uint8_t* table =
        guest_range(&host.memory.state(), record + kHighScoresOffset, kHighScoreCount * kHighScoreRecordSize);
    if (table == nullptr || record >= 0xF0000000) return {};
    const QByteArray now(reinterpret_cast<const char*>(table), kHighScoreCount * kHighScoreRecordSize);
    // Drops the first record and appends an empty one, so the size stays at ten records. [TEST,
    // ANNA, empty...] becomes [ANNA, empty...], which is the table before TEST was pushed in on
    // top.
    return now.mid(kHighScoreRecordSize) + score_record("", 0);
}

// Script times are in microseconds: 15000000 is the limit in the test named for 15 s.
TEST(StorageWrite, ClickReturnThenTheRedirectWritesExactlyItsRegisters) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 2;
    // Distinct register values let the memcmp below show that only r1, r2, r3 and lr change.
    for (int i = 0; i < 32; ++i) host.memory.state().r[i] = 0xA0 + i;
    host.memory.state().lr = 0x1234;
    host.memory.state().ctr = 0x77;
    host.run = {0x10005000, 0xFACE0001, 1, 2};
    const QByteArray table = score_table({{"ANNA", 9000}, {"BO", 800}});
    place_table(host, table);
    GuestState before = host.memory.state();

    // Across these five calls, the only inputs sent are a window click at (320, 215) and Return
    // (key code 36, text "\r"). The redirect has not happened by 4000000.
    for (uint64_t t : {200000u, 200001u, 1500000u, 1500001u, 4000000u}) verify_storage_script(host, t);
    ASSERT_EQ(host.inputs.size(), 2u);
    EXPECT_EQ(host.inputs[0].route, SentInput::kWindow);
    EXPECT_EQ(host.inputs[0].point, QPointF(320, 215));
    EXPECT_EQ(host.inputs[1].keyCode, 36);
    EXPECT_EQ(host.inputs[1].text, QStringLiteral("\r"));
    EXPECT_FALSE(host.storageStarted);

    // One microsecond past 4000000, the script moves execution to 0x10010B64 with a stop address,
    // a 50000 budget and zero steps. It also sets the listed registers and keeps ctr.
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
    // The table is recorded at the redirect so the later verdict can tell which entry this run
    // added.
    EXPECT_EQ(host.storageScoresBefore, table) << "the table the entry will be found in";
}

// storageStarted skips the click and Return, so only the name entry is exercised.
TEST(StorageWrite, TheNameIsTypedAtGetNextEventIn29Keys) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 2;
    host.storageStarted = true;
    host.run.pc = 0x10028A98;
    verify_storage_script(host, 5000000);
    EXPECT_TRUE(host.inputs.empty()) << "only at the GetNextEvent stub";
    // According to the message at the first assertion, 0x10029D10 is where typing is allowed. Any
    // other pc, such as 0x10028A98, sends nothing.
    host.run.pc = 0x10029D10;
    verify_storage_script(host, 5000001);
    // The second call adds no keys, because the name is typed once and stage moves to 1.
    verify_storage_script(host, 5000002);
    ASSERT_EQ(host.inputs.size(), 29u) << "typed once, in one call";
    for (size_t i = 0; i < 29; ++i) {
        const SentInput& key = host.inputs[i];
        EXPECT_EQ(key.route, SentInput::kWindow);
        EXPECT_FALSE(key.mouse || key.repeat || key.up);
        // The keys are 24 character-8 keys with code 51, then the four letters with code 0, then
        // Return with code 36. For example, i = 25 gives "TEST"[1], which is 'E'.
        const uint8_t code = i < 24 ? 51 : i < 28 ? 0 : 36;
        const QString text = i < 24 ? QString(QChar(8)) : i < 28 ? QString(QChar("TEST"[i - 24])) : "\r";
        EXPECT_EQ(key.keyCode, code) << i;
        EXPECT_EQ(key.text, text) << i;
    }
    EXPECT_EQ(host.stage, 1u);
}

// Runs 2 (writing) and 3 (reading) share the limit. 14999999 passes and 15000000 fails, so the
// limit is inclusive.
TEST(StorageScripts, BothRunsStopAt15s) {
    for (uint32_t run : {2u, 3u}) {
        FakeVerifyHost host;
        host.modeFlags.storageCheck = run;
        EXPECT_EQ(failure_of([&] { verify_storage_script(host, 14999999); }), "");
        EXPECT_EQ(failure_of([&] { verify_storage_script(host, 15000000); }),
                  "A entrada de nome não concluiu a verificação");
    }
}

// Reading run: a storage-written.json report must already exist. screen starts at 1, and the first
// call sends a window click at (320, 255).
TEST(StorageRead, OpensTheHallOfFameAndChecksItAtTheFirstWaitAfter1500ms) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 3;
    host.reports["storage-written.json"] = "{}";  // the writing run passed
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
    // The wait at 1600001 is after 1.5 s, but with screen still 1 it neither fails nor terminates
    // before the limit.
    host.run.pc = 0x10028A98;
    // The click may be taken late: the Hall Of Fame is waited for up to the limit.
    EXPECT_EQ(failure_of([&] { verify_storage_script(host, 1600001); }), "");
    EXPECT_EQ(host.terminations, 0);
    // With screen set to 3, the check at 9000000 passes, terminates once, writes a five-key report
    // and takes one capture.
    host.memory.write16(game_globals::screen.address, 3);
    verify_storage_script(host, 9000000);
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

// stage 1 starts past the click. With screen left at 1, reaching the limit gives the Hall of Fame
// message only when pc is at the wait.
TEST(StorageRead, AHallOfFameNeverShownFailsAtTheLimit) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 3;
    host.stage = 1;
    host.memory.write16(game_globals::screen.address, 1);
    host.run.pc = 0x10028A98;
    EXPECT_EQ(failure_of([&] { verify_storage_script(host, 14999999); }), "");
    EXPECT_EQ(failure_of([&] { verify_storage_script(host, 15000000); }), "Hall of Fame não foi aberto");
    host.run.pc = 0x10005000;  // not at its wait: the limit's own message
    EXPECT_EQ(failure_of([&] { verify_storage_script(host, 15000001); }),
              "A entrada de nome não concluiu a verificação");
}

// The redirect waits until the game has taken the click and Return: one
// left in the queue would end the name entry before the name is typed.
TEST(StorageWrite, TheRedirectWaitsForTheQueuedInputToBeTaken) {
    // stage 2 starts after the click and Return, right before the redirect. A queued or pending
    // input each holds the redirect back, and it happens only when both are 0.
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 2;
    host.stage = 2;
    host.queued = 1;
    verify_storage_script(host, 4000001);
    host.queued = 0;
    host.pending = 1;
    verify_storage_script(host, 5000000);
    EXPECT_FALSE(host.storageStarted);
    host.pending = 0;
    verify_storage_script(host, 6000000);
    EXPECT_TRUE(host.storageStarted);
    EXPECT_EQ(host.run.pc, 0x10010B64u);
}

// Without the writing run's report, verify_storage fails before reading. It writes no restored
// report and does not terminate.
TEST(StorageRead, AWritingRunThatDidNotPassIsNotReadBack) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 3;
    place_record(host, kRecord, bytes("TEST", 32), 12345);
    EXPECT_EQ(failure_of([&] { verify_storage(host); }),
              "Falta o relatório da execução de escrita: storage-written.json");
    EXPECT_EQ(host.reports.count("storage-restored.json"), 0u);
    EXPECT_EQ(host.terminations, 0);
}

// One verdict case. An empty `failure` means the check must pass.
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
        // Writes the score only when its four bytes end inside guest memory. The address test also
        // keeps the row at 0xFFFFFFF0 out, whatever the sum gives.
        if (row.record + kHighScoresOffset + 36 <= kGuestBase + kGuestSize && row.record < 0xF0000000)
            host.memory.write32(row.record + kHighScoresOffset + 32, row.score);
        // Deriving the earlier table from the current one makes each row's top entry count as this
        // run's own, so only name and score decide the row.
        host.storageScoresBefore = table_before_top_entry(host, row.record);
        EXPECT_EQ(failure_of([&] { verify_storage(host); }), row.failure) << row.label;
        // A passing row must write storage-written.json with restored 0, terminate once and
        // capture score-entered.png. A failing row does none of these.
        const bool passes = row.failure[0] == 0;
        EXPECT_EQ(host.reports.count("storage-written.json"), passes ? 1u : 0u) << row.label;
        EXPECT_EQ(host.terminations, passes ? 1 : 0) << row.label;
        if (passes) {
            EXPECT_EQ(host.report("storage-written.json")["restored"].toInt(), 0);
            EXPECT_EQ(host.captures, std::vector<std::string>{"score-entered.png"});
        }
    }
}

struct EntryRow {
    const char* label;
    QByteArray before, after;
    const char* failure;
};

// A reused data folder may hold an old "TEST" on top already: the entry
// checked must be the one this run put in the table. Once old ones fill the
// table down to its last record, an unchanged table shows no entry at all.
TEST(StorageVerdict, TheWritingRunsEntryMustBeItsOwn) {
    // noPlace begins with notOwn and adds the hint, so those rows expect the longer two-line
    // message.
    const char* notOwn = "A entrada TEST não foi gravada nesta execução";
    const std::string noPlace =
        std::string(notOwn) +
        "\nA tabela de recordes não mudou: as entradas TEST de execuções anteriores "
        "já não deixam lugar para a nova; comece a execução de escrita com um --data novo";
    const QByteArray old = score_table({{"TEST", 12345}, {"ANNA", 9000}});
    const QByteArray test = score_record("TEST", 12345);
    // allTests and topAndBottom are full tables with TEST both first and last. Left unchanged,
    // each should give the noPlace message instead of the plain notOwn.
    const QByteArray allTests = test.repeated(kHighScoreCount);
    const QByteArray topAndBottom = test + score_record("ZED", 12345).repeated(kHighScoreCount - 2) + test;
    const EntryRow rows[] = {
        {"entered on top", score_table({{"ANNA", 9000}}), score_table({{"TEST", 12345}, {"ANNA", 9000}}), ""},
        {"entered below an old TEST", old, score_table({{"TEST", 12345}, {"TEST", 12345}, {"ANNA", 9000}}),
         ""},
        {"nothing entered under an old TEST", old, old, notOwn},
        {"another name entered under an old TEST", old,
         score_table({{"TEST", 12345}, {"ZED", 12345}, {"ANNA", 9000}}), notOwn},
        {"entered, but another record changed", score_table({{"ANNA", 9000}, {"BO", 800}}),
         score_table({{"TEST", 12345}, {"ANNA", 9000}, {"BO", 801}}), notOwn},
        {"no table before the redirect", QByteArray(), score_table({{"TEST", 12345}}), notOwn},
        {"nothing entered, a table full of old TESTs", allTests, allTests, noPlace.c_str()},
        {"an old TEST on top and at the bottom", topAndBottom, topAndBottom, noPlace.c_str()},
    };
    // Each row sets the earlier table directly, so the verdict compares exactly `before` and
    // `after`.
    for (const EntryRow& row : rows) {
        FakeVerifyHost host;
        host.modeFlags.storageCheck = 2;
        place_table(host, row.after);
        host.storageScoresBefore = row.before;
        EXPECT_EQ(failure_of([&] { verify_storage(host); }), row.failure) << row.label;
        EXPECT_EQ(host.reports.count("storage-written.json"), *row.failure ? 0u : 1u) << row.label;
    }
}

// The game draws the name entry on its classic picture; the HD scene of
// gameplay would hide it, so the capture is taken without HD, which is put
// back afterwards.
TEST(StorageVerdict, TheScoreEntryIsCapturedWithTheClassicPicture) {
    // Whether HD starts on or off, the one capture is taken without HD, and the renderer's setting
    // is the same afterwards.
    for (const bool hdOn : {true, false}) {
        FakeVerifyHost host;
        ProbeRendererDouble renderer;
        renderer.on = hdOn;
        host.renderer = &renderer;
        host.modeFlags.storageCheck = 2;
        place_table(host, score_table({{"TEST", 12345}}));
        host.storageScoresBefore = score_table({});
        EXPECT_EQ(failure_of([&] { verify_storage(host); }), "");
        EXPECT_EQ(host.captures, std::vector<std::string>{"score-entered.png"});
        EXPECT_EQ(host.capturedWithHD, std::vector<bool>{false}) << hdOn;
        EXPECT_EQ(renderer.on, hdOn);
    }
}

TEST(StorageVerdict, AnUnreadableHandleOrAFailedWriteFails) {
    FakeVerifyHost host;
    host.modeFlags.storageCheck = 2;
    host.memory.write32(game_globals::preferencesHandle.address, 0x0F000000);  // below guest memory
    EXPECT_EQ(failure_of([&] { verify_storage(host); }), "Preferências não carregadas");

    // The same host is reused. place_record rewrites the handle so the preferences become
    // readable, and the earlier table is derived so the entry counts as this run's own.
    place_record(host, kRecord, bytes("TEST", 32), 12345);
    host.storageScoresBefore = table_before_top_entry(host, kRecord);
    // When the report write is refused, the check fails with no capture and no termination.
    host.refuseWrites = true;
    EXPECT_EQ(failure_of([&] { verify_storage(host); }), "Falha ao gravar resultado de teste");
    EXPECT_TRUE(host.captures.empty());
    EXPECT_EQ(host.terminations, 0);
}

}  // namespace
