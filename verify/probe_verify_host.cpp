/*
 * Adapts the application's ProbeHost to the VerifyHost interface the checks call, so every check
 * reaches flags, progress fields, counters, input, the window and report files through one object
 * instead of the host's members. ProbeVerifyHost holds only a reference to the host and forwards
 * each call at the moment it is made, so values reflect the current tick. ProbeVerifyHarness owns
 * that binding and passes it, with the table from verify_checks, to VerifyHarness.
 * make_probe_harness builds the pair, and install_verify_harness stores it in the host's _harness,
 * which then owns it.
 */
#include "verify/probe_verify_host.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QtGlobal>

#include "app/host/probe_audio.h"
#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "app/host/probe_test_input.h"
#include "app/host/probe_window.h"
#include "app/runtime_root/bundle.h"
#include "app/runtime_root/whole_file.h"
#include "app/view/probe_view.h"
#include "platform/file_system_seam.h"
#include "session/exploration.h"
#include "session/input_mailbox.h"
#include "session/level_catalog.h"
#include "session/virtual_time.h"
#include "verify/verify_harness.h"
#include "verify/verify_level_copy.h"

namespace {

// Size limit handed to read_whole_file when a capture is read back: 64 × 1024 × 1024 = 67,108,864
// bytes.
constexpr qint64 kLargestCapture = 64 * 1024 * 1024;

// Keeps a reference to the host and nothing else, so it must not outlive the ProbeHost it was made
// for.
class ProbeVerifyHost : public VerifyHost {
  public:
    explicit ProbeVerifyHost(ProbeHost& host) : host_(host) {}

    // A copy of the host's mode switches taken on each call; a change to the host shows up on the
    // next call.
    VerifyFlags flags() const override {
        VerifyFlags flags;
        flags.verify = host_._verify;
        flags.storageCheck = host_._storageCheck;
        flags.keyboardCheck = host_._keyboardCheck;
        flags.helpCheck = host_._helpCheck;
        flags.longCheck = host_._longCheck;
        flags.quitCheck = host_._quitCheck;
        flags.quitAfterPlay = host_._quitAfterPlay;
        flags.nativePanelsCheck = host_._nativePanelsCheck;
        flags.parameterCheck = host_._parameterCheck;
        return flags;
    }
    // Pointers into the host's own fields rather than copies, so a check writing through them
    // (stage, timestamps, the observed set) changes the host and the value carries over to later
    // ticks. The braced list fills VerifyState by position, so its order must follow that type's
    // declaration.
    VerifyState state() override {
        return {&host_._verifyStage,
                &host_._verifyFrame,
                &host_._storageStarted,
                &host_._keyboardSamples,
                &host_._keyboardSampleUS,
                &host_._decodedKey,
                &host_._keyboardY,
                &host_._hdObserved,
                &host_._hdActionUS,
                &host_._nativeTestUS,
                &host_._nativeInitialPreferences,
                &host_._nativeOriginalLevel,
                &host_._nativeTestTile,
                &host_._storageScoresBefore,
                &host_._nativeCountsAtPlay};
    }
    // Also filled by position from the host's long-play and route fields, so adding or moving a
    // field means changing both lists together.
    LongPlayFields longPlay() override {
        ProbeHost& h = host_;
        return {h._longSamples,        h._longSampleUS,      h._longActionUS,
                h._longLaunchUS,       h._longTickUS,        h._longGameplayUS,
                h._longGames,          h._longDeaths,        h._longGameOvers,
                h._longLevels,         h._longFoodCollected, h._longMaxScore,
                h._longLastDirection,  h._captureRouteIndex, h._captureDirectionChanges,
                h._captureRouteEvents, h._longLastLives,     h._longLastFood,
                h._longLastLevel,      h._longLastScreen};
    }
    QString assetsRoot() const override { return host_._root; }
    QString dataDirectory() const override { return host_._prefsPath; }
    QJsonValue infoDictionaryValue(const QString& key) const override {
        return Bundle::main_bundle().objectForInfoDictionaryKey(key);
    }

    GuestState& guest() override { return host_._state; }
    RunControl& control() override { return host_._control; }

