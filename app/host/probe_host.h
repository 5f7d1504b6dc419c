// ProbeHost: the one object of the host application. It owns everything that
// lives for the whole run (the guest register file and memory, the session,
// the folder descriptors and the lock, the borrowed data files, the window,
// the view, the frame timer, the audio output) and does the launch, the
// session's preparation, the frame loop, the failure report and the quit.
// Its members are spread over files by job: probe_launch, probe_prepare,
// probe_frame_loop, probe_fail, probe_quit, probe_native_callins, probe_native_preferences,
// probe_native_levels, probe_native_editor.
//
// Main thread only. No exception leaves a slot, event handler or callback:
// each catches MazzleProbe and hands its reason to fail().
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/host/probe_clock.h"
#include "app/host/probe_command_line.h"
#include "app/host/probe_pulse.h"
#include "app/host/probe_runtime.h"
#include "app/host/probe_services.h"
#include "app/native/probe_native_panels.h"
#include "guest/core/guest_memory_block.h"
#include "guest/core/guest_state.h"
#include "guest/game/import_stubs.h"
#include "guest/game/preferences_record.h"
#include "session/exploration_record.h"

class ProbeView;
class ProbeWindow;
class QAction;
class QMenu;

// The host's one exception: its reason is the failure message.
class MazzleProbe : public std::exception {
  public:
    explicit MazzleProbe(QString reason) : reason_(std::move(reason)), utf8_(reason_.toUtf8()) {}
    const QString& reason() const { return reason_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString reason_;
    QByteArray utf8_;
};

// Raises MazzleProbe with `message` when `condition` does not hold.
inline void require(bool condition, const QString& message) {
    if (!condition) throw MazzleProbe(message);
}

// Guest addresses and constants of the frame loop.
namespace probe_loop {
inline constexpr uint32_t kWaitNextEvent = game_stubs::WaitNextEvent;
inline constexpr uint32_t kEventAvail = game_stubs::EventAvail;
inline constexpr uint32_t kGetNextEvent = game_stubs::GetNextEvent;
inline constexpr uint32_t kLargestTimeStepUS = 100000;
inline constexpr uint32_t kSliceBudget = 50000;
inline constexpr uint64_t kSliceDeadlineUS = 5000;
// A frame is due every second tick of the 1/120 s timer: 60 a second, each
// 16 or 17 ms after the last whatever the timer's millisecond steps.
inline constexpr uint32_t kTicksPerFrame = 2;
inline constexpr size_t kFrameBytes = 640 * 480 * 4;
}  // namespace probe_loop

class ProbeHost : public QObject {
    Q_OBJECT

  public:
    ProbeHost(VerifyMode mode, std::optional<QString> data, std::optional<QString> reports,
              std::unique_ptr<ProbeServices> services, std::unique_ptr<ProbePrompter> prompter);
    ~ProbeHost() override;

