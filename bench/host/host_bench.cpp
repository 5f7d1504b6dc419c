// Speed of the host over the kit game: preparing the session (boot
// included) warm and as the first preparation of a fresh process, one frame
// tick with the game idle at its main-loop wait and one while it plays
// (each a tick's worth of virtual time, no presentation), the presentation's
// frame copy into the view's picture, and one paint of the view at 1280 x 960.
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <cstring>

#include "bench/host/kit_host.h"
#include "session/exploration.h"

namespace {

using namespace kit_host;

constexpr const char* kPrepareOnce = "--prepare-once";

void BM_PrepareKit(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto host = make_host();
        state.ResumeTiming();
        host->prepare();
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrepareKit)->Unit(benchmark::kMillisecond);

// The first preparation of a process: this executable started again with
// kPrepareOnce, which prepares once and prints the microseconds it took.
// Nothing is warm in it: not the allocator's pages, not the decoder's tables.
// The microseconds a fresh process took for its first preparation, or -1.
qint64 fresh_preparation_us() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromUtf8(kPrepareOnce), bundle()});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool read = false;
    const qint64 us = child.readAllStandardOutput().trimmed().toLongLong(&read);
    return read ? us : -1;
}

void BM_PrepareKitFreshProcess(benchmark::State& state) {
    // The first child unpacks the runtime root into the caches folder, which
    // a user's first preparation after the first launch finds in place.
    if (fresh_preparation_us() < 0) state.SkipWithError("the fresh process did not prepare");
    for (auto _ : state) {
        const qint64 us = fresh_preparation_us();
        if (us < 0) {
            state.SkipWithError("the fresh process did not prepare");
            break;
        }
        state.SetIterationTime(double(us) / 1e6);
    }
}
BENCHMARK(BM_PrepareKitFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

int prepare_once(const QString& bundleFolder) {
    bundle() = bundleFolder;
    auto host = make_host();
    QElapsedTimer timer;
    timer.start();
    host->prepare();
    const qint64 us = timer.nsecsElapsed() / 1000;
    if (!host->_prepared) return 1;
    std::printf("%lld\n", static_cast<long long>(us));
    return 0;
}

// One tick with the game at its title menu: a tick's worth of virtual time,
// one pass of its main loop, no frame due.
void BM_IdleTick(benchmark::State& state) {
    auto host = launched_host(state);
    uint64_t now = 0;
    use_fake_clock(*host, &now);
    for (auto _ : state) {
        now += kTickUS;
        host->_ticksSincePresentation = 0;  // no frame due
        host->tick();
    }
    if (host->_failed) state.SkipWithError("the tick failed");
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// One tick while the kit game plays (its lives kept from running out): the
// game's frame of play when its timer task has fired, no frame due.
void BM_PlayingTick(benchmark::State& state) {
    auto host = launched_host(state);
    uint64_t now = 0;
    use_fake_clock(*host, &now);
    if (!host->_failed && !start_play(*host, &now)) state.SkipWithError("the kit game did not start");
    for (auto _ : state) {
        now += kTickUS;
        host->_ticksSincePresentation = 0;  // no frame due
        keep_playing(*host);
        host->tick();
    }
    if (host->_failed) state.SkipWithError("the tick failed");
}
BENCHMARK(BM_PlayingTick)->Unit(benchmark::kMicrosecond);

void BM_PresentationCopy(benchmark::State& state) {
    auto host = launched_host(state);
    for (auto _ : state) {
        const int copied = exploration_frame_rgba(host->_exploration, &host->_state,
                                                  host->_view->bitmap.bits(), probe_loop::kFrameBytes);
        benchmark::DoNotOptimize(copied);
    }
}
BENCHMARK(BM_PresentationCopy)->Unit(benchmark::kMicrosecond);

void BM_Paint1280x960(benchmark::State& state) {
    auto host = launched_host(state);
    host->_window->setContentSize(QSize(1280, 960));
    QPixmap target(1280, 960);
    for (auto _ : state) host->_view->render(&target);
}
BENCHMARK(BM_Paint1280x960)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kPrepareOnce) == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        return prepare_once(QString::fromUtf8(argv[2]));
    }
    return kit_host::run_benchmarks(argc, argv);
}
