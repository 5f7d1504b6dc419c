// What the program costs while nothing moves: the CPU time per second of
// wall time of the whole process (every thread) while the launched host runs
// its own timer on the real clock for 10 s (MAZZLE_IDLE_SECONDS to change
// it), on the kit game's title menu at 640 x 480 and 1920 x 1440, in its
// name entry, which polls GetNextEvent, and while it plays. Counters: CPU
// percent of one core, frames due per second (the pace: each is looked at
// and presented when its picture changed), frames presented and paints per
// second. One iteration each.
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "bench/host/kit_host.h"
#include "guest/game/import_stubs.h"

namespace {

using namespace kit_host;

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int measured_ms() {
    const int seconds = qEnvironmentVariableIntValue("MAZZLE_IDLE_SECONDS");
    return 1000 * (seconds > 0 ? seconds : 10);
}

// Runs the host's own timer on the real clock for the measured time, with
// `during` called every 50 ms, and sets the benchmark's counters.
void run_idle(benchmark::State& state, ProbeHost& host, const std::function<void()>& during = {}) {
    use_real_clock(host);
    host._lastPresentationUS = 0;
    const uint64_t presentedBefore = host._presentedFrames;
    uint64_t due = 0;
    const auto look = host._runtime.frameSourceChanged;
    host._runtime.frameSourceChanged = [&due, look](Exploration* session, GuestState* guest, uint8_t* last,
                                                    size_t length) {
        ++due;
        return look(session, guest, last, length);
    };
    const uint64_t paintsBefore = host._view->hdDrawCount + host._view->classicDrawCount;
    QTimer helper;
    if (during) {
        QObject::connect(&helper, &QTimer::timeout, during);
        helper.start(50);
    }
    QEventLoop loop;
    QElapsedTimer wall;
    const double cpuBefore = process_cpu_seconds();
    wall.start();
    host.startPulse();
    QTimer::singleShot(measured_ms(), &loop, &QEventLoop::quit);
    loop.exec();
    host._pulse.stop();
    host._runtime.frameSourceChanged = look;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = process_cpu_seconds() - cpuBefore;
    state.SetIterationTime(seconds);
    state.counters["cpu_percent"] = 100 * cpu / seconds;
    state.counters["due_per_s"] = double(due) / seconds;
    state.counters["presented_per_s"] = double(host._presentedFrames - presentedBefore) / seconds;
    state.counters["painted_per_s"] =
        double(host._view->hdDrawCount + host._view->classicDrawCount - paintsBefore) / seconds;
    if (host._failed) state.SkipWithError("the host failed");
}

void BM_IdleTitleMenu(benchmark::State& state) {
    auto host = launched_host(state);
    host->_window->setContentSize(QSize(int(state.range(0)), int(state.range(0)) * 3 / 4));
    for (auto _ : state) run_idle(state, *host);
    state.counters["view_width"] = host->_view->width();
}
BENCHMARK(BM_IdleTitleMenu)->Arg(640)->Arg(1920)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The kit game's name entry after a game that ends with a best score.
void BM_IdleNameEntry(benchmark::State& state) {
    auto host = launched_host(state);
    uint64_t now = 0;
    use_fake_clock(*host, &now);
    const bool started = !host->_failed && start_play(*host, &now);
    // A score above the fresh table's records, below the first extra life.
    ppc_store32(&host->_state, game_globals::score.address, 5);
    ppc_store16(&host->_state, game_globals::lives.address, 1);
    const bool entering = started && tick_until(
                                         *host, &now,
                                         [&] {
                                             return host->_control.pc == game_stubs::GetNextEvent &&
                                                    guest_byte(*host, game_globals::inPlay.address) == 0;
                                         },
                                         100000);
    if (!entering) state.SkipWithError("the kit game did not reach its name entry");
    for (auto _ : state) run_idle(state, *host);
}
BENCHMARK(BM_IdleNameEntry)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Play, with the lives kept from running out: presented_per_s is the
// frame rate the player sees.
void BM_Playing(benchmark::State& state) {
    auto host = launched_host(state);
    uint64_t now = 0;
    use_fake_clock(*host, &now);
    if (host->_failed || !start_play(*host, &now)) state.SkipWithError("the kit game did not start");
    for (auto _ : state) run_idle(state, *host, [&] { keep_playing(*host); });
}
BENCHMARK(BM_Playing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return kit_host::run_benchmarks(argc, argv);
}
