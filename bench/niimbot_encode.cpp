// Turning a rendered 40 x 30 mm label of "1234" (320 x 240 dots) into the
// NIIMBOT row packets and the writes they go out in. Expected: microseconds;
// the bytes and writes tell how much radio time a label needs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "benchmark_main.h"
#include "label/render_label.h"
#include "niimbot/row_packets.h"
#include "platform/env.h"
#include "support/test_world.h"

namespace {

void BM_EncodeLabel1234(benchmark::State& state) {
  static morvane::testing::TestWorld world;
  auto image = morvane::render_label("1234", 40.0, 30.0, false, false, std::nullopt);
  if (!image) {
    state.SkipWithError(image.error().c_str());
    return;
  }
  std::size_t bytes = 0, writes = 0, packets = 0;
  for (auto _ : state) {
    const auto p = morvane::niimbot_row_packets(*image);
    const auto batches = morvane::niimbot_packet_batches(p);
    benchmark::DoNotOptimize(batches.data());
    packets = p.size();
    writes = batches.size();
    bytes = 0;
    for (const auto& b : batches) bytes += b.size();
  }
  state.counters["width"] = image->width;
  state.counters["height"] = image->height;
  state.counters["packets"] = static_cast<double>(packets);
  state.counters["writes"] = static_cast<double>(writes);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeLabel1234)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// What the program sends: the one-pass writer, beside the step-by-step form
// above (packets, frames, writes) as the same run's reference.
void BM_EncodeLabel1234OnePass(benchmark::State& state) {
  static morvane::testing::TestWorld world;
  auto image = morvane::render_label("1234", 40.0, 30.0, false, false, std::nullopt);
  if (!image) {
    state.SkipWithError(image.error().c_str());
    return;
  }
  if (morvane::niimbot_label_writes(*image) != morvane::niimbot_packet_batches(morvane::niimbot_row_packets(*image))) {
    state.SkipWithError("the one-pass bytes differ");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(morvane::niimbot_label_writes(*image));
}
BENCHMARK(BM_EncodeLabel1234OnePass)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The same-run ratio of the step-by-step form to the one-pass writer.
void print_same_run_ratio() {
  static morvane::testing::TestWorld world;
  auto image = morvane::render_label("1234", 40.0, 30.0, false, false, std::nullopt);
  if (!image) return;
  const auto mean_us = [](int runs, auto&& f) {
    f();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / runs;
  };
  const double one_pass = mean_us(2000, [&] { benchmark::DoNotOptimize(morvane::niimbot_label_writes(*image)); });
  const double steps = mean_us(2000, [&] {
    benchmark::DoNotOptimize(morvane::niimbot_packet_batches(morvane::niimbot_row_packets(*image)));
  });
  std::printf("one-pass writer (what the program sends) %.1f us, packets then frames then writes %.1f us: %.2fx\n",
              one_pass, steps, steps / one_pass);
}

}  // namespace

int main(int argc, char** argv) { return morvane::bench::run_benchmarks_then(argc, argv, print_same_run_ratio); }
