// A host for the checks over real guest memory: it records every input it
// is asked to send, every report and capture, the saves and the quits, and
// serves counters, flags, a picture and an environment the test sets.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/kit/guest_memory_fixture.h"
#include "verify/verify_host.h"

// One record per input a check asked the host to send. Clicks set only `point`. Keys set `keyCode`
// and `text`. `repeat` and `up` stay false except on the window key path, which passes both
// through.
struct SentInput {
    enum Route { kQueue, kWindow, kView } route;
    bool mouse;
    QPointF point;  // game point of a click
    uint8_t keyCode = 0;
    QString text;
    bool repeat = false;
    bool up = false;
};

// Every override reads or writes one of the public fields below. A test arranges a case by
// assigning fields before calling a check and inspects the recorded vectors and maps afterwards.
// Nothing is ever reset, so records pile up over the life of the object.
class FakeVerifyHost : public VerifyHost {
  public:
    // The bitmap matches `viewSize` at 640 x 480. `readCapture` returns it for any name missing
    // from `capturePictures`, so filling it changes what every such capture reads back.
    FakeVerifyHost() : bitmap(640, 480, QImage::Format_RGBA8888) { bitmap.fill(Qt::black); }

    VerifyFlags flags() const override { return modeFlags; }
    // Hands the check pointers into this object, so the check's stage, timestamps and observed
    // names persist here between calls. A test can preset them, such as `stage = 1`, or read them
    // afterwards.
    VerifyState state() override {
        return {&stage,
                &frame,
                &storageStarted,
                &keyboardSamples,
                &keyboardSampleUS,
                &decodedKey,
                &keyboardY,
                &hdObserved,
                &hdActionUS,
                &nativeTestUS,
                &nativeInitialPreferences,
                &nativeOriginalLevel,
                &nativeTestTile,
                &storageScoresBefore,
                &nativeCountsAtPlay};
    }
    LongPlayFields longPlay() override { return longStore.fields(); }
    QString assetsRoot() const override { return QStringLiteral("/assets/root"); }
    QString dataDirectory() const override { return QStringLiteral("/data/folder"); }
    QJsonValue infoDictionaryValue(const QString& key) const override { return info.value(key); }
    // Guest reads and writes go to the fixture, so a test sees the check's writes through
    // `memory.read16` and the like.
    GuestState& guest() override { return memory.state(); }
    RunControl& control() override { return run; }
    VerifyCounters counters() const override { return counterValues; }
    uint32_t queuedEvents() const override { return queued; }
    uint32_t eventPending() const override { return pending; }
    VerifyDrawCounters drawCounters() const override { return drawValues; }
    uint64_t elapsedNowUS() const override { return nowUS; }

    // Queued and view clicks fill only `route`, `mouse` and `point`; the key fields keep their
    // defaults.
    void postQueuedMouseDown(QPointF p) override { inputs.push_back({SentInput::kQueue, true, p, 0, {}}); }
    void postQueuedKey(uint8_t code, const QString& text) override {
        inputs.push_back({SentInput::kQueue, false, {}, code, text});
    }
    void sendWindowMouseDown(QPointF p) override { inputs.push_back({SentInput::kWindow, true, p, 0, {}}); }
    void sendWindowKey(uint8_t code, const QString& text, bool repeat, bool up) override {
        inputs.push_back({SentInput::kWindow, false, {}, code, text, repeat, up});
    }
    void postTestClick(QPointF p) override { inputs.push_back({SentInput::kView, true, p, 0, {}}); }
    // Moves never enter `inputs`. Each one is appended to `moves` and replaces the position
    // `viewPointer` reports.
    void postTestMouseMove(QPointF p) override {
        moves.push_back(p);
        pointer = p;
    }
    QPointF viewPointer() const override { return pointer; }
    QSizeF viewSize() const override { return QSizeF(640, 480); }

