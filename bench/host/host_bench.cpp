// Speed of the host over the kit game: preparing the session (boot
// included), one frame tick with the game idle at its main-loop wait and no
// presentation, the presentation's frame copy into the view's picture, and
// one paint of the view at 1280 x 960.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/host/probe_application.h"
#include "app/host/probe_host.h"
#include "app/host/probe_window.h"
#include "app/view/probe_view.h"
#include "session/exploration.h"
#include "tests/kit/bundle/kit_bundle.h"
#include "tests/kit/hd_geometry_writer.h"

namespace {

QString g_bundle;

class SilentPrompter : public ProbePrompter {
  public:
    void showFailure(QWidget*, const QString&, const QString& details, std::function<void()>) override {
        std::fprintf(stderr, "%s\n", details.toUtf8().constData());
    }
    EditorAnswer askSaveEditorChanges(QWidget*) override { return kDiscard; }
};

// A verification-mode host (its data folder is temporary) over the kit's bundle.
std::unique_ptr<ProbeHost> make_host() {
    return std::make_unique<ProbeHost>(1, std::nullopt, std::nullopt, probe_bundle_services(g_bundle),
                                       std::make_unique<SilentPrompter>());
}

// A launched host: window, view, renderer, prepared session; the timer stopped.
std::unique_ptr<ProbeHost> launched_host(benchmark::State& state) {
    auto host = make_host();
    host->applicationDidFinishLaunching();
    host->_pulse.stop();
    if (!host->_prepared) state.SkipWithError("the kit did not launch");
    return host;
}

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

void BM_IdleTick(benchmark::State& state) {
    auto host = launched_host(state);
    for (auto _ : state) {
        host->_lastPresentationUS = host->_clock();
        host->tick();
    }
    if (host->_failed) state.SkipWithError("the tick failed");
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char cache[] = "/tmp/mazzle-host-bench-XXXXXX";
    if (!mkdtemp(cache)) return 1;
    qputenv("XDG_CACHE_HOME", QByteArray(cache) + "/cache");
    QApplication application(argc, argv);
    g_bundle = QString::fromUtf8(cache) + QStringLiteral("/bundle");
    std::filesystem::create_directories(g_bundle.toStdString());
    kit_bundle::write_bundle(g_bundle.toStdString(), kit_geometry_json());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(cache);
    return 0;
}
