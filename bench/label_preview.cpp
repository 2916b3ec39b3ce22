// The settings page asks for a preview on every keystroke, so the common
// preview must stay well below 5 ms; the worst case (64 characters on the
// largest label) shows what the size fitting costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "label/label_preview.h"
#include "platform/env.h"

namespace {

namespace fs = std::filesystem;

// A private Windows folder with the label font, removed at exit.
struct FontWorld {
  fs::path root;
  FontWorld() {
    root = fs::temp_directory_path() / ("morvane-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "Fonts");
    fs::copy_file("/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
                  root / "Fonts" / "arialbd.ttf", fs::copy_options::overwrite_existing);
    morvane::platform::env_set("WINDIR", root.string());
  }
  ~FontWorld() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

FontWorld& world() {
  static FontWorld w;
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
