// The key capture button: titles, the capture and its refusals, and how it
// gives the focus back.
#include "panels/key_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// This is the title a button shows while it waits for a key; the tests use it to tell a capture
// from a bound title.
const QString kCapturing = QString::fromUtf8("Pressione uma tecla");

// Three key buttons in a shown, active window, so focus moves as for a user.
class KeyButtonTest : public ::testing::Test {
  protected:
    // The buttons are stacked 40 pixels apart with bindings 'A', 'B' and 'C', and every beep only
    // bumps beeps_.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            auto* button = new MazzleKeyButton(&window_);
            button->setGeometry(10, 10 + 40 * i, 120, 30);
            button->setBinding(static_cast<uint32_t>('A' + i));
            button->setBeep([this] { ++beeps_; });
            buttons_[i] = button;
        }
        window_.resize(200, 140);
        // The window is shown and activated before each test so that clicks give focus and Tab
        // moves it; without the wait, hasFocus could stay false.
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    // Clicks button i, which starts its capture.
    MazzleKeyButton* capture(int i) {
        // The click must leave focus on the button and switch its title to the capture prompt.
        QTest::mouseClick(buttons_[i], Qt::LeftButton);
        EXPECT_TRUE(buttons_[i]->hasFocus());
        EXPECT_EQ(buttons_[i]->text(), kCapturing);
        return buttons_[i];
    }

    static void press(QWidget* widget, Qt::Key key, const QString& text,
                      Qt::KeyboardModifiers modifiers = {}) {
        // A press followed by its release, as from a real keystroke.
        QTest::sendKeyEvent(QTest::Press, widget, key, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, widget, key, text, modifiers);
    }

    QWidget window_;
    MazzleKeyButton* buttons_[3] = {};
    int beeps_ = 0;
};

TEST(KeyButtonTitle, ArrowsAndMacRomanCharacters) {
    const struct {
        uint32_t code;
        const char* title;
    } rows[] = {
        {28, "←"},     {29, "→"},   {30, "↑"},   {31, "↓"},        {68, "D"},
        {0x0141, "A"}, {0x8E, "é"}, {0xD7, "◊"}, {0x011E, "\x1E"},
    };
    // Codes 28 to 31 show arrows, and other codes show their Mac Roman character, so 0x8E shows as
    // é. Codes above a byte show their low byte: 0x0141 gives "A", and 0x011E gives the control
    // character 0x1E rather than an arrow.
    for (const auto& row : rows)
        EXPECT_EQ(MazzleKeyButton::keyTitle(row.code), QString::fromUtf8(row.title)) << row.code;
    MazzleKeyButton button;
    button.setBinding(0x0141);
    EXPECT_EQ(button.text(), "A");
    // The binding keeps the full 0x0141; only the title drops the high byte.
    EXPECT_EQ(button.binding(), 0x0141u);
}

TEST_F(KeyButtonTest, ClickStartsTheCaptureWithoutTheButtonsOwnClick) {
    QSignalSpy clicks(buttons_[0], &QAbstractButton::clicked);
    capture(0);
    // Starting the capture swallows the click: no clicked signal is sent, and the button is not
    // left pressed down.
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(buttons_[0]->isDown());
}

