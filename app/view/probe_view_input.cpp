// Qt's key, input-method and mouse events as the view's classic input.
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/view/probe_key_table.h"
#include "app/view/probe_view.h"

namespace {

bool is_modifier_key(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
    }
}

// The character a key makes on its own, for keys pressed with Ctrl, Alt or
// Meta, whose text Qt reports as a control character or not at all.
uint32_t own_character(int key, bool shift) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return shift ? key : key - Qt::Key_A + 'a';
    if (key >= 0x20 && key < 0x7F) return static_cast<uint32_t>(key);
    switch (key) {
        case Qt::Key_Return:
            return 0x0D;
        case Qt::Key_Enter:
            return 0x03;
        case Qt::Key_Tab:
            return 0x09;
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Escape:
            return 0x1B;
        default:
            return 0;
    }
}

}  // namespace

ProbeKey ProbeView::keyFromEvent(const QKeyEvent* event) {
    ProbeKey key;
    key.keyCode = classic_key_code(event->key());
    key.repeat = event->isAutoRepeat();
    const Qt::KeyboardModifiers held = event->modifiers();
    // Qt's own mapping: Ctrl is the command key, Meta the control key.
    if (held & Qt::ControlModifier) key.modifiers |= classic_event::kCommandKey;
    if (held & Qt::ShiftModifier) key.modifiers |= classic_event::kShiftKey;
    if (held & Qt::AltModifier) key.modifiers |= classic_event::kOptionKey;
    if (held & Qt::MetaModifier) key.modifiers |= classic_event::kControlKey;
    if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        key.character = own_character(event->key(), held & Qt::ShiftModifier);
    } else {
        const QList<uint> text = event->text().toUcs4();
        key.character = text.isEmpty() ? 0 : text.front();
    }
    return key;
}

void ProbeView::keyDown(QKeyEvent* event) {
    removeRepeatsForKey(-1);
    const ProbeKey key = keyFromEvent(event);
    // A key the table lacks that types nothing (F1, Home, Insert, a dead key)
    // would reach the game as key code 0 with a NUL character.
    if (key.character == 0 && !classic_key_known(event->key())) return;
    enqueue(key.repeat ? classic_event::kAutoKey : classic_event::kKeyDown, std::nullopt, key);
}

void ProbeView::inputMethodEvent(QInputMethodEvent* event) {
    // Dead keys, compose sequences and input methods hand over their result
    // as committed text: each character is typed as a key-down of its own.
    // Text still being composed is not the game's.
    const QList<uint> committed = event->commitString().normalized(QString::NormalizationForm_C).toUcs4();
    if (!committed.isEmpty()) removeRepeatsForKey(-1);
    for (const uint character : committed) {
        ProbeKey key;
        key.character = character;
        // An ASCII character names its key (Qt's letter keys are the capitals).
        if (character < 0x80)
            key.keyCode =
                classic_key_code(character >= 'a' && character <= 'z' ? character - 0x20 : character);
        enqueue(classic_event::kKeyDown, std::nullopt, key);
    }
    event->accept();
}

void ProbeView::keyUp(QKeyEvent* event) {
    removeRepeatsForKey(classic_key_code(event->key()));
}

void ProbeView::mouseDown(QMouseEvent* event) {
    enqueue(classic_event::kNull, event->position());
    if (nativeClick && nativeClick(pointer)) return;
    enqueue(classic_event::kMouseDown, event->position());
}

void ProbeView::mouseMoved(QMouseEvent* event) {
    enqueue(classic_event::kNull, event->position());
}

void ProbeView::keyPressEvent(QKeyEvent* event) {
    if (is_modifier_key(event->key())) return QWidget::keyPressEvent(event);
    keyDown(event);
}

void ProbeView::keyReleaseEvent(QKeyEvent* event) {
    // X11 sends a release before every repeated press; the key is still down.
    if (event->isAutoRepeat() || is_modifier_key(event->key())) return QWidget::keyReleaseEvent(event);
    keyUp(event);
}

bool ProbeView::focusNextPrevChild(bool) {
    return false;
}

void ProbeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    mouseDown(event);
}

void ProbeView::mouseMoveEvent(QMouseEvent* event) {
    // The pointer does not move while a button is held, nor for an inactive window.
    if (event->buttons() != Qt::NoButton || !isActiveWindow()) return QWidget::mouseMoveEvent(event);
    mouseMoved(event);
}
