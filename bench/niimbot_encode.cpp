// Turning a rendered 40 x 30 mm label of "1234" (320 x 240 dots) into the
// NIIMBOT row packets and the writes they go out in. Expected: microseconds;
// the bytes and writes tell how much radio time a label needs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "benchmark_main.h"
#include "interleaved.h"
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
// above (packets, frames, writes) it replaced.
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

// The one-pass writer beside its floor, its output's bytes copied into
// writes of the same sizes (what any writer of them must at least allocate
// and fill), in rounds of a few hundred labels; and its speed-up over the
// step-by-step form, timed in the same rounds.
void print_same_run_figures() {
  static morvane::testing::TestWorld world;
  auto image = morvane::render_label("1234", 40.0, 30.0, false, false, std::nullopt);
  if (!image) return;
  constexpr int kRounds = 21, kLabels = 200;
  const auto writes = morvane::niimbot_label_writes(*image);
  std::size_t bytes = 0;
  for (const auto& w : writes) bytes += w.size();
  const auto mean_us = [](auto&& f) {
    return morvane::bench::time_ms([&] {
             for (int i = 0; i < kLabels; ++i) f();
           }) * 1000.0 / kLabels;
  };
  const auto one_pass = [&] { benchmark::DoNotOptimize(morvane::niimbot_label_writes(*image)); };
  const auto copied = [&] {
    std::vector<morvane::Bytes> out;
    out.reserve(writes.size());
    for (const auto& w : writes) out.emplace_back(w.begin(), w.end());
    benchmark::DoNotOptimize(out.data());
  };
  const auto steps = [&] {
    benchmark::DoNotOptimize(morvane::niimbot_packet_batches(morvane::niimbot_row_packets(*image)));
  };
  one_pass(), copied(), steps();
  morvane::bench::Interleaved writer;
  std::vector<double> step_by_step;
  for (int r = 0; r < kRounds; ++r) {
    writer.round([&] { return mean_us(one_pass); }, [&] { return mean_us(copied); });
    step_by_step.push_back(mean_us(steps));
  }
  const double steps_median = morvane::bench::quantile(step_by_step, 0.5);
  std::printf("one-pass writer (what the program sends, %zu bytes in %zu writes), per label: %s\n"
              "  floor: those bytes copied into writes of the same sizes\n"
              "packets then frames then writes %.1f us: the one-pass writer is a %.2fx speed-up\n",
              bytes, writes.size(), writer.summary("us", 2).c_str(), steps_median,
              steps_median / writer.figure_median());
}

}  // namespace

int main(int argc, char** argv) { return morvane::bench::run_benchmarks_then(argc, argv, print_same_run_figures); }