    // ---- The Part's fields, in its order ----
    GuestState _state{};
    RunControl _control{};
    Exploration* _exploration = nullptr;
    int _gameFD = -1;
    int _prefsFD = -1;
    int _lockFD = -1;
    int _reportsLockFD = -1;  // the reports folder's lock, unless it is the data folder
    QString _prefsPath;
    QString _root;
    QString _reports;
    std::deque<std::vector<uint8_t>> _borrowed;  // the session points into these
    std::unique_ptr<ProbeWindow> _window;
    ProbeView* _view = nullptr;  // owned by the window
    QTimer _pulse;
    std::unique_ptr<ProbeAudio> _audioHost;
    uint64_t _lastUS = 0;
    uint64_t _startUS = 0;
    uint64_t _lastPresentationUS = 0;  // 0 until the first frame: the first tick presents
    uint32_t _ticksSincePresentation = 0;
    // Frames handed to the view since the launch: a due frame is presented
    // only when its picture can differ from the last one's.
    uint64_t _presentedFrames = 0;
    // The tick under way looked at the game's picture: the view's bitmap is
    // what the game left in this tick. Cleared at each tick's start.
    bool _presentedThisTick = false;
    QPointer<QObject> _preferencesPanel;
    ProbeLevelEditor* _levelEditor = nullptr;
    bool _nativePanelPaused = false;
    bool _playAfterEditor = false;
    uint32_t _pendingNativePanel = 0;  // 1 preferences, 2 level editor
    uint32_t _nativePanelsCheck = 0;
    uint32_t _nativeTestTile = 0;
    uint64_t _nativeTestUS = 0;
    QByteArray _nativeInitialPreferences;
    QByteArray _nativeOriginalLevel;
    bool _verify = false;
    bool _parameterCheck = false;
    bool _failed = false;
    bool _temporaryPrefs = false;
    bool _prepared = false;
    bool _saved = false;
    // The high-score table while no name is being typed (probe_name_entry.cpp).
    std::array<uint8_t, kHighScoreCount * kHighScoreRecordSize> _scoresOutsideNameEntry{};
    bool _scoresKept = false;
    bool _storageStarted = false;
    uint32_t _storageCheck = 0;
    bool _keyboardCheck = false;
    bool _helpCheck = false;
    bool _longCheck = false;
    bool _quitCheck = false;
    bool _quitAfterPlay = false;
    bool _nativeQuitRequested = false;
    QSet<QString> _hdObserved;
    uint64_t _hdActionUS = 0;
    QJsonArray _longSamples;
    uint64_t _longSampleUS = 0, _longActionUS = 0, _longLaunchUS = 0, _longTickUS = 0, _longGameplayUS = 0;
    uint32_t _longGames = 0, _longDeaths = 0, _longGameOvers = 0, _longLevels = 0, _longFoodCollected = 0,
             _longMaxScore = 0, _longLastDirection = 0;
    uint32_t _captureRouteIndex = 0, _captureDirectionChanges = 0;
    QJsonArray _captureRouteEvents;
    int32_t _longLastLives = 0, _longLastFood = 0, _longLastLevel = 0, _longLastScreen = 0;
    QJsonArray _keyboardSamples;
    uint64_t _keyboardSampleUS = 0;
    uint32_t _decodedKey = 0;
    int32_t _keyboardY = 0;
    uint32_t _verifyStage = 0;
    QByteArray _verifyFrame;
    // The writing storage run's high-score table as it stood before the
    // redirect, so the entry it checks is known to be its own.
    QByteArray _storageScoresBefore;
    // The native-panels check's timer, effect and audio-block counts when
    // the edited level started.
    std::array<uint64_t, 3> _nativeCountsAtPlay{};
    // Set by the harness when the mode reached its own end.
    bool _verifyFinished = false;
    bool _staleReportsCleared = false;
    // The data and reports folders were claimed (made, opened and locked), or tried.
    bool _foldersClaimed = false;
    QSet<QString> _reportsWritten;  // reports this run wrote
    QSet<QString> _reportsTried;    // reports this run began to write, written or not

    // ---- What the host is built over ----
    std::unique_ptr<ProbeServices> _services;
    std::unique_ptr<ProbePrompter> _prompter;
    std::unique_ptr<ProbeHarness> _harness;
    ProbeRuntime _runtime;
    ProbeClock _clock = monotonicUS;
    std::unique_ptr<ProbeRenderer> _renderer;
    GuestMemoryBlock _memory;           // guest memory; _state.bytes points here
    QMenu* _applicationMenu = nullptr;  // "Mazzle", given by main; the window's menu bar takes it
    QAction* _hdAction = nullptr;
    // The note naming the game's data files the bundle lacks, shown under failures.
    QString _missingDataNote;
    // Why the folder "--data" or "--reports" names cannot be used (an empty
    // path, one that is not UTF-8), empty when it can: the run fails with it
    // when the folder is claimed, never falling back on another folder.
    QString _dataRefusal;
    QString _reportsRefusal;
    bool _terminating = false;
    bool _tornDown = false;
    // The quit under way was asked for by a termination signal.
    bool _quitBySignal = false;
    // The question about the editor's unsaved changes is on screen.
    bool _quitQuestionOpen = false;
    ProbePulseSchedule _pulseSchedule;
    // What the last frame was copied from (palette and 8-bit pixels), and
    // the copy itself, compared with the view's before it is taken.
    std::vector<uint8_t> _frameSource;
    std::vector<uint8_t> _frame;
    // What the last presented frame was drawn from.
    std::optional<uint64_t> _presentedScene;
    QPointF _presentedPointer;

    // ---- Launch (probe_launch.cpp) ----
    void applicationDidFinishLaunching();
    // The title-menu click hook: true when the click opens a native panel.
    bool takeTitleMenuClick(QPointF point);
    void toggleHD(QAction* sender);

    // ---- Preparation (probe_prepare.cpp, probe_session_folders.cpp) ----
    void prepare();
    // The data folder and then the reports folder, each made, opened and
    // locked, the reports an earlier run left removed and the writer's
    // leftovers swept; once, as the launch's first step. `_reports` stays
    // empty (nothing is written there) until the reports folder is held.
    void claimFolders();
    // The file `name` of the folder `root`, checked against `digest` when one
    // is given. A file longer than `maxBytes` is not read: it fails with
    // `tooLarge`, or as a read failure ("File too large") without one.
    // A digested file whose digest the bundle lacks (empty) never matches.
    std::vector<uint8_t> readData(const QString& root, const QString& name,
                                  const std::optional<QString>& digest, uint64_t maxBytes,
                                  const std::optional<QString>& tooLarge = std::nullopt);
    const std::vector<uint8_t>& borrow(const char* name, bool digested);
    void loadBlock(const char* name, uint32_t offset);

