// The settings page asks for a preview on every keystroke, so the common
// preview must stay well below 5 ms; the worst case (64 characters on the
// largest label) shows what the size fitting costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "label/label_preview.h"
#include "platform/env.h"
#include "support/test_world.h"

namespace {



morvane::testing::TestWorld& world() {
  static morvane::testing::TestWorld w;
  return w;
}

void run_preview(benchmark::State& state, const std::string& cell, double width, double height) {
  world();
  if (!morvane::label_preview(cell, width, height, false, true, true)) {
    state.SkipWithError("preview failed");
    return;
  }
  for (auto _ : state) {
    auto png = morvane::label_preview(cell, width, height, false, true, true);
    benchmark::DoNotOptimize(png);
  }
}

void BM_PreviewCommon(benchmark::State& state) { run_preview(state, "1234", 40, 30); }
void BM_PreviewWorst(benchmark::State& state) {
  run_preview(state, std::string(64, '8'), 200, 300);
}
void BM_PreviewWorstMixed(benchmark::State& state) {
  run_preview(state, "0123456789АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ-/.abcdefghijklmnopq", 200, 300);
}

}  // namespace

BENCHMARK(BM_PreviewCommon)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PreviewWorst)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PreviewWorstMixed)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
