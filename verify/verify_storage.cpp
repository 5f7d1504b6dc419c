#include "verify/verify_storage.h"

#include <QJsonObject>
#include <cstring>

#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/address_map.h"
#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"
#include "verify/verify_guest.h"
#include "verify/verify_report.h"
#include "verify/verify_session_report.h"

namespace {

constexpr uint64_t kStorageLimitUS = 15000000;
constexpr uint64_t kClickUS = 200000;
constexpr uint64_t kReturnUS = 1500000;
constexpr uint64_t kRedirectUS = 4000000;
constexpr uint32_t kEnteredScore = 12345;
constexpr uint32_t kEntryBudget = 50000;
constexpr uint32_t kBestScoreOffset = kHighScoresOffset + kHighScoreNameSize;  // 1090
constexpr uint32_t kTableBytes = kHighScoreCount * kHighScoreRecordSize;

// The game's high-score table as it stands, or empty when it cannot be read.
QByteArray score_table(const GuestState& guest) {
    uint32_t record = 0;
    if (!verify_preferences_record(guest, &record) || record > UINT32_MAX - kHighScoresOffset) return {};
    const uint8_t* table = guest_range(&guest, record + kHighScoresOffset, kTableBytes);
    return table ? QByteArray(reinterpret_cast<const char*>(table), kTableBytes) : QByteArray();
}

bool is_test_entry(const QByteArray& table, uint32_t index) {
    const char* entry = table.constData() + index * kHighScoreRecordSize;
    const auto* score = reinterpret_cast<const uint8_t*>(entry + kHighScoreNameSize);
    const uint32_t value =
        uint32_t(score[0]) << 24 | uint32_t(score[1]) << 16 | uint32_t(score[2]) << 8 | score[3];
    return std::memcmp(entry, "TEST", 5) == 0 && value == kEnteredScore;
}

// True when `after` is `before` with one record, "TEST" with 12,345 points,
// put in at some rank and the last one dropped. An unchanged table whose
// records from some rank to the last are all such entries has that shape
// too, though nothing was entered.
bool has_entry_shape(const QByteArray& before, const QByteArray& after) {
    if (before.size() != qsizetype(kTableBytes) || after.size() != qsizetype(kTableBytes)) return false;
    for (uint32_t rank = 0; rank < kHighScoreCount; ++rank) {
        const qsizetype at = qsizetype(rank) * kHighScoreRecordSize;
        if (is_test_entry(after, rank) && after.left(at) == before.left(at) &&
            after.mid(at + kHighScoreRecordSize) == before.mid(at, kTableBytes - at - kHighScoreRecordSize))
            return true;
    }
    return false;
}

// The entry checked must be the one this run made, not one an earlier run
// left in a reused data folder: the table must have changed, by that entry.
// Once earlier runs filled its bottom with their entries, the game has no
// place for another one (or puts it among them, giving the same bytes), and
// only a fresh data folder can show the entry.
void require_entered_by_this_run(const QByteArray& before, const QByteArray& after) {
    const QString notOwn = QStringLiteral("A entrada TEST não foi gravada nesta execução");
    const bool shaped = has_entry_shape(before, after);
    require(!shaped || after != before,
            with_cause(notOwn, QStringLiteral("A tabela de recordes não mudou: as entradas TEST de execuções "
                                              "anteriores já não deixam lugar para a nova; comece a execução "
                                              "de escrita com um --data novo")));
    require(shaped, notOwn);
}

// The capture of the name entry: the game draws its box on the classic
// picture, which the HD scene of gameplay would cover, so the capture is
// taken with the classic picture and HD is put back as it was.
void capture_classic(VerifyHost& host, const QString& name) {
    ProbeRenderer* renderer = host.hdRenderer();
    const bool hd = renderer != nullptr && renderer->enabled();
    if (hd) renderer->setEnabled(false);
    host.redisplayView();
    host.captureNamed(name);
    if (hd) renderer->setEnabled(true);
    host.redisplayView();
}

// Writing run, step 3: whatever the game was doing is abandoned for the
// entry routine, which returns to the host sentinel. With `stop` no longer
// the live-play value the frame loop's live hooks stay off.
void redirect_to_entry_routine(VerifyHost& host) {
    GuestState& guest = host.guest();
    guest.r[1] = kBootStackTop;
    guest.r[2] = kGameDataStart;  // the table of contents
    guest.r[3] = kEnteredScore;
    guest.lr = kHostCallInSentinel;
    host.control() = RunControl{game_routines::hallOfFameEntryRoutine, kHostCallInSentinel, kEntryBudget, 0};
    *host.state().storageScoresBefore = score_table(guest);
    *host.state().storageStarted = true;
}

void reading_run(VerifyHost& host, uint32_t& stage, uint64_t elapsedUS, bool late) {
    if (stage == 0) {
        if (elapsedUS > kClickUS && !late) {
            host.sendWindowMouseDown(QPointF(320, 255));
            stage = 1;
        }
        return;
    }
    if (elapsedUS <= kReturnUS || host.control().pc != probe_loop::kWaitNextEvent) return;
    uint32_t screen = 0;
    const bool shown = ppc_load16_signed(&host.guest(), game_globals::screen.address, &screen) == 0 &&
                       int16_t(screen) == game_screen::kHallOfFame;
    // A loaded machine may take the click late: waited for up to the limit.
    if (!shown && !late) return;
    require(shown, QStringLiteral("Hall of Fame não foi aberto"));
    verify_storage(host);
}

void writing_run(VerifyHost& host, uint32_t& stage, uint64_t elapsedUS) {
    if (*host.state().storageStarted) {
        if (stage == 0 && host.control().pc == probe_loop::kGetNextEvent) {
            for (const VerifyTypedKey& key : kStorageNameKeys)
                host.sendWindowKey(key.keyCode, QString(QChar(key.text)), false, false);
            stage = 1;
        }
        return;
    }
    if (stage == 0 && elapsedUS > kClickUS) {
        host.sendWindowMouseDown(session_play::kStartGameItem);
        stage = 1;
    } else if (stage == 1 && elapsedUS > kReturnUS) {
        host.sendWindowKey(36, QStringLiteral("\r"), false, false);
        stage = 2;
    } else if (stage == 2 && elapsedUS > kRedirectUS && host.queuedEvents() == 0 &&
               host.eventPending() == 0) {
        // Only once the game took the click and Return: one left waiting would
        // reach the entry routine first and end the name entry at once.
        redirect_to_entry_routine(host);
        stage = 0;
    }
}

}  // namespace