    // ---- Frame loop (probe_frame_loop.cpp) ----
    void tick();
    void startPulse();
    // A left press at a point of the 640 x 480 picture, through the view's press handler.
    void postTestClick(QPointF point);
    // A pointer move to a point of the 640 x 480 picture, through the view's move handler.
    void postTestMouseMove(QPointF point);
    // A key event of classic key code `keyCode` through the window route, as
    // the verification checks press keys (key-up when `up`).
    void postTestKey(uint8_t keyCode, bool repeat, bool up);

    // ---- Failure and quit (probe_fail.cpp, probe_quit.cpp) ----
    void fail(const QString& message);
    // Runs `step` as every slot and callback does: a failure it raises goes
    // to fail(). True when it returned normally.
    bool runGuarded(const std::function<void()>& step);
    QString failureText(const QString& message) const;
    // The view as PNG in the reports folder; false when it was not written.
    bool captureNamed(const QString& name);
    // The one quit gate of the menu, the window's close button, the game's
    // own quit and the harness.
    void terminate();
    // SIGTERM, SIGINT or SIGHUP: a game quits through the gate and saves
    // without asking anything (unsaved editor changes are dropped, and
    // ignored while a quit question is up); a verification run that did not
    // finish fails, so it never reads as passed.
    void terminateOnSignal();
    // The harness's end of a verification run: its mode finished.
    void finishVerification();
    // Fails a verification run whose mode's success report this run did not write.
    void failWithoutVerdict();
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // Writes a report into the reports folder and remembers that this run wrote it.
    bool writeReport(const QString& name, const QByteArray& bytes);
    // Removes the reports an earlier run of this mode left (probe_stale_reports.cpp).
    void clearStaleReports();
    // A run that fails after writing its success report (or trying to) takes the report
    // back: the report's presence is the run's verdict.
    void withdrawVerdict();
    int exitStatus() const { return _failed ? 1 : 0; }

    // ---- Native glue (probe_native_*.cpp) ----
    // The sheets' factories and the random song's draw; tests put fakes here.
    ProbeNativePanels _panels = probe_native_panels();
    // The guest address of the game's preferences record, checked whole.
    virtual uint32_t nativePreferencesAddress();
    // Runs a game routine to its return on the live registers (restored
    // afterwards) and answers its r3.
    uint32_t runNativeRoutine(uint32_t routine, uint32_t first, uint32_t second);
    // The game's save routine, once after the preparation until a panel saves again.
    virtual void savePreferences();
    // A save a sheet asked for: runs whether or not the game saved already,
    // and leaves the save at quit still to come.
    void saveAgain();
    // The high-score table as it stood while no name was being typed, kept
    // at every tick, and put back before the quit's save when the quit comes
    // in the middle of a name entry.
    void keepScoresOutsideNameEntry();
    void dropUnfinishedNameEntry();
    QStringList nativeMusicNames() const;
    virtual void openNativePreferences();
    void completeNativePreferences(const QByteArray& snapshot, const std::optional<QByteArray>& edited);
    void resumeNativePanel();
    virtual void openNativeEditor();
    QList<LevelSource> nativeLevelSources(uint32_t count, const QString& directory);
    // The level editor's saved callback; false with *error when not taken.
    bool nativeLevelSaved(const QByteArray& data, const QString& name, uint64_t level, bool play,
                          EditorError* error);
    // Publishes a level file into the game's catalog under `name`; false
    // with *error (domain "Mazzle", codes 1 to 3) when refused.
    bool publishNativeLevel(const QByteArray& data, const QString& name, uint32_t* index, EditorError* error);
    virtual void loadNativeLevelCopies();

  private:
    void launchSteps();
    void tickSteps();
    void deliverInput();
    // A due frame: copied out, and handed to the view when the picture can
    // have changed (or always, when `force`).
    void present(uint64_t now, bool force);
    bool presentationDue() const;
    bool nativePanelHeld() const;
    // Asks what becomes of the editor's unsaved changes; true when the quit
    // goes on (saved or discarded).
    bool keepEditorChangesAsked();
    void claimDataFolder();
    void claimReportsFolder(const QString& path);
    void bootPhase1();
    void bootPhase2();
    void loadPlugin();
    void connectAudio();
    void writeFailureReports(const QString& text);
    void applyNativePreferences(const QByteArray& snapshot, const QByteArray& edited);
    static QByteArray songMenuName(const QByteArray& record);
    QByteArray randomSongName();
    void playNativeSong(const QByteArray& pascal);
};
