// The sheet from the keyboard: Return and Escape mean Save and Cancel until a
// key button has the focus, which then takes every key; the window's close
// button cancels.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "panels/key_button.h"
#include "tests/panels/preferences_panel_fixture.h"

namespace {

class PreferencesPanelKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        window_.resize(800, 600);
        window_.show();
        panel_ = MazzlePreferencesPanel::initWithData(preferences_bytes(), kMusicNames);
        ASSERT_NE(panel_, nullptr);
        for (MazzleKeyButton* key : panel_->keys()) key->setBeep([this] { ++beeps_; });
        // The sheet is presented window-modal over a visible 800 by 600 window. The completion
        // stores how often it ran and what record it got, and each key button's beep is swapped
        // for a counter, so a test can tell a refused key from one that was simply passed on.
        ASSERT_TRUE(panel_->presentInWindow(&window_, [this](std::optional<QByteArray> record) {
            ++calls_;
            result_ = std::move(record);
        }));
        QDialog* sheet = panel_->panel();
        ASSERT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), &window_);
        // The focus checks below rely on the sheet being the active window before any key is
        // typed.
        QApplication::setActiveWindow(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    }

    // A key press as the application routes it: to the focus widget first.
    static void type(Qt::Key key) {
        // Clicking the focus widget, not the sheet, lets a capturing key button see Return and
        // Escape before the sheet's own Save and Cancel handling does.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
    }

    QWidget window_;
    std::unique_ptr<MazzlePreferencesPanel> panel_;
    int calls_ = 0;
    int beeps_ = 0;
    std::optional<QByteArray> result_;
};

TEST_F(PreferencesPanelKeys, OpensWithTheFocusOnNoKeyButton) {
    EXPECT_EQ(QApplication::focusWidget(), panel_->mode());
    // While the sheet is up, a second presentation is refused with false.
    EXPECT_FALSE(panel_->presentInWindow(&window_, {}));
}

TEST_F(PreferencesPanelKeys, ReturnSaves) {
    type(Qt::Key_Return);
    EXPECT_EQ(calls_, 1);
    ASSERT_TRUE(result_.has_value());
    EXPECT_FALSE(panel_->panel()->isVisible());
}

TEST_F(PreferencesPanelKeys, EscapeCancels) {
    type(Qt::Key_Escape);
    EXPECT_EQ(calls_, 1);
    EXPECT_FALSE(result_.has_value());
    EXPECT_FALSE(panel_->panel()->isVisible());
}

TEST_F(PreferencesPanelKeys, TheCloseButtonCancels) {
    EXPECT_TRUE(panel_->panel()->close());
    EXPECT_EQ(calls_, 1);
    EXPECT_FALSE(result_.has_value());
    EXPECT_FALSE(panel_->panel()->isVisible());
}

TEST_F(PreferencesPanelKeys, AFocusedKeyButtonKeepsReturnAndEscape) {
    MazzleKeyButton* key = panel_->keys()[2];
    QTest::mouseClick(key, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), key);
    // The click put key 2 into capture, and Return is a reserved key there: it beeps once and
    // neither saves nor hides the sheet.
    type(Qt::Key_Return);
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(calls_, 0);
    EXPECT_TRUE(panel_->panel()->isVisible());
    // Escape only ends the capture; the next one cancels.
    type(Qt::Key_Escape);
    EXPECT_EQ(calls_, 0);
    EXPECT_TRUE(panel_->panel()->isVisible());
    EXPECT_NE(QApplication::focusWidget(), key);
    // Ending the capture with Escape keeps the old binding, still shown as ↓.
    EXPECT_EQ(key->text(), QString::fromUtf8("↓"));
    // The key goes to the sheet itself, since the focus has left the key button.
    QTest::keyClick(panel_->panel(), Qt::Key_Escape);
    EXPECT_EQ(calls_, 1);
    EXPECT_FALSE(result_.has_value());
}

TEST_F(PreferencesPanelKeys, ACapturedKeyThatEndsTheConflictClearsItsMessage) {
    panel_->keys()[1]->setBinding(panel_->keys()[0]->binding());
    // Return runs Save, which finds keys 0 and 1 equal, shows the conflict line and calls nothing.
    type(Qt::Key_Return);
    ASSERT_EQ(panel_->errorLabel()->text(), QString::fromUtf8("Escolha uma tecla diferente para cada ação."));
    QTest::mouseClick(panel_->keys()[1], Qt::LeftButton);
    // The click put key 1 into capture, so D becomes its binding. With all five keys distinct
    // again, the line clears at once, still without a save.
    type(Qt::Key_D);
    EXPECT_EQ(panel_->keys()[1]->binding(), static_cast<uint32_t>('D'));
    EXPECT_EQ(panel_->errorLabel()->text(), QString());
    EXPECT_EQ(calls_, 0);
}

TEST_F(PreferencesPanelKeys, TabWalksTheKeyButtonsInOrder) {
    QTest::mouseClick(panel_->keys()[1], Qt::LeftButton);
    // Tab is not captured as a binding: it moves the focus to the next key button, and
    // Shift+Backtab moves it back, with no beep for either.
    type(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel_->keys()[2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), panel_->keys()[1]);
    EXPECT_EQ(beeps_, 0);
}

}  // namespace
