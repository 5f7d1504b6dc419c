// The warm path of the runtime root (the archive read whole, hashed and its
// unpacked copy found by its marker) over a 64 MiB archive, beside one bare
// SHA-256 pass over the same bytes in memory: the warm path should cost at
// most 1.2 times the pass.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <cstdlib>

#include "app/runtime_root/bundle.h"
#include "app/runtime_root/runtime_root.h"
#include "bench/bench_main.h"
#include "tests/kit/bundle/kit_bundle.h"
#include "tests/kit/bundle/zip_builder.h"
#include "tests/kit/temp_folder.h"

namespace {

constexpr size_t kArchiveBytes = 64u << 20;

struct WarmBundle {
    TempFolder folder;
    std::vector<uint8_t> archive;

    WarmBundle() {
        // Stored incompressible bytes, so the archive is 64 MiB on disk.
        std::vector<uint8_t> payload(kArchiveBytes - 4096);
        uint32_t state = 12345;
        for (uint8_t& byte : payload) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        archive = ZipBuilder().stored().file("Runtime/payload.bin", payload).build();
        folder.make_folder("bundle");
        folder.write_file("bundle/GameAssets.zip", archive);
        folder.write_text("bundle/Info.json",
                          "{\"MazzleAssetSHA256\": \"" + kit_bundle::sha256_hex(archive) + "\"}");
        setenv("XDG_CACHE_HOME", folder.at("cache").c_str(), 1);
    }
};

WarmBundle& warm_bundle() {
    static WarmBundle bundle;
    return bundle;
}

void BM_Sha256Pass(benchmark::State& state) {
    const std::vector<uint8_t>& archive = warm_bundle().archive;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(archive.data()),
                                                     static_cast<qsizetype>(archive.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(archive.size()));
}

void BM_WarmRuntimeRoot(benchmark::State& state) {
    WarmBundle& warm = warm_bundle();
    const Bundle bundle(QString::fromStdString(warm.folder.at("bundle")));
    QString error;
    if (classic_runtime_root(bundle, &error).isEmpty()) {  // the one cold unpack
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(classic_runtime_root(bundle, &error));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(warm.archive.size()));
}

BENCHMARK(BM_Sha256Pass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WarmRuntimeRoot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return mazzle_run_benchmarks(argc, argv);
}
