// How the native-panels check works the sheets the way a user would: it
// finds a control by its identifier among the sheet's own controls, sets a
// value without the control's action and then sends that action, presses
// keys and the mouse through the widgets' own handlers, and keeps a digest
// and a picture of what it saw.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <cstdint>

#include "verify/verify_host.h"

class QWidget;

// The SHA-256 digest of `bytes` as 64 lowercase hexadecimal digits.
QString native_hash(const QByteArray& bytes);

// The first direct child of `panel` whose identifier (object name) is
// `identifier`; fails the run with "Controle indisponível: " and the
// identifier when there is none, or when it is not a `Control`.
QWidget* native_control(const QString& identifier, QWidget* panel);
template <typename Control>
Control* native_control_as(const QString& identifier, QWidget* panel);

// Writes a PNG of the sheet's content into the reports folder; the result is not reported.
void capture_native_panel(VerifyHost& host, QWidget* panel, const QString& name);

// A value put into a slider or pop-up as a program would: no signal leaves it.
void set_control_value(QWidget* control, int value);
// What the control sends when the user changes it: its action reaches the
// slot its signal is connected to.
void send_control_action(QWidget* control);

// A key-down of classic key code `keyCode` with `text`, made through the
// view's key table, given to `control` after it takes the focus.
void press_control_key(QWidget* control, uint8_t keyCode, const QString& text);
// A left press at `point` in `control`'s own coordinates, given to its handler.
void press_control_mouse(QWidget* control, QPointF point);
