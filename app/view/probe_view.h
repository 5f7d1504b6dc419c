// The game view: shows the picture the frame loop copies out of the game
// (640 x 480, scaled without smoothing) with the HD scene over it, and turns
// keyboard and mouse into classic event records queued for the frame loop.
// The view never talks to the game: the frame loop takes records from
// `events`, oldest first. Main thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "app/host/probe_clock.h"
#include "session/input_event_record.h"

class ProbeRenderer;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

using ClassicRecord = std::array<uint8_t, classic_event::kRecordLength>;

// A key as the view hands it to the queue: classic key code, the character
// ignoring modifiers as a Unicode code point (0 for none), the modifier keys
// as classic bits, and whether it is a repeat.
struct ProbeKey {
    uint8_t keyCode = 0;
    uint32_t character = 0;
    uint16_t modifiers = 0;
    bool repeat = false;
};

class ProbeView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPictureWidth = 640;
    static constexpr int kPictureHeight = 480;
    static constexpr size_t kQueueCapacity = 64;
    static constexpr size_t kFrameBytes = size_t{kPictureWidth} * kPictureHeight * 4;

    explicit ProbeView(QWidget* parent = nullptr);

    // The game's frame as copied out, RGBA8888, 2,560 bytes a row: what the
    // HD renderer and the checks read.
    QImage bitmap;
    ProbeRenderer* hdRenderer = nullptr;  // not owned
    uint64_t hdDrawUS = 0;
    uint64_t classicDrawUS = 0;
    uint64_t hdDrawCount = 0;
    uint64_t classicDrawCount = 0;
    uint64_t hdPreparationUS = 0;
    uint64_t hdPreparationCount = 0;
    std::deque<ClassicRecord> events;
    // The host's title-menu click hook: answers true when it took the click.
    std::function<bool(QPointF)> nativeClick;
    // The last pointer position in game units (0..639, 0..479).
    QPointF pointer;
    ProbeClock clock = monotonicUS;

    // Builds a record of `what` and applies the queue rules. `viewPoint`, in
    // view coordinates, moves the pointer first; `key` is read for kinds 3 and 5.
    void enqueue(uint16_t what, std::optional<QPointF> viewPoint, const ProbeKey& key = {});
    // Removes queued auto-key records of `keyCode`; a negative code removes all.
    void removeRepeatsForKey(int keyCode);

    // Takes a copied-out frame of kFrameBytes RGBA bytes: when it differs
    // from `bitmap`, it becomes the bitmap and the picture the view draws,
    // and the answer is true. An equal frame changes nothing.
    bool takeFrame(const uint8_t* rgba);
    // The picture the view draws: `bitmap` in the format the raster engine
    // draws without converting it (RGB32), made again whenever the bitmap
    // changed since the last conversion.
    const QImage& picture();

    // The key and mouse handlers, public so synthetic input takes the same road.
    void keyDown(QKeyEvent* event);
    void keyUp(QKeyEvent* event);
    void mouseDown(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);

    // The key a Qt key event stands for (character by the rules of the view).
    static ProbeKey keyFromEvent(const QKeyEvent* event);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Tab and Shift+Tab are the game's keys, not a move of the focus.
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QPointF gamePoint(QPointF viewPoint) const;

    QImage picture_;
    qint64 pictureKey_ = 0;  // bitmap.cacheKey() when picture_ was made from it
};
