// Speed of the host over the kit game: preparing the session (boot
// included) warm and as the first preparation of a fresh process, one frame
// tick with the game idle at its main-loop wait and one while it plays
// (each a tick's worth of virtual time, no presentation), the presentation's
// frame copy into the view's picture, and one paint of the view at 1280 x 960.
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <cstring>
#include <ctime>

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

// The wall and CPU microseconds of one preparation in a fresh process.
struct FreshPreparation {
    qint64 wallUS = -1;
    qint64 cpuUS = -1;
};

qint64 process_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// This executable started again with kPrepareOnce, which prepares once and
// prints the two figures; a wall time of -1 when it did not.
FreshPreparation fresh_preparation() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromUtf8(kPrepareOnce), bundle()});
    FreshPreparation figures;
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return figures;
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    bool wall = false, cpu = false;
    if (words.size() == 2) {
        figures.wallUS = words[0].toLongLong(&wall);
        figures.cpuUS = words[1].toLongLong(&cpu);
    }
    if (!wall || !cpu) figures.wallUS = -1;
    return figures;
}

// The first preparation of a process: nothing is warm in it, not the
// allocator's pages, not the decoder's tables. cpu_ms is the child's CPU
// time for the preparation, which a loaded machine stretches less than wall.
void BM_PrepareKitFreshProcess(benchmark::State& state) {
    // The first child unpacks the runtime root into the caches folder, which
    // a user's first preparation after the first launch finds in place.
    if (fresh_preparation().wallUS < 0) state.SkipWithError("the fresh process did not prepare");
    qint64 cpuUS = 0;
    for (auto _ : state) {
        const FreshPreparation figures = fresh_preparation();
        if (figures.wallUS < 0) {
            state.SkipWithError("the fresh process did not prepare");
            break;
        }
        cpuUS += figures.cpuUS;
        state.SetIterationTime(double(figures.wallUS) / 1e6);
    }
    state.counters["cpu_ms"] = benchmark::Counter(double(cpuUS) / 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PrepareKitFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

int prepare_once(const QString& bundleFolder) {
    bundle() = bundleFolder;
    auto host = make_host();
    QElapsedTimer timer;
    const qint64 cpuBefore = process_cpu_us();
    timer.start();
    host->prepare();
    const qint64 us = timer.nsecsElapsed() / 1000;
    const qint64 cpu = process_cpu_us() - cpuBefore;
    if (!host->_prepared) return 1;
    std::printf("%lld %lld\n", static_cast<long long>(us), static_cast<long long>(cpu));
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
