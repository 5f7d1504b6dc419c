// The three routes of synthetic input on the real game view. Points are
// 640 x 480 game points scaled to the view's size, as the view's own click
// does, so a script hits the same item in any window size. Key events are
// made through the inverse of the view's key table and carry no key code of
// their own: the view derives it back from the Qt key.
#pragma once

#include <QPointF>
#include <QString>
#include <cstdint>

class ProbeView;

// Application queue: delivered by the event loop, after the current tick.
void post_queued_mouse_down(ProbeView& view, QPointF gamePoint);
void post_queued_key(ProbeView& view, uint8_t keyCode, const QString& text);

// Window: the view has queued the record before these return.
void send_window_mouse_down(ProbeView& view, QPointF gamePoint);
void send_window_key(ProbeView& view, uint8_t keyCode, const QString& text, bool repeat, bool up);

// The text a test key carries on the window route: Return and Escape their
// characters, every other key none (arrows are told apart by key code alone).
QString test_key_text(uint8_t keyCode);