    // Every tally comes from the exploration session except the audio totals, which are read only
    // when the audio host really is a ProbeClassicAudio. For any other audio host the dynamic_cast
    // yields null and those fields keep their default values.
    VerifyCounters counters() const override {
        VerifyCounters counters;
        const Exploration* session = host_._exploration;
        counters.callbacks = exploration_timer_fired(session);
        counters.events = exploration_events_delivered(session);
        counters.inputEvents = exploration_input_events_delivered(session);
        counters.directionMask = exploration_input_direction_mask(session);
        // One request count per effect index, from 0 to kVerifyEffectCount − 1.
        for (uint32_t i = 0; i < kVerifyEffectCount; ++i)
            counters.effectRequests[i] = exploration_effect_requests(session, i);
        if (auto* audio = dynamic_cast<ProbeClassicAudio*>(host_._audioHost.get())) {
            counters.audioBlocks = audio->host().completedBlocks();
            counters.audioSeconds = audio->host().completedSeconds();
        }
        return counters;
    }
    // Counts records still waiting in the view's event list, which is a different thing from
    // eventPending below, the exploration session's one-slot mailbox flag.
    uint32_t queuedEvents() const override { return uint32_t(host_._view->events.size()); }
    uint32_t eventPending() const override { return exploration_event_pending(host_._exploration); }

    VerifyDrawCounters drawCounters() const override {
        if (host_._view == nullptr) return {};  // a failure before the window exists
        const ProbeView& view = *host_._view;
        return {view.hdDrawUS,         view.hdDrawCount,     view.classicDrawUS,
                view.classicDrawCount, view.hdPreparationUS, view.hdPreparationCount};
    }
    // Microseconds since the host started: the host clock read now, minus the _startUS it
    // recorded.
    uint64_t elapsedNowUS() const override { return host_._clock() - host_._startUS; }

    void postQueuedMouseDown(QPointF point) override { post_queued_mouse_down(*host_._view, point); }
    void postQueuedKey(uint8_t keyCode, const QString& text) override {
        post_queued_key(*host_._view, keyCode, text);
    }
    void sendWindowMouseDown(QPointF point) override { send_window_mouse_down(*host_._view, point); }
    void sendWindowKey(uint8_t keyCode, const QString& text, bool repeat, bool up) override {
        send_window_key(*host_._view, keyCode, text, repeat, up);
    }
    void postTestClick(QPointF point) override { host_.postTestClick(point); }
    void postTestMouseMove(QPointF point) override { host_.postTestMouseMove(point); }
    // Before the view exists these return a zero point and an empty size rather than reading
    // through a null pointer.
    QPointF viewPointer() const override { return host_._view ? host_._view->pointer : QPointF(); }
    QSizeF viewSize() const override { return host_._view ? QSizeF(host_._view->size()) : QSizeF(); }

    const QImage& viewBitmap() const override { return host_._view->bitmap; }
    bool presentedThisTick() const override { return host_._presentedThisTick; }
    // Fails the run through require, with the message from report_not_written, when the host
    // reports that the capture was not written.
    void captureNamed(const QString& name) override {
        require(host_.captureNamed(name), report_not_written(name));
    }
    bool writeReport(const QString& name, const QByteArray& bytes) override {
        return host_.writeReport(name, bytes);
    }

