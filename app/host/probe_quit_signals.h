// The termination signals (SIGTERM, SIGINT, SIGHUP: a logout, Ctrl+C in a
// terminal, a closed terminal) turned into a quit request on the main
// thread, so they pass through the same quit gate as the menu and the close
// button and the scores are saved. A signal the program was started
// ignoring stays ignored. The handler only writes a byte to a pipe; a
// socket notifier reads it in the event loop.
#pragma once

#include <QObject>
#include <csignal>
#include <memory>

class QSocketNotifier;

class ProbeQuitSignals : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers; the ones in force before come back on destruction.
    explicit ProbeQuitSignals(QObject* parent = nullptr);
    ~ProbeQuitSignals() override;
    ProbeQuitSignals(const ProbeQuitSignals&) = delete;
    ProbeQuitSignals& operator=(const ProbeQuitSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals
    // then keep their default action).
    bool installed() const { return installed_; }

  signals:
    // Once per burst of signals; none arrive while a request is handled.
    void quitRequested();

  private:
    void readSignals();

    static constexpr int kSignalCount = 3;
    struct sigaction previous_[kSignalCount] = {};
    bool changed_[kSignalCount] = {};
    bool installed_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};
