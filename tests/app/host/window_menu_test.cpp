// The window's menu bar and the game's keys: however a menu of the bar
// closes, the arrows a user presses next are the game's, not the menu bar's.
// Keys and clicks go through the window as the platform delivers them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/host/probe_window.h"
#include "app/view/probe_key_table.h"
#include "app/view/probe_view.h"
#include "session/input_event_record.h"

namespace {

constexpr int kWaitMS = 5000;

class WindowMenuTest : public ::testing::Test {
  public:
    WindowMenuTest() : window([] {}) {
        // The menus as the launch builds them: the application menu, then "Visual".
        application = window.menuBar()->addMenu(QStringLiteral("Mazzle"));
        QAction* item = application->addAction(QStringLiteral("Encerrar Mazzle"));
        QObject::connect(item, &QAction::triggered, [this] { ++chosen; });
        visual = window.menuBar()->addMenu(QStringLiteral("Visual"));
        visual->addAction(QStringLiteral("Gráficos HD"));
        window.setContentSize(QSize(640, 480));
        window.show();
    }

    // The window active with the keyboard at the view, as after a click on the picture.
    void startPlaying() {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.view()->setFocus();
        window.view()->events.clear();
    }

    void clickMenuTitle() {
        const QRect title = window.menuBar()->actionGeometry(application->menuAction());
        QTest::mouseClick(handle(), Qt::LeftButton, {}, window.menuBar()->mapTo(&window, title.center()));
    }
    // How QMenuBar itself opens a menu from the keyboard.
    void openFromBar() { window.menuBar()->setActiveAction(application->menuAction()); }
    void pressEscape() { QTest::keyClick(handle(), Qt::Key_Escape); }
    void clickPicture() {
        QTest::mouseClick(handle(), Qt::LeftButton, {},
                          window.view()->mapTo(&window, window.view()->rect().center()));
    }
    void chooseItem() {
        QTest::keyClick(handle(), Qt::Key_Down);
        QTest::keyClick(handle(), Qt::Key_Return);
    }
    void pressAltAlone() {
        QTest::keyPress(handle(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(handle(), Qt::Key_Alt, Qt::NoModifier);
    }

    // Down and Right reach the game as key-downs of their classic key codes,
    // and no menu opens or stays active.
    void expectArrowsReachTheGame() {
        EXPECT_EQ(window.focusWidget(), window.view());
        EXPECT_EQ(window.menuBar()->activeAction(), nullptr);
        QTest::keyClick(handle(), Qt::Key_Down);
        EXPECT_TRUE(gameGot(kClassicKeyDown));
        QTest::keyClick(handle(), Qt::Key_Right);
        EXPECT_TRUE(gameGot(kClassicKeyRight));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(application->isVisible());
        EXPECT_FALSE(visual->isVisible());
        EXPECT_EQ(window.menuBar()->activeAction(), nullptr);
    }

    QWindow* handle() { return window.windowHandle(); }
    // The view's last queued record is a key-down of `keyCode`.
    bool gameGot(uint8_t keyCode) {
        return QTest::qWaitFor(
            [&] {
                if (window.view()->events.empty()) return false;
                const classic_event::Fields last = classic_event::unpack(window.view()->events.back().data());
                return last.what == classic_event::kKeyDown && (last.message >> 8 & 0xFF) == keyCode;
            },
            kWaitMS);
    }

    ProbeWindow window;
    QMenu* application = nullptr;
    QMenu* visual = nullptr;
    int chosen = 0;
};

// How a user opens the application menu, then closes it.
struct MenuCloseRow {
    const char* name;
    void (WindowMenuTest::*open)();
    void (WindowMenuTest::*close)();
};

TEST_F(WindowMenuTest, AfterAMenuClosesTheArrowsAreTheGamesKeys) {
    const MenuCloseRow rows[] = {
        {"clicked, Escape", &WindowMenuTest::clickMenuTitle, &WindowMenuTest::pressEscape},
        {"opened by the bar, Escape", &WindowMenuTest::openFromBar, &WindowMenuTest::pressEscape},
        {"clicked, click on the picture", &WindowMenuTest::clickMenuTitle, &WindowMenuTest::clickPicture},
        {"clicked, click on its title", &WindowMenuTest::clickMenuTitle, &WindowMenuTest::clickMenuTitle},
        {"clicked, item chosen with the keys", &WindowMenuTest::clickMenuTitle, &WindowMenuTest::chooseItem},
    };
    for (const MenuCloseRow& row : rows) {
        SCOPED_TRACE(row.name);
        startPlaying();
        (this->*row.open)();
        ASSERT_TRUE(QTest::qWaitFor([this] { return application->isVisible(); }, kWaitMS));
        (this->*row.close)();
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return QApplication::activePopupWidget() == nullptr; }, kWaitMS));
        expectArrowsReachTheGame();
    }
    EXPECT_EQ(chosen, 1);
}

TEST_F(WindowMenuTest, AltPressedAloneLeavesTheArrowsWithTheGame) {
    // Alt is the game's Option key; alone it must not hand the arrows to the bar.
    startPlaying();
    pressAltAlone();
    expectArrowsReachTheGame();
}

TEST_F(WindowMenuTest, ArrowsInAnOpenMenuStillWalkTheBar) {
    startPlaying();
    clickMenuTitle();
    ASSERT_TRUE(QTest::qWaitFor([this] { return application->isVisible(); }, kWaitMS));
    QTest::keyClick(handle(), Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor([this] { return visual->isVisible(); }, kWaitMS));
    EXPECT_FALSE(application->isVisible());
    EXPECT_TRUE(window.view()->events.empty());
    pressEscape();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activePopupWidget() == nullptr; }, kWaitMS));
    expectArrowsReachTheGame();
}

}  // namespace
