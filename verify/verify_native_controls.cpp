/*
 * Helpers the native-panels check uses to drive Qt widgets as a user would. They look up a direct
 * child by object name, failing the run when it is absent or of the wrong class. They can set a
 * value with signals blocked and later emit the signals a user's change would send. They deliver
 * key and mouse presses straight to a widget, save a PNG of a panel, and produce a SHA-256 hex
 * digest.
 */
#include "verify/verify_native_controls.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QWidget>

#include "app/host/probe_folders.h"
#include "app/host/probe_host.h"
#include "app/view/probe_key_table.h"

QString native_hash(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QWidget* native_control(const QString& identifier, QWidget* panel) {
    // Only direct children are searched, and a null panel counts as not found.
    QWidget* found =
        panel == nullptr ? nullptr : panel->findChild<QWidget*>(identifier, Qt::FindDirectChildrenOnly);
    require(found != nullptr, QStringLiteral("Controle indisponível: ") + identifier);
    return found;
}

template <typename Control>
Control* native_control_as(const QString& identifier, QWidget* panel) {
    auto* control = qobject_cast<Control*>(native_control(identifier, panel));
    require(control != nullptr, QStringLiteral("Controle indisponível: ") + identifier);
    return control;
}
// Explicit instantiations: the template is defined here, so other files can use it only with these
// two control types.
template QAbstractSlider* native_control_as<QAbstractSlider>(const QString&, QWidget*);
template QComboBox* native_control_as<QComboBox>(const QString&, QWidget*);

void capture_native_panel(VerifyHost& host, QWidget* panel, const QString& name) {
    if (panel == nullptr) return;
    // grab() lays out and paints what is pending before it renders.
    const QByteArray png = png_bytes(panel->grab().toImage());
    require(!png.isEmpty() && host.writeReport(name, png), report_not_written(name));
}

void set_control_value(QWidget* control, int value) {
    // The blocker lasts for the whole function, so the new value reaches no slot until
    // send_control_action. Widgets of any other class are left unchanged.
    const QSignalBlocker silent(control);
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        slider->setValue(value);
    } else if (auto* popUp = qobject_cast<QComboBox*>(control)) {
        popUp->setCurrentIndex(value);
    }
}

void send_control_action(QWidget* control) {
    // The signals a user's change would have sent, in Qt's order.
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        emit slider->valueChanged(slider->value());
    } else if (auto* popUp = qobject_cast<QComboBox*>(control)) {
        // Both signals are emitted even when the index did not change.
        emit popUp->currentIndexChanged(popUp->currentIndex());
        emit popUp->activated(popUp->currentIndex());
    }
}

void press_control_key(QWidget* control, uint8_t keyCode, const QString& text) {
    control->setFocus(Qt::OtherFocusReason);
    // Only a key press is sent, with no release; focus is set first so the control receives it as
    // the focused widget.
    QKeyEvent press(QEvent::KeyPress, qt_key_for_classic_code(keyCode), Qt::NoModifier, text);
    QCoreApplication::sendEvent(control, &press);
}

void press_control_mouse(QWidget* control, QPointF point) {
    // The global position is mapped from the widget's coordinates; only the press is sent, with no
    // release.
    QMouseEvent press(QEvent::MouseButtonPress, point, control->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
}
