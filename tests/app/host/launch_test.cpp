// The launch: the window and its menus, the renderer's switch and the
// window size from the environment (verification runs only, "1" only), the
// close button through the quit gate.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QTimer>

#include "app/host/probe_application.h"
#include "tests/app/host/probe_test_support.h"
#include "tests/app/runtime_root/runtime_root_fixture.h"

namespace {

// Launches a host whose preparation fails at once (no runtime root).
std::unique_ptr<RecordingProbeHost> launched(VerifyMode mode) {
    // The mode is passed through and both optional arguments are left empty, so preparation finds
    // no runtime root and fails during the launch.
    auto host = std::make_unique<RecordingProbeHost>(mode, std::nullopt, std::nullopt,
                                                     std::make_unique<FakeServices>(),
                                                     std::make_unique<RecordingPrompter>());
    ::testing::internal::CaptureStderr();
    // Stderr is captured around the launch so the preparation failure's printout does not clutter
    // the test log; what it printed is then discarded.
    host->applicationDidFinishLaunching();
    ::testing::internal::GetCapturedStderr();
    return host;
}

TEST(LaunchTest, TheWindowHasItsMenusAndAFailedPreparationLeavesNoTimer) {
    // Mode 0 is a normal, non-verification run. The window must still get its title, size and menu
    // even though preparation failed.
    auto host = launched(0);
    ASSERT_NE(host->_window, nullptr);
    EXPECT_EQ(host->_window->windowTitle(), QStringLiteral("Mazzle Dorudo"));
    EXPECT_EQ(host->_window->frame()->size(), QSize(640, 480));
    EXPECT_EQ(host->_window->frame()->minimumSize(), QSize(640, 480));
    const QList<QAction*> menus = host->_window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1) << "no application menu was given; Visual only";
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Visual"));
    ASSERT_NE(host->_hdAction, nullptr);
    EXPECT_EQ(host->_hdAction->text(), QStringLiteral("Gráficos HD"));
    EXPECT_TRUE(host->_hdAction->isCheckable());
    EXPECT_TRUE(host->_hdAction->isChecked());
    EXPECT_EQ(host->_hdAction->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    EXPECT_TRUE(host->_failed);
    // The failed preparation must leave the pulse timer stopped, so nothing ticks a game that
    // never prepared.
    EXPECT_FALSE(host->_pulse.isActive());
    // Focus can only be checked when the window is active, which an offscreen platform may not
    // make it, so an inactive window passes.
    EXPECT_TRUE(host->_view->hasFocus() || !host->_window->isActiveWindow());
}

TEST(LaunchTest, TheEnvironmentCountsOnlyAsOneAndOnlyWhenVerifying) {
    struct Row {
        const char* value;
        VerifyMode mode;
        bool classic;  // the renderer is switched off and the window is 960 x 720
    };
    // Only the exact value "1" in a verification run (mode 1) counts. "1" in mode 0 is ignored,
    // "true" and "01" are not "1", and the unset row changes nothing.
    const Row rows[] = {
        {"1", 1, true}, {"1", 0, false}, {"true", 1, false}, {"01", 1, false}, {nullptr, 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value ? row.value : "unset") + " mode " + std::to_string(row.mode));
        // Both variables take the same value, so each row checks the renderer switch and the large
        // window at once.
        ScopedEnvironment classic("MAZZLE_HD_CLASSIC", row.value);
        ScopedEnvironment large("MAZZLE_VERIFY_HD", row.value);
        auto host = launched(row.mode);
        // The renderer's state and the checked HD action must agree, and a classic run also gets
        // the 960 x 720 window.
        EXPECT_EQ(host->_renderer->enabled(), !row.classic);
        EXPECT_EQ(host->_hdAction->isChecked(), !row.classic);
        EXPECT_EQ(host->_window->frame()->size(), row.classic ? QSize(960, 720) : QSize(640, 480));
    }
}

TEST(LaunchTest, WithoutARendererTheLaunchFails) {
    // The host is built here rather than through launched() so its prompter and renderer can be
    // changed before the launch.
    auto host =
        std::make_unique<RecordingProbeHost>(0, std::nullopt, std::nullopt, std::make_unique<FakeServices>(),
                                             std::make_unique<RecordingPrompter>());
    auto prompter = std::make_unique<RecordingPrompter>();
    // The shared record outlives the move, so the alerts stay readable once the host owns the
    // prompter.
    auto alerts = prompter->shared;
    host->_prompter = std::move(prompter);
    static_cast<FakeServices*>(host->_services.get())->renderer = false;
    host->_missingDataNote = QStringLiteral("The game's data is missing from the bundle (HDGeometry.json).");
    host->applicationDidFinishLaunching();
    ASSERT_EQ(alerts->failures.size(), 1u);
    EXPECT_TRUE(alerts->failures[0].startsWith(
        QStringLiteral("A execução do jogo parou|Geometria HD indisponível\n")));
    // The failure text ends with the register line ending in r6, then a blank line, then the
    // missing-data note.
    EXPECT_TRUE(alerts->failures[0].endsWith(QStringLiteral("r6 00000000\n\n") + host->_missingDataNote))
        << "the missing data is named under the failure text";
}