// Backspace is key code 51; the letters go as key code 0, which the view
// passes on unchanged with the letter as the character.
const VerifyTypedKey kStorageNameKeys[kStorageTypedKeys] = {
    {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08},
    {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08},
    {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08}, {51, 0x08},
    {0, u'T'},  {0, u'E'},  {0, u'S'},  {0, u'T'},  {36, 0x0D}};

void verify_storage_script(VerifyHost& host, uint64_t elapsedUS) {
    const QString limit = QStringLiteral("A entrada de nome não concluiu a verificação");
    const bool late = elapsedUS >= kStorageLimitUS;
    uint32_t& stage = *host.state().stage;
    if (host.flags().storageCheck == 3) {
        // At the limit the reading run's wait for the Hall Of Fame has its last look.
        reading_run(host, stage, elapsedUS, late);
        require(!late || host.terminating(), limit);
        return;
    }
    require(!late, limit);
    writing_run(host, stage, elapsedUS);
}

void verify_storage(VerifyHost& host) {
    const GuestState& guest = host.guest();
    uint32_t record = 0;
    require(verify_preferences_record(guest, &record), QStringLiteral("Preferências não carregadas"));

    // A record so high that its fields wrap around the address space matches nothing.
    const bool fits = record <= UINT32_MAX - (kBestScoreOffset + 4);
    uint32_t score = 0;
    const bool scoreRead = fits && ppc_load32_unaligned(&guest, record + kBestScoreOffset, &score) == 0;
    // A byte outside guest memory is a mismatch, never a read past the end.
    static constexpr uint8_t kExpectedName[5] = {'T', 'E', 'S', 'T', 0};
    bool nameMatches = fits;
    for (uint32_t i = 0; i < sizeof kExpectedName; ++i) {
        uint32_t byte = 0;
        nameMatches = nameMatches && ppc_load8(&guest, record + kHighScoresOffset + i, &byte) == 0 &&
                      byte == kExpectedName[i];
    }
    require(scoreRead && score == kEnteredScore && nameMatches,
            QStringLiteral("Nome ou pontuação não preservados"));

    const bool writing = host.flags().storageCheck == 2;
    if (writing) require_entered_by_this_run(*host.state().storageScoresBefore, score_table(guest));
    // The reading run reads back what a writing run that passed saved.
    require(writing || host.reportPresent(QStringLiteral("storage-written.json")),
            QStringLiteral("Falta o relatório da execução de escrita: storage-written.json"));
    const QJsonObject report{{"score", qint64(score)},
                             {"name", QStringLiteral("TEST")},
                             {"restored", writing ? 0 : 1},
                             {"assets_root", host.assetsRoot()},
                             {"data_directory", host.dataDirectory()}};
    require(
        write_json_report(
            host, writing ? QStringLiteral("storage-written.json") : QStringLiteral("storage-restored.json"),
            report),
        QStringLiteral("Falha ao gravar resultado de teste"));
    if (writing)
        capture_classic(host, QStringLiteral("score-entered.png"));
    else
        host.captureNamed(QStringLiteral("scores-restored.png"));
    host.terminate();
}