TEST_F(KeyButtonTest, CaptureBindsOrBeeps) {
    // Accepted keys bind to a code: d binds as 68, its upper-case code, and the arrows bind as 28
    // to 31. Any modifier on a letter beeps and keeps the capture, and so do space, Return, Enter,
    // Delete, é, ß, the euro and dead keys. On macOS, Qt's ControlModifier stands for Command and
    // MetaModifier for Control.
    const struct {
        const char* name;
        Qt::Key key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        uint32_t binding;  // 0: refused with a beep
        const char* title;
    } rows[] = {
        {"d", Qt::Key_D, "d", {}, 68, "D"},
        {"shift d", Qt::Key_D, "D", Qt::ShiftModifier, 0, nullptr},
        {"control d", Qt::Key_D, "\x04", Qt::MetaModifier, 0, nullptr},
        {"option d", Qt::Key_D, "∂", Qt::AltModifier, 0, nullptr},
        {"command d", Qt::Key_D, "d", Qt::ControlModifier, 0, nullptr},
        {"down", Qt::Key_Down, "", {}, 31, "↓"},
        {"up", Qt::Key_Up, "", {}, 30, "↑"},
        {"left", Qt::Key_Left, "", {}, 28, "←"},
        {"right", Qt::Key_Right, "", {}, 29, "→"},
        {"keypad 7", Qt::Key_7, "7", Qt::KeypadModifier, 55, "7"},
        {"brace", Qt::Key_BraceLeft, "{", {}, 123, "{"},
        {"tilde", Qt::Key_AsciiTilde, "~", {}, 126, "~"},
        {"space", Qt::Key_Space, " ", {}, 0, nullptr},
        {"return", Qt::Key_Return, "\r", {}, 0, nullptr},
        {"enter", Qt::Key_Enter, "\x03", Qt::KeypadModifier, 0, nullptr},
        {"delete", Qt::Key_Delete, "\x7F", {}, 0, nullptr},
        {"e acute", Qt::Key_Eacute, "é", {}, 0, nullptr},
        {"sharp s, two letters when upper-cased", Qt::Key_ssharp, "ß", {}, 0, nullptr},
        {"euro, outside Mac Roman's one byte", Qt::Key_unknown, "€€", {}, 0, nullptr},
        {"dead acute", Qt::Key_Dead_Acute, "", {}, 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts a fresh capture on the middle button.
        MazzleKeyButton* button = capture(1);
        const int beepsBefore = beeps_;
        press(button, row.key, QString::fromUtf8(row.text), row.modifiers);
        // An accepted key sets the binding and title, moves focus away and makes no beep. A
        // refused key beeps once and keeps the focus and the capture title.
        if (row.binding != 0) {
            EXPECT_EQ(button->binding(), row.binding);
            EXPECT_EQ(button->text(), QString::fromUtf8(row.title));
            EXPECT_FALSE(button->hasFocus());
            EXPECT_EQ(beeps_, beepsBefore);
        } else {
            EXPECT_EQ(beeps_, beepsBefore + 1);
            EXPECT_TRUE(button->hasFocus());
            EXPECT_EQ(button->text(), kCapturing);
        }
        // The binding and focus are reset so that the next row's capture starts from the same
        // state.
        button->setBinding('B');
        button->clearFocus();
    }
}

TEST_F(KeyButtonTest, EscapeWithAnyModifierEndsTheCapture) {
    // Escape with or without Control ends the capture, keeps 'A' and never beeps.
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ControlModifier}}) {
        MazzleKeyButton* button = capture(0);
        press(button, Qt::Key_Escape, "\x1B", modifiers);
        EXPECT_FALSE(button->hasFocus());
        EXPECT_EQ(button->text(), "A");
        EXPECT_EQ(button->binding(), uint32_t{'A'});
    }
    EXPECT_EQ(beeps_, 0);
}

TEST_F(KeyButtonTest, TabAndShiftTabMoveTheFocus) {
    // Tab during a capture moves focus forward to button 2 and leaves button 1 bound to 'B'.
    press(capture(1), Qt::Key_Tab, "\t");
    EXPECT_TRUE(buttons_[2]->hasFocus());
    EXPECT_EQ(buttons_[1]->text(), "B");
    // Backtab moves focus back to button 0, again without binding anything.
    press(capture(1), Qt::Key_Backtab, "", Qt::ShiftModifier);
    EXPECT_TRUE(buttons_[0]->hasFocus());
    EXPECT_EQ(buttons_[1]->text(), "B");
    EXPECT_EQ(buttons_[1]->binding(), uint32_t{'B'});
    EXPECT_EQ(beeps_, 0);
}

TEST_F(KeyButtonTest, AnotherWindowInFrontKeepsTheCapture) {
    MazzleKeyButton* button = capture(0);
    QWidget other;
    other.show();
    // Activating another window must not end the capture, so the title still shows it.
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(button->text(), kCapturing);
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    // Back in the first window, the same capture takes K and binds it as 'K'.
    ASSERT_TRUE(button->hasFocus());
    press(button, Qt::Key_K, "k");
    EXPECT_EQ(button->binding(), uint32_t{'K'});
    EXPECT_EQ(button->text(), "K");
}

TEST_F(KeyButtonTest, AFocusedButtonTakesShortcuts) {
    MazzleKeyButton* button = capture(0);
    // By accepting ShortcutOverride, the capturing button gets Control+Q as a key event instead of
    // an application shortcut.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, "q");
    QApplication::sendEvent(button, &override);
    EXPECT_TRUE(override.isAccepted());
}

}  // namespace
