/*
 * Implements the game view's drawing and its event queue. enqueue turns a pointer position and an
 * optional key into a packed classic record and keeps the deque within kQueueCapacity.
 * removeRepeatsForKey drops pending auto-key records, and paintEvent draws the picture scaled to
 * the widget with the HD renderer over it while timing the draw. The pointer field is shared
 * state: enqueue updates it from view coordinates and stamps every record with it, and paintEvent
 * hands it to the renderer.
 */
#include "app/view/probe_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/host/probe_renderer.h"
#include "app/view/probe_key_table.h"
#include "platform/mac_roman.h"

namespace {

// The classic arrow characters replace whatever the platform reports.
uint32_t arrow_character(uint8_t keyCode) {
    // Only the four arrow codes get a character here. The 0 returned for every other key tells
    // enqueue to keep the key's own character.
    switch (keyCode) {
        case kClassicKeyLeft:
            return 0x1C;
        case kClassicKeyRight:
            return 0x1D;
        case kClassicKeyDown:
            return 0x1F;
        case kClassicKeyUp:
            return 0x1E;
        default:
            return 0;
    }
}

// A character of 128 to 255 as its Mac Roman byte; false when Mac Roman has
// no form for it (the game would show another letter).
bool mac_roman_character(uint32_t codePoint, uint8_t* out) {
    // Builds the two-byte UTF-8 form directly, which is valid for code points 128 to 2047; enqueue
    // calls this only for 128 to 255. For example, U+00E9 gives 0xC3 0xA9.
    char utf8[2] = {static_cast<char>(0xC0 | (codePoint >> 6)), static_cast<char>(0x80 | (codePoint & 0x3F))};
    size_t length = 0;
    return mac_roman_from_utf8(utf8, sizeof utf8, out, 1, &length) == kMacRomanOk && length == 1;
}

}  // namespace

// The bitmap starts black at 640 x 480 so the first paint has a frame. Strong focus and mouse
// tracking let key presses, and moves with no button held, reach the handlers. The opaque
// attribute tells Qt the paint covers every pixel, so it skips clearing the background.
ProbeView::ProbeView(QWidget* parent)
    : QWidget(parent), bitmap(kPictureWidth, kPictureHeight, QImage::Format_RGBA8888) {
    bitmap.fill(Qt::black);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Accented letters typed through dead keys or an input method arrive as
    // input-method text.
    setAttribute(Qt::WA_InputMethodEnabled);
}

// Scales view coordinates to the 640 x 480 picture and clamps them to its last pixel. A zero-sized
// widget counts as 1 so the division never uses zero. In a 1280 x 960 view, (700, 2000) becomes
// (350, 479).
QPointF ProbeView::gamePoint(QPointF viewPoint) const {
    const double width = std::max(1, this->width());
    const double height = std::max(1, this->height());
    const double x = std::max(0.0, std::min(639.0, viewPoint.x() * kPictureWidth / width));
    const double y = std::max(0.0, std::min(479.0, viewPoint.y() * kPictureHeight / height));
    return {x, y};
}

void ProbeView::enqueue(uint16_t what, std::optional<QPointF> viewPoint, const ProbeKey& key) {
    if (viewPoint) pointer = gamePoint(*viewPoint);
    classic_event::Fields fields;
    fields.what = what;
    // Every record except a mouse-down carries the button-up bit in its modifiers.
    fields.modifiers = what == classic_event::kMouseDown ? 0 : classic_event::kButtonUp;
    // Only key-down and auto-key records carry a key message. A character above 255 is dropped,
    // and one from 128 to 255 must have a Mac Roman byte, otherwise no record is queued at all.
    if (what == classic_event::kKeyDown || what == classic_event::kAutoKey) {
        uint32_t character = key.character;
        if (const uint32_t arrow = arrow_character(key.keyCode)) {
            character = arrow;
        } else if (character > 255) {
            return;
        } else if (character >= 128) {
            uint8_t roman = 0;
            if (!mac_roman_character(character, &roman)) return;
            character = roman;
        }
        fields.message = classic_event::key_message(key.keyCode, static_cast<uint8_t>(character));
        fields.modifiers |= key.modifiers;
    }
    // The position is truncated toward zero. gamePoint's clamping keeps it within 0..639 and
    // 0..479, so int16 holds it.
    fields.whereV = static_cast<int16_t>(static_cast<int32_t>(std::trunc(pointer.y())));
    fields.whereH = static_cast<int16_t>(static_cast<int32_t>(std::trunc(pointer.x())));
    ClassicRecord record{};
    classic_event::pack(fields, record.data());

    // A burst of pointer movement keeps one null record at the tail.
    if (what == classic_event::kNull && !events.empty() && events.back()[1] == classic_event::kNull)
        events.pop_back();
    // At a full queue a press pushes out the oldest record; a null or an auto-key is dropped.
    if (events.size() >= kQueueCapacity &&
        (what == classic_event::kMouseDown || what == classic_event::kKeyDown))
        events.pop_front();
    // With 64 records queued, a key-down evicts the oldest and is appended, while a further
    // auto-key is not queued. A null that replaced a trailing null still fits.
    if (events.size() < kQueueCapacity) events.push_back(record);
}

// Byte 1 of a record is compared with the event kind, as enqueue also does, and byte 4 with the
// key code. A keyCode of -1 matches every auto-key record.
void ProbeView::removeRepeatsForKey(int keyCode) {
    std::erase_if(events, [keyCode](const ClassicRecord& record) {
        return record[1] == classic_event::kAutoKey && (keyCode < 0 || record[4] == keyCode);
    });
}

// The draw is timed only when the renderer supports the current frame. The time goes to the HD or
// classic totals according to whether the renderer was enabled when the paint began.
void ProbeView::paintEvent(QPaintEvent*) {
    const uint64_t start = clock();
    const bool supported = hdRenderer && hdRenderer->supportedFrame();
    const bool enabled = hdRenderer && hdRenderer->enabled();
    QPainter painter(this);
    // Without smoothing, scaled game pixels stay sharp blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(rect()), picture());
    if (hdRenderer) {
        hdRenderer->setPointer(pointer);
        hdRenderer->drawInBounds(painter, QRectF(rect()));
    }
    if (!supported) return;
    const uint64_t elapsed = clock() - start;
    if (enabled) {
        hdDrawUS += elapsed;
        ++hdDrawCount;
    } else {
        classicDrawUS += elapsed;
        ++classicDrawCount;
    }
}