    // True only when a reports folder is set and "<reports>/<name>" exists as a regular file.
    // fstatat is called with AT_SYMLINK_NOFOLLOW, so a symbolic link or a directory at that path
    // counts as absent.
    bool reportPresent(const QString& name) const override {
        struct stat status {};
        return !host_._reports.isEmpty() &&
               host_fs().fstatat(AT_FDCWD, (host_._reports + u'/' + name).toUtf8().constData(), &status,
                                 AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(status.st_mode);
    }

    // Returns a null QImage when no reports folder is set, when the read fails or the file is over
    // the limit, or when the bytes do not decode as PNG.
    QImage readCapture(const QString& name) const override {
        QByteArray png;
        QString error;
        if (host_._reports.isEmpty() ||
            !read_whole_file(host_._reports + u'/' + name, kLargestCapture, &png, &error))
            return {};
        return QImage::fromData(png, "PNG");
    }

    // Both report false while the host has no window.
    bool windowVisible() const override { return host_._window && host_._window->isVisible(); }
    bool windowIsKey() const override { return host_._window && host_._window->isActiveWindow(); }

    void setWindowContentSize(QSize size) override {
        if (host_._window) host_._window->setContentSize(size);
    }
    ProbeRenderer* hdRenderer() override { return host_._renderer.get(); }
    void redisplayView() override {
        if (host_._view) host_._view->update();
    }

    bool nativePanelPaused() const override { return host_._nativePanelPaused; }
    // qobject_cast on the guarded pointer yields null when no panel is open or the open one is not
    // a ProbePreferencesSheet; in either case the result is null.
    MazzlePreferencesPanel* preferencesPanel() override {
        auto* sheet = qobject_cast<ProbePreferencesSheet*>(host_._preferencesPanel.data());
        return sheet ? sheet->panel() : nullptr;
    }
    MazzleLevelEditor* levelEditor() override {
        auto* sheet = dynamic_cast<ProbeEditorSheet*>(host_._levelEditor);
        return sheet ? sheet->editor() : nullptr;
    }

    uint32_t levelCount() override {
        return exploration_session_level_count(host_._exploration, &host_._state);
    }
    // The session returns 0 on success; any other status becomes false.
    bool levelName(uint32_t index, uint8_t pascal[32]) override {
        return exploration_session_level_name(host_._exploration, &host_._state, index, pascal) == 0;
    }
    // QByteArray's (pointer, size) constructor copies the session's bytes, so data stays valid
    // after the session changes. On failure data is left as it was.
    bool levelData(uint32_t index, QByteArray* data) override {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (exploration_session_level_data(host_._exploration, &host_._state, index, &bytes, &length) != 0)
            return false;
        *data = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
        return true;
    }
    // Returns the session's status code unchanged; the index the session writes back is dropped.
    int publishLevel(const uint8_t* pascal, const QByteArray& data) override {
        uint32_t index = 0;
        return exploration_session_publish_level(host_._exploration, &host_._state, pascal,
                                                 reinterpret_cast<const uint8_t*>(data.constData()),
                                                 static_cast<uint64_t>(data.size()), &index);
    }
    bool readLevelCopy(const char* name, QByteArray* bytes) const override {
        return read_level_copy(host_._prefsFD, name, bytes);
    }

    void savePreferences() override { host_.savePreferences(); }
    uint32_t runNativeRoutine(uint32_t routine, uint32_t first, uint32_t second) override {
        return host_.runNativeRoutine(routine, first, second);
    }
    uint32_t nativePreferencesAddress() override { return host_.nativePreferencesAddress(); }
    // error is written only on failure, from the EditorError message; index is filled by the host.
    bool publishNativeLevel(const QByteArray& file, const QString& name, uint32_t* index,
                            QString* error) override {
        EditorError failure;
        if (host_.publishNativeLevel(file, name, index, &failure)) return true;
        *error = QString::fromStdString(failure.message);
        return false;
    }
    // qgetenv gives an empty array for an unset variable, so callers compare against exact values
    // such as "1".
    QByteArray environment(const char* name) const override { return qgetenv(name); }
    void terminate() override { host_.finishVerification(); }
    // True once the host is finishing or has failed; the harness checks it at the start of every
    // entry point so that no check runs again after the run has ended.
    bool terminating() const override { return host_._terminating || host_._failed; }

  private:
    ProbeHost& host_;
};

// Owns the binding the checks work through.
class ProbeVerifyHarness : public VerifyHarness {
  public:
    // The base receives a reference to the binding before binding_ takes the pointer. The move
    // changes only who owns the object, not where it lives, so the base's reference stays valid
    // for as long as this harness exists.
    explicit ProbeVerifyHarness(std::unique_ptr<ProbeVerifyHost> host)
        : VerifyHarness(*host, verify_checks()), binding_(std::move(host)) {}

  private:
    std::unique_ptr<ProbeVerifyHost> binding_;
};

}  // namespace

// The returned harness owns the binding, and the binding refers to host, so host must outlive the
// result.
std::unique_ptr<ProbeHarness> make_probe_harness(ProbeHost& host) {
    return std::make_unique<ProbeVerifyHarness>(std::make_unique<ProbeVerifyHost>(host));
}

// Replaces any harness the host already held.
void install_verify_harness(ProbeHost& host) {
    host._harness = make_probe_harness(host);
}
