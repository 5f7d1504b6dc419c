#include "panels/key_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <array>

#include "guest/game/preferences_record.h"
#include "panels/slot_guard.h"
#include "platform/mac_roman.h"

namespace {

const char* const kCaptureTitle = "Pressione uma tecla";

// The classic arrow codes are not in key order: down is 31, up 30.
struct ArrowKey {
    int qtKey;
    uint32_t code;
    const char* title;
};
constexpr std::array<ArrowKey, 4> kArrows = {{
    {Qt::Key_Left, 28, "←"},
    {Qt::Key_Right, 29, "→"},
    {Qt::Key_Up, 30, "↑"},
    {Qt::Key_Down, 31, "↓"},
}};

// Pressing a modifier alone is no key press of its own: it only changes the
// flags of the next one.
constexpr std::array<int, 11> kModifierKeys = {
    Qt::Key_Shift,   Qt::Key_Control, Qt::Key_Meta,    Qt::Key_Alt,     Qt::Key_AltGr,   Qt::Key_CapsLock,
    Qt::Key_NumLock, Qt::Key_Super_L, Qt::Key_Super_R, Qt::Key_Hyper_L, Qt::Key_Hyper_R,
};

bool is_modifier_key(int key) {
    return std::find(kModifierKeys.begin(), kModifierKeys.end(), key) != kModifierKeys.end();
}

// Shift, Control, Option and Command; the keypad flag does not count.
constexpr Qt::KeyboardModifiers kHeldModifiers =
    Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier;

}  // namespace

uint32_t classic_key_code(int qtKey, const QString& text) {
    for (const ArrowKey& arrow : kArrows) {
        if (arrow.qtKey == qtKey) return arrow.code;
    }
    const QByteArray utf8 = text.toUpper().toUtf8();
    uint8_t bytes[2];
    size_t length = 0;
    if (mac_roman_from_utf8(utf8.constData(), static_cast<size_t>(utf8.size()), bytes, sizeof bytes,
                            &length) != kMacRomanOk ||
        length != 1) {
        return 0;
    }
    return bytes[0];
}

MazzleKeyButton::MazzleKeyButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Return belongs to the dialog's Save button, never to a key button.
    setAutoDefault(false);
    showBinding();
}

void MazzleKeyButton::setBinding(uint32_t binding) {
    changeBinding(binding);
    if (!capturing_) showBinding();
}

void MazzleKeyButton::changeBinding(uint32_t binding) {
    if (binding_ == binding) return;
    binding_ = binding;
    emit bindingChanged(binding);
}

QString MazzleKeyButton::keyTitle(uint32_t code) {
    for (const ArrowKey& arrow : kArrows) {
        if (arrow.code == code) return QString::fromUtf8(arrow.title);
    }
    const uint8_t byte = static_cast<uint8_t>(code);
    char text[8];
    size_t length = 0;
    if (mac_roman_to_utf8(&byte, 1, text, sizeof text, &length) != kMacRomanOk || length == 0) {
        return QStringLiteral("?");
    }
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

void MazzleKeyButton::showBinding() {
    capturing_ = false;
    setText(keyTitle(binding_));
}

void MazzleKeyButton::beep() {
    if (beep_) {
        beep_();
    } else {
        QApplication::beep();
    }
}

bool MazzleKeyButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // A focused key button gets every key, shortcuts and the
            // dialog's Return and Escape included.
            event->accept();
            return true;
        case QEvent::KeyPress:
            // Before QWidget::event, which would move the focus on Tab itself.
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        default:
            return QPushButton::event(event);
    }
}

void MazzleKeyButton::mousePressEvent(QMouseEvent* event) {
    // The capture starts; the button's own press, highlight and click do not.
    event->accept();
    run_guarded("key button", [&] {
        setFocus(Qt::MouseFocusReason);
        capturing_ = true;
        setText(QString::fromUtf8(kCaptureTitle));
    });
}

void MazzleKeyButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void MazzleKeyButton::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void MazzleKeyButton::focusOutEvent(QFocusEvent* event) {
    // Another window coming to the front keeps the button as its window's
    // focus, so the capture goes on when the user comes back.
    if (event->reason() != Qt::ActiveWindowFocusReason) showBinding();
    QPushButton::focusOutEvent(event);
}

void MazzleKeyButton::keyPressEvent(QKeyEvent* event) {
    event->accept();
    run_guarded("key button", [&] { capture(*event); });
}

void MazzleKeyButton::capture(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) {
        const bool backwards = event.key() == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier);
        focusNextPrevChild(!backwards);
        return;
    }
    if (is_modifier_key(event.key())) return;
    if (event.key() == Qt::Key_Escape) {
        showBinding();
        clearFocus();
        return;
    }
    if (modifiers & kHeldModifiers) {
        beep();
        return;
    }
    const uint32_t code = classic_key_code(event.key(), event.text());
    // Upper-casing leaves no small letter, so this is the range 28 to 31
    // and 33 to 126.
    if (!preferences_key_is_valid(static_cast<int32_t>(code))) {
        beep();
        return;
    }
    changeBinding(code);
    showBinding();
    clearFocus();
}
