// The one way every benchmark executable runs its benchmarks, after making
// whatever application object it needs.
#pragma once

// As benchmark's own main: the command line's flags (or their environment
// variables, BENCHMARK_FORMAT and the like), then every benchmark named. A
// CSV report (--benchmark_format=csv, or --benchmark_out_format=csv with
// --benchmark_out) is written once all of them have run, so its header
// names the counters of every benchmark: benchmark's own CSV reporter takes
// the header from the first one and aborts at a counter that a later one
// adds. 1 for an unknown flag, else 0.
int mazzle_run_benchmarks(int argc, char** argv);
