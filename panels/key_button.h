// A push button that holds one of the game's key bindings as a classic
// character code and, once clicked, captures the next key press as the new
// binding. While it has the focus it takes every key: Tab and Shift-Tab move
// on, Escape ends the capture, and a key the game cannot use beeps.
#pragma once

#include <QPushButton>
#include <cstdint>
#include <functional>

class MazzleKeyButton : public QPushButton {
    Q_OBJECT

  public:
    explicit MazzleKeyButton(QWidget* parent = nullptr);

    uint32_t binding() const { return binding_; }
    // Also shows the binding's title unless a capture is under way.
    void setBinding(uint32_t binding);

    // The title of a classic character code: an arrow for 28 to 31, else the
    // low byte as one Mac Roman character.
    static QString keyTitle(uint32_t code);

    // What a refused key does; the system beep by default.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    bool capturing() const { return capturing_; }

  signals:
    // The binding now holds another code, set or captured.
    void bindingChanged(uint32_t binding);

  protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // One key press while the button has the focus.
    void capture(const QKeyEvent& event);
    void beep();
    void showBinding();
    void changeBinding(uint32_t binding);

    uint32_t binding_ = 0;
    bool capturing_ = false;
    std::function<void()> beep_;
};

// The classic code of a key press, or 0 when it gives none: the arrows by
// key, any other key by its text upper-cased, when that is one Mac Roman byte.
uint32_t classic_key_code(int qtKey, const QString& text);
