// What a verification check may touch of the host: the guest's registers,
// memory and run control, the session and audio counters, the three input
// routes, the view's picture and captures, the reports folder, the call-ins,
// the environment and the quit. ProbeHost provides it (probe_verify_host);
// the tests provide a fake over real guest memory.
//
// Main thread only, called from inside the frame tick.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonValue>
#include <QPointF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>

#include "app/host/probe_command_line.h"
#include "app/host/probe_renderer.h"
#include "app/host/probe_test_input.h"
#include "guest/core/guest_state.h"
#include "verify/verify_long_play_state.h"

inline constexpr uint32_t kVerifyEffectCount = 12;

// The counters the plain check reads, each since the session began.
struct VerifyCounters {
    uint32_t callbacks = 0;      // runs of the game's frame timer task
    uint32_t events = 0;         // event records handed to the game, null ones included
    uint32_t inputEvents = 0;    // non-null records handed over
    uint32_t directionMask = 0;  // bit (c - 28) for each arrow character c handed over
    std::array<uint32_t, kVerifyEffectCount> effectRequests{};
    uint64_t audioBlocks = 0;  // output buffers played
    double audioSeconds = 0;   // seconds of audio played
};

// The harness's own state, kept by the host so that a run has one of each.
struct VerifyState {
    uint32_t* stage = nullptr;       // the running check's script stage
    QByteArray* frame = nullptr;     // the 640 x 480 RGBA snapshot, empty until taken
    bool* storageStarted = nullptr;  // the writing run has redirected the game
    // The keyboard check's: its samples (the failure report writes them too),
    // the time of the last one, the last arrow the game's play loop took (the
    // frame loop writes it) and the player's remembered y.
    QJsonArray* keyboardSamples = nullptr;
    uint64_t* keyboardSampleUS = nullptr;
    uint32_t* decodedKey = nullptr;
    int32_t* keyboardY = nullptr;
    QSet<QString>* hdObserved = nullptr;  // what the HD transition check has seen
    uint64_t* hdActionUS = nullptr;       // its last action
    // The native-panels check's: its last timed action, the preferences
    // record as it began, the level file the editor first showed and the
    // board cell it painted.
    uint64_t* nativeTestUS = nullptr;
    QByteArray* nativeInitialPreferences = nullptr;
    QByteArray* nativeOriginalLevel = nullptr;
    uint32_t* nativeTestTile = nullptr;
    // The writing storage run's high-score table before its redirect.
    QByteArray* storageScoresBefore = nullptr;
    // The native-panels check's timer, effect and audio-block counts when the
    // edited level started (kNativeTimer, kNativeEffects, kNativeAudio).
    std::array<uint64_t, 3>* nativeCountsAtPlay = nullptr;
};
enum NativeCount { kNativeTimer, kNativeEffects, kNativeAudio };

// The view's drawing counters, each since the view was made.
struct VerifyDrawCounters {
    uint64_t hdDrawUS = 0, hdDrawCount = 0;
    uint64_t classicDrawUS = 0, classicDrawCount = 0;
    uint64_t hdPreparationUS = 0, hdPreparationCount = 0;
};

class MazzleLevelEditor;
class MazzlePreferencesPanel;

class VerifyHost {
  public:
    virtual ~VerifyHost() = default;

    // ---- Mode, state and folders ----
    virtual VerifyFlags flags() const = 0;
    virtual VerifyState state() = 0;
    virtual LongPlayFields longPlay() = 0;
    virtual QString assetsRoot() const = 0;     // the unpacked runtime root
    virtual QString dataDirectory() const = 0;  // the data folder
    // The value of `key` in the application bundle's information dictionary.
    virtual QJsonValue infoDictionaryValue(const QString& key) const = 0;

    // ---- Guest state and run control ----
    virtual GuestState& guest() = 0;
    virtual RunControl& control() = 0;

    // ---- Counters ----
    virtual VerifyCounters counters() const = 0;
    // Records waiting in the view's input queue, and in the session's mailbox.
    virtual uint32_t queuedEvents() const = 0;
    virtual uint32_t eventPending() const = 0;
    virtual VerifyDrawCounters drawCounters() const = 0;
    // The host clock now, less the start time: the moment of a route event.
    virtual uint64_t elapsedNowUS() const = 0;

