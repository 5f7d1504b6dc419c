#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Benchmark's CSV reporter, handed every run at the end at once: its header
// then holds the union of the counters, and a run without one of them
// leaves that column empty. Benchmark marks the reporter deprecated, yet
// it is what its own --benchmark_format=csv runs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class WholeRunCSVReporter : public benchmark::CSVReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        runs_.insert(runs_.end(), runs.begin(), runs.end());
    }
    void Finalize() override {
        if (!runs_.empty()) CSVReporter::ReportRuns(runs_);
        runs_.clear();
        CSVReporter::Finalize();
    }

  private:
    std::vector<Run> runs_;
};
#pragma GCC diagnostic pop

// The value of the flag `name`, or null when it is not given (benchmark
// takes its flags only in the --name=value form; the last one counts).
const char* flag_value(int argc, char** argv, const char* name) {
    const size_t length = std::strlen(name);
    const char* value = nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') value = argv[i] + length + 1;
    return value;
}

// A setting as benchmark reads it: the flag `--<name>`, else the variable
// of the environment that is its name in capitals (BENCHMARK_FORMAT for
// --benchmark_format), else null.
const char* setting(int argc, char** argv, const char* name) {
    const std::string flag = std::string("--") + name;
    if (const char* value = flag_value(argc, argv, flag.c_str())) return value;
    std::string variable(name);
    for (char& c : variable) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::getenv(variable.c_str());
}

bool is_csv(const char* value) {
    return value != nullptr && std::strcmp(value, "csv") == 0;
}

}  // namespace

int mazzle_run_benchmarks(int argc, char** argv) {
    const bool csvDisplay = is_csv(setting(argc, argv, "benchmark_format"));
    // A file reporter of our own counts only with a file to write to.
    const char* out = setting(argc, argv, "benchmark_out");
    const bool csvFile =
        out != nullptr && *out != '\0' && is_csv(setting(argc, argv, "benchmark_out_format"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::unique_ptr<WholeRunCSVReporter> display, file;
    if (csvDisplay) display = std::make_unique<WholeRunCSVReporter>();
    if (csvFile) file = std::make_unique<WholeRunCSVReporter>();
    benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
    benchmark::Shutdown();
    return 0;
}
