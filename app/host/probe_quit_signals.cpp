#include "app/host/probe_quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// One process, one set of handlers: the pipe the handler writes to.
int g_pipe[2] = {-1, -1};

extern "C" void note_signal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

void drain(int fd) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

ProbeQuitSignals::ProbeQuitSignals(QObject* parent) : QObject(parent) {
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ProbeQuitSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (int i = 0; i < kSignalCount; ++i) {
        // A signal the program was started ignoring (nohup) stays ignored.
        if (sigaction(kSignals[i], nullptr, &previous_[i]) == 0 && previous_[i].sa_handler == SIG_IGN)
            continue;
        changed_[i] = sigaction(kSignals[i], &action, &previous_[i]) == 0;
        installed_ = changed_[i] && installed_;
    }
}

ProbeQuitSignals::~ProbeQuitSignals() {
    if (!notifier_) return;
    for (int i = 0; i < kSignalCount; ++i)
        if (changed_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void ProbeQuitSignals::readSignals() {
    // Signals that come while a request is handled are dropped: one
    // request at a time.
    notifier_->setEnabled(false);
    drain(g_pipe[0]);
    emit quitRequested();
    drain(g_pipe[0]);
    notifier_->setEnabled(true);
}