    // ---- Input. Points are in 640 x 480 game units, scaled to the view. ----
    // Application queue: delivered by the event loop after the current tick.
    virtual void postQueuedMouseDown(QPointF gamePoint) = 0;
    virtual void postQueuedKey(uint8_t keyCode, const QString& text) = 0;
    // Window: in the view's queue before the call returns.
    virtual void sendWindowMouseDown(QPointF gamePoint) = 0;
    virtual void sendWindowKey(uint8_t keyCode, const QString& text, bool repeat, bool up) = 0;
    // View: a left press handed to the view's handler directly.
    virtual void postTestClick(QPointF gamePoint) = 0;
    // View: a pointer move handed to the view's handler directly.
    virtual void postTestMouseMove(QPointF gamePoint) = 0;
    // The view's last pointer position in game units, and its size in points.
    virtual QPointF viewPointer() const = 0;
    virtual QSizeF viewSize() const = 0;

    // ---- Picture and reports ----
    // The view's 640 x 480 RGBA8888 picture.
    virtual const QImage& viewBitmap() const = 0;
    // True when the tick now running presented a frame (the frame loop does
    // so every other tick while the game runs): the picture is then the one
    // the game left in this tick, not an earlier one.
    virtual bool presentedThisTick() const = 0;
    // Writes a PNG of the view as shown into the reports folder; a capture
    // that cannot be written fails the run, naming it.
    virtual void captureNamed(const QString& name) = 0;
    // Writes `bytes` atomically as `name` in the reports folder.
    virtual bool writeReport(const QString& name, const QByteArray& bytes) = 0;
    // True when `name` is a regular file in the reports folder (a link is not followed).
    virtual bool reportPresent(const QString& name) const = 0;
    // The picture of the capture `name` read back from the reports folder; null when unreadable.
    virtual QImage readCapture(const QString& name) const = 0;

    // ---- Window ----
    virtual bool windowVisible() const = 0;
    virtual bool windowIsKey() const = 0;
    virtual void setWindowContentSize(QSize size) = 0;

    // ---- HD renderer: the view's, or null when the bundle has none ----
    virtual ProbeRenderer* hdRenderer() = 0;
    // Marks the view for display, so the next capture draws what the renderer now shows.
    virtual void redisplayView() = 0;

    // ---- Native sheets: the open one, null when closed ----
    virtual bool nativePanelPaused() const = 0;
    virtual MazzlePreferencesPanel* preferencesPanel() = 0;
    virtual MazzleLevelEditor* levelEditor() = 0;

    // ---- The running game's level catalog ----
    virtual uint32_t levelCount() = 0;
    // The name of file `index` as a Pascal string into `pascal`; false when unreadable.
    virtual bool levelName(uint32_t index, uint8_t pascal[32]) = 0;
    virtual bool levelData(uint32_t index, QByteArray* data) = 0;
    // The session's own publication under a Pascal name: its status, 0 when taken.
    virtual int publishLevel(const uint8_t* pascal, const QByteArray& data) = 0;
    // The bytes of `name` in the data folder's "Levels" folder, a regular
    // file found without following a link; false when there is none.
    virtual bool readLevelCopy(const char* name, QByteArray* bytes) const = 0;

    // ---- Call-ins, environment, quit ----
    virtual void savePreferences() = 0;
    // Runs a game routine on the live guest state to its return; its answer is r3.
    virtual uint32_t runNativeRoutine(uint32_t routine, uint32_t first, uint32_t second) = 0;
    // The validated address of the game's preferences record (fails the run otherwise).
    virtual uint32_t nativePreferencesAddress() = 0;
    // Puts a level file into the running game's catalog under `name`; *index
    // receives its catalog index. False with *error when it cannot.
    virtual bool publishNativeLevel(const QByteArray& file, const QString& name, uint32_t* index,
                                    QString* error) = 0;
    virtual QByteArray environment(const char* name) const = 0;
    // The mode reached its own end: asks the application to quit through its gate.
    virtual void terminate() = 0;
    // True once the run asked to quit or failed: no check runs after that.
    virtual bool terminating() const = 0;
};

// The host's postTestKey over any host.
inline void verify_post_test_key(VerifyHost& host, uint8_t keyCode, bool repeat, bool up) {
    host.sendWindowKey(keyCode, test_key_text(keyCode), repeat, up);
}
