// The main of a benchmark file that prints figures of its own once the
// registered benchmarks have run (its same-run ratios).
#pragma once

#include <benchmark/benchmark.h>

namespace morvane::bench {

template <class After>
int run_benchmarks_then(int argc, char** argv, After&& after) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  after();
  return 0;
}

}  // namespace morvane::bench