// The program without the game's data: the launch fails before the window
// is shown, so nothing would be left on screen to quit from. Closing the
// alert ends the run with status 1.
TEST(LaunchTest, AFailureBeforeTheWindowIsShownQuitsWhenItsAlertIsClosed) {
    // Closes each alert as soon as the event loop turns, after noting
    // whether any window was on screen beside it.
    struct ClosingPrompter : RecordingPrompter {
        // Shared with the test, which reads it after probe_main has taken and dropped the
        // prompter.
        std::shared_ptr<bool> windowOnScreen;
        void showFailure(QWidget* window, const QString& message, const QString& details,
                         std::function<void()> dismissed) override {
            RecordingPrompter::showFailure(window, message, details, dismissed);
            // Any single visible top-level widget beside the alert is enough to set the flag.
            for (const QWidget* widget : QApplication::topLevelWidgets())
                *windowOnScreen = *windowOnScreen || widget->isVisible();
            // Dismissing on a zero-delay timer lets showFailure return first, as a user closing
            // the alert later would.
            if (dismissed) QTimer::singleShot(0, dismissed);
        }
    };
    // An empty temporary folder serves as a bundle without the game's data, and with the renderer
    // off the launch fails.
    TempFolder bundle;
    auto alerts = std::make_shared<RecordingPrompter::Shared>();
    auto windowOnScreen = std::make_shared<bool>(false);
    bool timedOut = false;
    ProbeRunSetup setup;
    setup.bundleFolder = QString::fromStdString(bundle.path());
    setup.services = [](const QString&) {
        auto services = std::make_unique<FakeServices>();
        services->renderer = false;
        return services;
    };
    setup.prompter = [alerts, windowOnScreen] {
        auto prompter = std::make_unique<ClosingPrompter>();
        prompter->shared = alerts;
        prompter->windowOnScreen = windowOnScreen;
        return prompter;
    };
    setup.created = [&timedOut](ProbeHost& host) {
        // Ends a run that never quits, so the test fails instead of hanging.
        QTimer::singleShot(30000, &host, [&timedOut] {
            timedOut = true;
            // Exit status 99 cannot be mistaken for the expected 1.
            QCoreApplication::exit(99);
        });
    };
    ::testing::internal::CaptureStderr();
    const int status = probe_main({"mazzle-ridazo"}, setup);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(*windowOnScreen);
    ASSERT_EQ(alerts->failures.size(), 1u);
    EXPECT_TRUE(alerts->failures[0].startsWith(
        QStringLiteral("A execução do jogo parou|Geometria HD indisponível\n")));
    // Exactly one alert was shown, and it was not over a window.
    EXPECT_EQ(alerts->overWindow, std::vector<bool>{false});
    EXPECT_NE(printed.find("Geometria HD indisponível; PC 00000000, LR 00000000; r3 00000000"),
              std::string::npos)
        << printed;
}

TEST(LaunchTest, TheCloseButtonAsksTheQuitGateAndACancelKeepsTheWindow) {
    // open() gives a running host whose close button goes through the quit gate.
    TestHost t;
    t.open();
    struct Editor : ProbeLevelEditor {
        // Reporting unsaved changes makes the quit gate ask a question instead of quitting at
        // once.
        bool hasUnsavedChanges() const override { return true; }
        void save() override {}
    } editor;
    t.host->_levelEditor = &editor;
    t.alerts->answers = {ProbePrompter::kCancel};
    QCloseEvent close;
    QCoreApplication::sendEvent(t.host->_window.get(), &close);
    // A refused close event keeps the window open and the run going.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(t.alerts->questions, 1);
    EXPECT_FALSE(t.host->_terminating);
    EXPECT_TRUE(t.host->_window->isVisible());
    t.alerts->answers = {ProbePrompter::kDiscard};
    QCloseEvent again;
    QCoreApplication::sendEvent(t.host->_window.get(), &again);
    EXPECT_TRUE(t.host->_terminating);
    // The editor's save override does nothing, so this one save is the host's own, made on the way
    // out although the editor's changes were discarded.
    EXPECT_EQ(t.host->saves, 1);
}

}  // namespace