    const QImage& viewBitmap() const override { return bitmap; }
    bool presentedThisTick() const override { return presented; }
    // Only the name is kept. `capturedWithHD` stays index-aligned with `captures`, holding whether
    // a renderer was attached and enabled at that moment.
    void captureNamed(const QString& name) override {
        captures.push_back(name.toStdString());
        capturedWithHD.push_back(renderer != nullptr && renderer->enabled());
    }
    // With `refuseWrites` set, every write fails and nothing is stored. Otherwise a second write
    // under the same name replaces the first.
    bool writeReport(const QString& name, const QByteArray& bytes) override {
        if (refuseWrites) return false;
        reports[name.toStdString()] = bytes;
        return true;
    }
    bool reportPresent(const QString& name) const override { return reports.count(name.toStdString()) != 0; }
    QImage readCapture(const QString& name) const override {
        const auto found = capturePictures.find(name.toStdString());
        return found == capturePictures.end() ? bitmap : found->second;
    }
    bool windowVisible() const override { return visible; }
    bool windowIsKey() const override { return key; }
    void setWindowContentSize(QSize size) override { contentSize = size; }
    ProbeRenderer* hdRenderer() override { return renderer; }
    void redisplayView() override { ++redisplays; }
    // Setting either panel pointer is enough to count as paused, without touching `paused`.
    bool nativePanelPaused() const override { return paused || preferences != nullptr || editor != nullptr; }
    MazzlePreferencesPanel* preferencesPanel() override { return preferences; }
    MazzleLevelEditor* levelEditor() override { return editor; }
    uint32_t levelCount() override { return uint32_t(levels.size()); }
    // Writes a length-prefixed name: `pascal[0]` holds the byte count and the bytes follow, so
    // "Zub" gives {3,'Z','u','b'}. Names over 31 bytes, and indexes past the catalog, return false
    // with the buffer untouched, which keeps count plus name within the 32 bytes.
    bool levelName(uint32_t index, uint8_t pascal[32]) override {
        if (index >= levels.size() || levels[index].first.size() > 31) return false;
        const QByteArray& name = levels[index].first;
        pascal[0] = uint8_t(name.size());
        std::copy(name.begin(), name.end(), pascal + 1);
        return true;
    }
    bool levelData(uint32_t index, QByteArray* data) override {
        if (index >= levels.size()) return false;
        *data = levels[index].second;
        return true;
    }
    // Refuses a name already in the catalog, as the session does with its
    // own files, unless the test fixed the answer.
    int publishLevel(const uint8_t* pascal, const QByteArray& data) override {
        // A fixed status of 0 or more is returned without touching the catalog. At the default of
        // -1, a name equal byte for byte to a catalog entry returns 2, and a new one is appended
        // and returns 0.
        if (publishStatus >= 0) return publishStatus;
        // Rebuilds the name from the same length-prefixed layout that `levelName` writes.
        const QByteArray name(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
        for (const auto& level : levels)
            if (level.first == name) return 2;
        levels.emplace_back(name, data);
        return 0;
    }
    bool readLevelCopy(const char* name, QByteArray* bytes) const override {
        const QFileInfo copy(levelsFolder + u'/' + QString::fromUtf8(name));
        // `isFile` follows symbolic links, so the separate `isSymLink` test is what refuses a link
        // to a regular file. An empty folder, a missing entry or a non-regular file also return
        // false with `bytes` untouched.
        if (levelsFolder.isEmpty() || !copy.isFile() || copy.isSymLink()) return false;
        QFile file(copy.filePath());
        if (!file.open(QIODevice::ReadOnly)) return false;
        *bytes = file.readAll();
        return true;
    }
    void savePreferences() override { ++saves; }
    // Records the call and runs `routine` when the test gave one.
    uint32_t runNativeRoutine(uint32_t address, uint32_t first, uint32_t second) override {
        routineCalls.push_back({address, first, second});
        // With no `routine` set, every call still records itself and returns 0.
        return routine ? routine(address, first, second) : 0;
    }
    uint32_t nativePreferencesAddress() override { return preferencesAddress; }
    // Every attempt is recorded, failed ones too. A non-empty `publishError` is copied out and
    // fails the call with `*index` untouched; otherwise `*index` receives `publishIndex`.
    bool publishNativeLevel(const QByteArray& file, const QString& name, uint32_t* index,
                            QString* error) override {
        published.push_back({name, file});
        if (!publishError.isEmpty())
            *error = publishError;
        else
            *index = publishIndex;
        return publishError.isEmpty();
    }
    QByteArray environment(const char* name) const override {
        const auto found = env.find(name);
        // An unset name and a name set to an empty value both yield an empty array.
        return found == env.end() ? QByteArray() : found->second;
    }
    void terminate() override { ++terminations; }
    // `terminate` only counts, so a check that keeps running after it can still be observed.
    // `terminating` turns true from the first call on.
    bool terminating() const override { return terminations > 0; }

    // `at` throws `std::out_of_range` when no report of that name was written, so asking for an
    // unwritten report fails the test. A document that is not a JSON object gives an empty object.
    QJsonObject report(const std::string& name) const {
        return QJsonDocument::fromJson(reports.at(name)).object();
    }

    GuestMemoryFixture memory;
    RunControl run{};
    // Only the verify flag is on by default; each test switches on the check it drives.
    VerifyFlags modeFlags{.verify = true};
    VerifyCounters counterValues;
    VerifyDrawCounters drawValues;
    uint64_t nowUS = 0;
    LongPlayStore longStore;
    uint32_t stage = 0;
    QByteArray frame;
    bool storageStarted = false;
    QJsonArray keyboardSamples;
    uint64_t keyboardSampleUS = 0;
    uint32_t decodedKey = 0;
    int32_t keyboardY = 0;
    QJsonObject info;
    uint32_t queued = 0;
    uint32_t pending = 0;
    struct RoutineCall {
        uint32_t address, first, second;
    };
    std::vector<RoutineCall> routineCalls;
    std::function<uint32_t(uint32_t, uint32_t, uint32_t)> routine;
    QImage bitmap;
    bool presented = true;  // every call comes from a tick that presented a frame
    bool visible = true;
    bool key = true;
    bool refuseWrites = false;
    QSize contentSize;
    ProbeRenderer* renderer = nullptr;
    int redisplays = 0;
    QSet<QString> hdObserved;
    uint64_t hdActionUS = 0;
    std::map<std::string, QImage> capturePictures;  // read back in place of the bitmap
    // The guest address handed to checks as the native preferences block; the transitions test
    // reads the field at +20 from here.
    uint32_t preferencesAddress = 0x10300000u;
    std::vector<std::pair<QString, QByteArray>> published;
    QString publishError;
    // Returned on a successful native publish; the transitions test expects this value to reach
    // the play-file index.
    uint32_t publishIndex = 3;
    std::map<std::string, QByteArray> env;
    std::vector<SentInput> inputs;
    std::vector<QPointF> moves;
    QPointF pointer;
    bool paused = false;  // frozen without a sheet of ours
    MazzlePreferencesPanel* preferences = nullptr;
    MazzleLevelEditor* editor = nullptr;
    std::vector<std::pair<QByteArray, QByteArray>> levels;  // the catalog: names and files
    // -1 means no fixed answer, so `publishLevel` checks the catalog itself.
    int publishStatus = -1;
    QString levelsFolder;  // the data folder's "Levels", empty for none
    uint64_t nativeTestUS = 0;
    QByteArray nativeInitialPreferences;
    QByteArray nativeOriginalLevel;
    uint32_t nativeTestTile = 0;
    QByteArray storageScoresBefore;
    std::array<uint64_t, 3> nativeCountsAtPlay{};
    std::map<std::string, QByteArray> reports;
    std::vector<std::string> captures;
    std::vector<bool> capturedWithHD;  // per capture: the HD renderer was on
    int saves = 0;
    int terminations = 0;
};

// The failure message a call raises, or empty when it returns.
template <typename Call>
std::string failure_of(Call&& call) {
    // Only exceptions derived from `std::exception` are caught; others propagate. A throw whose
    // message is empty cannot be told apart from a normal return.
    try {
        call();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return {};
}
