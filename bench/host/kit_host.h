// The host over the kit game for the host's benchmarks: a verification-mode
// host (its data folder is temporary) over a kit bundle written into a
// temporary folder, and the few moves that bring the kit game to a screen
// under a fake clock that the benchmark moves a tick's worth at a time.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPointF>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/host/probe_application.h"
#include "app/host/probe_host.h"
#include "app/host/probe_window.h"
#include "app/view/probe_key_table.h"
#include "app/view/probe_view.h"
#include "bench/bench_main.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "tests/kit/bundle/kit_bundle.h"
#include "tests/kit/hd_geometry_writer.h"

namespace kit_host {

// 1/120 s: the virtual time one tick of the frame timer hands the game.
inline constexpr uint64_t kTickUS = 8333;

class SilentPrompter : public ProbePrompter {
  public:
    void showFailure(QWidget*, const QString&, const QString& details, std::function<void()>) override {
        std::fprintf(stderr, "%s\n", details.toUtf8().constData());
    }
    EditorAnswer askSaveEditorChanges(QWidget*) override { return kDiscard; }
};

// The bundle folder written by BundleFolder.
inline QString& bundle() {
    static QString folder;
    return folder;
}

// A kit bundle and a caches folder in a temporary folder, for the whole run.
class BundleFolder {
  public:
    BundleFolder() {
        char cache[] = "/tmp/mazzle-host-bench-XXXXXX";
        if (mkdtemp(cache) == nullptr) return;
        root_ = cache;
        qputenv("XDG_CACHE_HOME", QByteArray(cache) + "/cache");
        bundle() = QString::fromUtf8(cache) + QStringLiteral("/bundle");
        std::filesystem::create_directories(bundle().toStdString());
        kit_bundle::write_bundle(bundle().toStdString(), kit_geometry_json());
    }
    ~BundleFolder() {
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    bool ready() const { return !root_.empty(); }

  private:
    std::string root_;
};

inline std::unique_ptr<ProbeHost> make_host() {
    return std::make_unique<ProbeHost>(1, std::nullopt, std::nullopt, probe_bundle_services(bundle()),
                                       std::make_unique<SilentPrompter>());
}

// A launched host: window, view, renderer, prepared session; the timer stopped.
inline std::unique_ptr<ProbeHost> launched_host(benchmark::State& state) {
    auto host = make_host();
    host->applicationDidFinishLaunching();
    host->_pulse.stop();
    if (!host->_prepared) state.SkipWithError("the kit did not launch");
    return host;
}

// The host's clock and the view's read `*now`, which the caller moves.
inline void use_fake_clock(ProbeHost& host, uint64_t* now) {
    *now = host._clock();
    host._clock = [now] { return *now; };
    host._view->clock = host._clock;
    host._lastUS = *now;
}

// The host's own clock again, from now on.
inline void use_real_clock(ProbeHost& host) {
    host._clock = monotonicUS;
    host._view->clock = monotonicUS;
    host._lastUS = monotonicUS();
}

inline uint32_t guest_byte(ProbeHost& host, uint32_t address) {
    uint32_t value = 0;
    ppc_load8(&host._state, address, &value);
    return value;
}

// Ticks a tick's worth of virtual time at a time until `done` holds; false
// when it did not within `ticks` ticks or the host failed.
inline bool tick_until(ProbeHost& host, uint64_t* now, const std::function<bool()>& done, int ticks) {
    for (int i = 0; i < ticks && !host._failed; ++i) {
        if (done()) return true;
        *now += kTickUS;
        host.tick();
    }
    return !host._failed && done();
}

// An arrow key, as the view queues a key press.
inline void press_arrow(ProbeHost& host) {
    ProbeKey right;
    right.keyCode = kClassicKeyRight;
    host._view->enqueue(3, std::nullopt, right);
}

// The kit game in play: "Play The Game" on the title menu, then an arrow
// key to leave the get-ready phase.
inline bool start_play(ProbeHost& host, uint64_t* now) {
    host.postTestClick(QPointF(320, 215));
    if (!tick_until(
            host, now, [&] { return guest_byte(host, game_globals::inPlay.address) != 0; }, 2000))
        return false;
    press_arrow(host);
    return tick_until(
        host, now, [&] { return guest_byte(host, game_globals::playEnded.address) != 0; }, 2000);
}

// Keeps the kit game playing: its lives never run out, and after each lost
// life an arrow key leaves the get-ready phase.
inline void keep_playing(ProbeHost& host) {
    ppc_store16(&host._state, game_globals::lives.address, 3);
    if (guest_byte(host, game_globals::playEnded.address) == 0 && host._view->events.empty())
        press_arrow(host);
}

// The main of a benchmark executable over the kit host: offscreen unless
// told otherwise, the kit bundle, the application object, the benchmarks.
inline int run_benchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    BundleFolder folder;
    if (!folder.ready()) return 1;
    QApplication application(argc, argv);
    return mazzle_run_benchmarks(argc, argv);
}

}  // namespace kit_host
