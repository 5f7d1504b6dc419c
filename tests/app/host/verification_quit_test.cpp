// A verification run quit from outside before its mode's end, through the
// application's own menu item "Encerrar Mazzle" and its Ctrl+Q shortcut, in
// process over the kit game: the run fails with its error file and capture
// and exits 1, where it used to end as 0 with no report at all.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "tests/app/host/probe_kit_fixture.h"

namespace {

class VerificationQuitTest : public HostKitTest {};

TEST_F(VerificationQuitTest, TheMenuItemAndCtrlQFailTheRunWithItsReport) {
    struct Row {
        const char* name;
        std::function<void(ProbeHost&)> quit;
    };
    const Row rows[] = {
        {"Encerrar Mazzle",
         [](ProbeHost& host) {
             for (QAction* action : host._applicationMenu->actions())
                 if (action->text() == QStringLiteral("Encerrar Mazzle")) action->trigger();
         }},
        {"Ctrl+Q",
         [](ProbeHost& host) {
             host._window->activateWindow();
             QTest::keyClick(host._window.get(), Qt::Key_Q, Qt::ControlModifier);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string reports = std::string("R-") + (row.name[0] == 'C' ? "key" : "menu");
        ProbeRunSetup setup;
        setup.bundleFolder = bundle();
        setup.services = [](const QString& folder) { return std::make_unique<KitServices>(folder); };
        setup.prompter = [] { return std::make_unique<RecordingPrompter>(); };
        bool quitSent = false;
        setup.created = [&row, &quitSent](ProbeHost& host) {
            // The host's own harness never ends a run: only the quit can.
            auto* step = new QTimer(&host);
            QObject::connect(step, &QTimer::timeout, &host, [&host, &row, &quitSent, step] {
                if (!host._prepared || host._startUS == 0 || quitSent) return;
                quitSent = true;
                step->stop();
                row.quit(host);
            });
            step->start(10);
        };
        ::testing::internal::CaptureStderr();
        const int status = probe_main({"mazzle-ridazo", "--verify-help", "--data", folder_.at("data"),
                                       "--reports", folder_.at(reports)},
                                      setup);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(quitSent);
        EXPECT_EQ(status, 1);
        const std::vector<uint8_t> error = folder_.read_file(reports + "/interactive-error.txt");
        const std::string text(error.begin(), error.end());
        EXPECT_EQ(text.rfind("Verificação interrompida antes do fim\n", 0), 0u) << text;
        EXPECT_TRUE(folder_.exists(reports + "/interactive-failed.png"));
        EXPECT_NE(printed.find("Verificação interrompida antes do fim"), std::string::npos) << printed;
    }
}

}  // namespace
