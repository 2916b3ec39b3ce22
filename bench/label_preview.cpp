// The settings page asks for a preview on every keystroke, so the common
// preview must stay well below 5 ms; the worst case (64 characters on the
// largest label) shows what the size fitting costs.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmark_main.h"
#include "label/label_preview.h"
#include "label/png_encode.h"
#include "label/render_label.h"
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

// The rows of the PNG as they go into zlib (filter byte, then Sub), made once
// outside any timing: the reference pays nothing for filtering.
std::string filtered_rows(const morvane::LabelImage& image) {
  std::string rows;
  for (std::size_t y = 0; y < image.height; ++y) {
    rows += '\1';
    std::uint8_t left = 0;
    for (std::size_t x = 0; x < image.width; ++x) {
      const std::uint8_t sample = image.pixels[y * image.width + x] ? 0 : 255;
      rows += static_cast<char>(static_cast<std::uint8_t>(sample - left));
      left = sample;
    }
  }
  return rows;
}

// What a preview cannot do without: the raster, the filtered rows through
// zlib's fast level and the base64 text of the result. Its compressor and
// output buffer are made once, so the reference pays for no allocation a
// careful encoder would avoid.
std::string reference_preview(const std::string& cell, double width, double height, const std::string& rows) {
  auto image = morvane::render_label(cell, width, height, false, true, std::string("16.12.2026 12:00"));
  if (!image) return {};
  static z_stream stream = [] {
    z_stream s{};
    deflateInit(&s, Z_BEST_SPEED);
    return s;
  }();
  static std::vector<unsigned char> packed;
  deflateReset(&stream);
  const uLong bound = deflateBound(&stream, static_cast<uLong>(rows.size()));
  if (packed.size() < bound) packed.resize(bound);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rows.data()));
  stream.avail_in = static_cast<uInt>(rows.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  const std::size_t packed_size = stream.total_out;
  const std::size_t size = sodium_base64_encoded_len(packed_size, sodium_base64_VARIANT_ORIGINAL);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), size, packed.data(), packed_size, sodium_base64_VARIANT_ORIGINAL);
  return out;
}

const std::string& worst_rows() {
  static const std::string rows =
      filtered_rows(*morvane::render_label(std::string(64, '8'), 200, 300, false, true, std::string("16.12.2026 12:00")));
  return rows;
}

void BM_ReferenceWorst(benchmark::State& state) {
  world();
  const std::string cell(64, '8');
  const std::string& rows = worst_rows();
  for (auto _ : state) benchmark::DoNotOptimize(reference_preview(cell, 200, 300, rows));
}

// Processor time per run (the machine may be shared; wall time would count
// the waits for a core).
template <class F>
double mean_ms(int runs, F&& f) {
  f();
  const std::clock_t t0 = std::clock();
  for (int i = 0; i < runs; ++i) f();
  return 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC / runs;
}

// The goal's ratio, measured back to back in this run.
void print_same_run_ratio() {
  world();
  const std::string cell(64, '8');
  const double preview = mean_ms(30, [&] { (void)morvane::label_preview(cell, 200, 300, false, true, true); });
  const std::string& rows = worst_rows();
  const double reference = mean_ms(30, [&] { (void)reference_preview(cell, 200, 300, rows); });
  const double common = mean_ms(200, [] { (void)morvane::label_preview("1234", 40, 30, false, true, true); });
  std::printf("processor time: worst-case preview %.3f ms, reference (render + zlib level 1 + base64) %.3f ms: %.2fx\n", preview,
              reference, preview / reference);
  std::printf("common preview %.3f ms (goal below 0.2 ms)\n", common);
}

void BM_PreviewCommon(benchmark::State& state) { run_preview(state, "1234", 40, 30); }

// The common preview's two stages apart: the raster, and the PNG of it.
void BM_RenderCommon(benchmark::State& state) {
  world();
  for (auto _ : state)
    benchmark::DoNotOptimize(morvane::render_label("1234", 40, 30, false, true, std::string("16.12.2026 12:00")));
}
void BM_EncodeCommon(benchmark::State& state) {
  world();
  const auto image = *morvane::render_label("1234", 40, 30, false, true, std::string("16.12.2026 12:00"));
  for (auto _ : state) benchmark::DoNotOptimize(morvane::label::encode_png(image));
}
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
BENCHMARK(BM_RenderCommon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeCommon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewWorst)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PreviewWorstMixed)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_ReferenceWorst)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) { return morvane::bench::run_benchmarks_then(argc, argv, print_same_run_ratio); }
