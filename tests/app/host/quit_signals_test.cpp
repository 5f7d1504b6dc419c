// The termination signals become one quit request on the main thread, and
// the handlers in force before come back afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

#include "app/host/probe_quit_signals.h"

namespace {

int g_before = 0;
// Counts calls to the handler installed before any gate; it has C linkage so it can be used as
// sa_handler.
extern "C" void count_before(int) {
    ++g_before;
}

int requests_after(ProbeQuitSignals& gate, const std::function<void()>& send) {
    int requests = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&gate, &ProbeQuitSignals::quitRequested, [&requests] { ++requests; });
    send();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200) QCoreApplication::processEvents();
    // Disconnecting keeps the counts of later calls apart.
    QObject::disconnect(counting);
    return requests;
}

TEST(QuitSignals, EachSignalAsksOnceForABurst) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ProbeQuitSignals gate;
        ASSERT_TRUE(gate.installed());
        EXPECT_EQ(requests_after(gate, [signal] { raise(signal); }), 1);
        // The comma operator raises the signal three times in a row.
        EXPECT_EQ(requests_after(gate, [signal] { raise(signal), raise(signal), raise(signal); }), 1);
    }
}

TEST(QuitSignals, TheHandlersBeforeComeBackAndASecondSetIsNotInstalled) {
    struct sigaction mine {
    }, saved{};
    mine.sa_handler = count_before;
    sigemptyset(&mine.sa_mask);
    // The handler in force before is saved so the test can put it back at the end.
    ASSERT_EQ(sigaction(SIGTERM, &mine, &saved), 0);
    {
        ProbeQuitSignals first;
        ProbeQuitSignals second;
        EXPECT_TRUE(first.installed());
        // While the first gate is alive, a second one does not install its handlers.
        EXPECT_FALSE(second.installed());
        EXPECT_EQ(requests_after(first, [] { raise(SIGTERM); }), 1) << "the first still hears";
    }
    g_before = 0;
    // With both gates gone, SIGTERM reaches count_before again.
    raise(SIGTERM);
    EXPECT_EQ(g_before, 1);
    sigaction(SIGTERM, &saved, nullptr);
}

TEST(QuitSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // SIGHUP is ignored before the gate is made, and must still be ignored while the gate exists
    // and after it is gone.
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &saved), 0);
    {
        ProbeQuitSignals gate;
        struct sigaction now {};
        ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        EXPECT_EQ(requests_after(gate, [] { raise(SIGHUP); }), 0);
        EXPECT_EQ(requests_after(gate, [] { raise(SIGTERM); }), 1) << "the others are heard";
    }
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGHUP, &saved, nullptr);
}

}  // namespace
