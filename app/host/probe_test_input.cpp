/*
 * Builds synthetic mouse and key events for tests, with points given in the game picture's
 * coordinates and scaled to the view's current size. The post_ functions queue an event through
 * the event loop, while the send_ functions and ProbeHost's test methods deliver it at once,
 * before they return. ProbeHost sends its clicks and moves straight to the view's handlers and its
 * keys through the view's event dispatch.
 */
#include "app/host/probe_test_input.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "app/host/probe_host.h"
#include "app/view/probe_key_table.h"
#include "app/view/probe_view.h"

namespace {

// Scales by view size over picture size: in a view twice the picture's width, game x 10 lands at
// local x 20.
QPointF view_point(const ProbeView& view, QPointF gamePoint) {
    return QPointF(gamePoint.x() * view.width() / ProbeView::kPictureWidth,
                   gamePoint.y() * view.height() / ProbeView::kPictureHeight);
}

std::unique_ptr<QMouseEvent> mouse_down(ProbeView& view, QPointF gamePoint) {
    const QPointF local = view_point(view, gamePoint);
    return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, local, view.mapToGlobal(local),
                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

std::unique_ptr<QMouseEvent> mouse_move(ProbeView& view, QPointF gamePoint) {
    const QPointF local = view_point(view, gamePoint);
    return std::make_unique<QMouseEvent>(QEvent::MouseMove, local, view.mapToGlobal(local), Qt::NoButton,
                                         Qt::NoButton, Qt::NoModifier);
}

std::unique_ptr<QKeyEvent> key_event(uint8_t keyCode, const QString& text, bool repeat, bool up) {
    return std::make_unique<QKeyEvent>(up ? QEvent::KeyRelease : QEvent::KeyPress,
                                       qt_key_for_classic_code(keyCode), Qt::NoModifier, text, repeat);
}

}  // namespace

void post_queued_mouse_down(ProbeView& view, QPointF gamePoint) {
    // postEvent takes ownership of the event, so the pointer is released rather than freed here.
    QCoreApplication::postEvent(&view, mouse_down(view, gamePoint).release());
}

void post_queued_key(ProbeView& view, uint8_t keyCode, const QString& text) {
    QCoreApplication::postEvent(&view, key_event(keyCode, text, false, false).release());
}

void send_window_mouse_down(ProbeView& view, QPointF gamePoint) {
    // sendEvent delivers synchronously without taking ownership; the temporary unique_ptr frees
    // the event after it returns.
    QCoreApplication::sendEvent(&view, mouse_down(view, gamePoint).get());
}

void send_window_key(ProbeView& view, uint8_t keyCode, const QString& text, bool repeat, bool up) {
    QCoreApplication::sendEvent(&view, key_event(keyCode, text, repeat, up).get());
}

// Only codes 36 and 53 carry text, a carriage return and an escape; any other key is sent with
// empty text.
QString test_key_text(uint8_t keyCode) {
    switch (keyCode) {
        case 36:
            return QStringLiteral("\r");
        case 53:
            return QString(QChar(0x1B));
        default:
            return {};
    }
}

void ProbeHost::postTestClick(QPointF point) {
    // Calls the view's handler directly, skipping event filters and the event loop.
    _view->mouseDown(mouse_down(*_view, point).get());
}

void ProbeHost::postTestMouseMove(QPointF point) {
    _view->mouseMoved(mouse_move(*_view, point).get());
}

void ProbeHost::postTestKey(uint8_t keyCode, bool repeat, bool up) {
    send_window_key(*_view, keyCode, test_key_text(keyCode), repeat, up);
}
